#include "features/dashboard/DashboardModule.h"

#include "core/realtime/LowStockNotifier.h"
#include "features/dashboard/DashboardNeighbours.h"
#include "features/dashboard/DashboardScreen.h"
#include "features/dashboard/LowStockLauncherCount.h"
#include "features/module/FeatureRegistry.h"

namespace {

// The launcher counts the entries of the program's low-stock list.
class InstalledLowStockCount
{
public:
    InstalledLowStockCount()
        : m_count(LowStockNotifier::instance())
    {
        DashboardNeighbours::setLowStock(&m_count);
    }
    ~InstalledLowStockCount() { DashboardNeighbours::setLowStock(nullptr); }
    InstalledLowStockCount(const InstalledLowStockCount &) = delete;
    InstalledLowStockCount &operator=(const InstalledLowStockCount &) = delete;

private:
    LowStockLauncherCount m_count;
};

} // namespace

void DashboardModule::install(FeatureRegistry &registry)
{
    registry.keep<InstalledLowStockCount>();
    registry.addPage(QStringLiteral("dashboard"),
                     [](const RouteMatch &) -> QWidget * { return new DashboardScreen; });
}
