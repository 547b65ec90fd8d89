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
    explicit InstalledCatalogEditors(SellingDataSource sellingData)
        : m_editors([](const QString &location) { AppRouter::instance().push(location); },
                    std::move(sellingData))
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
    registry.keep<InstalledCatalogEditors>(m_sellingData);
    registry.addPage(QStringLiteral("pos"), [this](const RouteMatch &) -> QWidget * {
        return buildOverSellingData(m_sellingData, [this](SellingScreenData &data) {
            PosScreenDeps deps;
            deps.go = [](const QString &location) { AppRouter::instance().go(location); };
            deps.push = [](const QString &location) { AppRouter::instance().push(location); };
            return new PosScreen(AuthService::instance(),
                                 PosScreenServices{.session = m_session,
                                                   .data = data,
                                                   .display = m_display,
                                                   .customerPicker = m_customerPicker},
                                 std::move(deps));
        });
    });
    registry.addPage(QStringLiteral("combos"), [this](const RouteMatch &) -> QWidget * {
        return buildOverSellingData(m_sellingData, [](SellingScreenData &data) {
            return new CombosListScreen(liveCombosListSources(data));
        });
    });
}
