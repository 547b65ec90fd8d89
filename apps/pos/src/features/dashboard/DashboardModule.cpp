/*
 * Registers the launcher page: installing stores a builder, and the screen itself is made only
 * inside the callback that receives the selling data. The low-stock count is created through the
 * registry first, so that builder can capture a reference to it.
 */
#include "features/dashboard/DashboardModule.h"

#include "features/dashboard/DashboardScreen.h"
#include "features/dashboard/LowStockLauncherCount.h"
#include "features/module/FeatureRegistry.h"

namespace velmora::pos {

void DashboardModule::install(FeatureRegistry &registry)
{
    // The launcher counts the entries of the program's low-stock list.
    LowStockLauncherCount &lowStock = registry.keep<LowStockLauncherCount>(m_lowStock);
    CustomerPickerInterface &picker = m_customerPicker;
    registry.addPage(
            QStringLiteral("dashboard"),
            [this, &lowStock, &picker](const RouteMatch &) -> QWidget * {
                // The builder keeps `this` and reads the module's members when it runs, so the
                // module must outlive the registration.
                return buildOverSellingData(
                        m_sellingData, [this, &lowStock, &picker](SellingScreenData &data) {
                            return new DashboardScreen(data, lowStock, picker, m_auth, m_router);
                        });
            });
}

} // namespace velmora::pos
