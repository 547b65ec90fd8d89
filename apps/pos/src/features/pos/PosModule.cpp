#include "features/pos/PosModule.h"

#include "core/auth/AuthService.h"
#include "core/router/AppRouter.h"
#include "features/customers/CustomerSearchModal.h"
#include "features/dashboard/DashboardNeighbours.h"
#include "features/module/FeatureRegistry.h"
#include "features/pos/PosScreen.h"
#include "features/pos/catalog/CombosListScreen.h"
#include "features/pos/catalog/LiveCatalogEditors.h"

namespace {

class InstalledCustomerPicker
{
public:
    InstalledCustomerPicker() { DashboardNeighbours::setCustomerPicker(&m_picker); }
    ~InstalledCustomerPicker() { DashboardNeighbours::setCustomerPicker(nullptr); }
    InstalledCustomerPicker(const InstalledCustomerPicker &) = delete;
    InstalledCustomerPicker &operator=(const InstalledCustomerPicker &) = delete;

private:
    CustomerSearchModal m_picker;
};

class InstalledCatalogEditors
{
public:
    InstalledCatalogEditors()
        : m_editors([](const QString &location) { AppRouter::instance().push(location); })
    {
        CatalogEditors::install(&m_editors);
    }
    ~InstalledCatalogEditors() { CatalogEditors::install(nullptr); }
    InstalledCatalogEditors(const InstalledCatalogEditors &) = delete;
    InstalledCatalogEditors &operator=(const InstalledCatalogEditors &) = delete;

private:
    LiveCatalogEditors m_editors;
};

} // namespace

void PosModule::install(FeatureRegistry &registry)
{
    registry.keep<InstalledCustomerPicker>();
    registry.keep<InstalledCatalogEditors>();
    registry.addPage(QStringLiteral("pos"), [](const RouteMatch &) -> QWidget * {
        PosScreenDeps deps;
        deps.go = [](const QString &location) { AppRouter::instance().go(location); };
        deps.push = [](const QString &location) { AppRouter::instance().push(location); };
        return new PosScreen(AuthService::instance(), std::move(deps));
    });
    registry.addPage(QStringLiteral("combos"), [](const RouteMatch &) -> QWidget * {
        return new CombosListScreen(liveCombosListSources());
    });
}
