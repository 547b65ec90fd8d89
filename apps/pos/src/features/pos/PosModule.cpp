#include "features/pos/PosModule.h"

#include "core/auth/AuthService.h"
#include "core/router/AppRouter.h"
#include "features/customers/CustomerSearchModal.h"
#include "features/module/FeatureRegistry.h"
#include "features/pos/PosScreen.h"
#include "features/pos/catalog/CombosListScreen.h"
#include "features/pos/catalog/LiveCatalogEditors.h"

namespace {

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
    registry.keep<InstalledCatalogEditors>();
    const PosScreenServices services{
            .session = m_session, .display = m_display, .customerPicker = m_customerPicker};
    registry.addPage(QStringLiteral("pos"), [services](const RouteMatch &) -> QWidget * {
        PosScreenDeps deps;
        deps.go = [](const QString &location) { AppRouter::instance().go(location); };
        deps.push = [](const QString &location) { AppRouter::instance().push(location); };
        return new PosScreen(AuthService::instance(), services, std::move(deps));
    });
    registry.addPage(QStringLiteral("combos"), [](const RouteMatch &) -> QWidget * {
        return new CombosListScreen(liveCombosListSources());
    });
}
