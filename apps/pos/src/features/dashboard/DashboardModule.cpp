#include "features/dashboard/DashboardModule.h"

#include "core/realtime/LowStockNotifier.h"
#include "features/dashboard/DashboardScreen.h"
#include "features/dashboard/LowStockLauncherCount.h"
#include "features/module/FeatureRegistry.h"

void DashboardModule::install(FeatureRegistry &registry)
{
    // The launcher counts the entries of the program's low-stock list.
    LowStockLauncherCount &lowStock =
            registry.keep<LowStockLauncherCount>(LowStockNotifier::instance());
    CustomerPickerInterface &picker = m_customerPicker;
    registry.addPage(QStringLiteral("dashboard"),
                     [this, &lowStock, &picker](const RouteMatch &) -> QWidget * {
                         return buildOverSellingData(
                                 m_sellingData, [&lowStock, &picker](SellingScreenData &data) {
                                     return new DashboardScreen(data, lowStock, picker);
                                 });
                     });
}
