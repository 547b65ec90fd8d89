/*
 * Connects the catalog's editors and its combos page to the router and the selling data; install()
 * registers a builder that makes the page over that data.
 */
#include "CatalogModule.h"

#include "CombosListScreen.h"

#include "core/router/AppRouter.h"
#include "features/module/FeatureRegistry.h"

namespace velmora::pos {

// The editors take the members, not the parameters, which have been moved from by then.
CatalogModule::CatalogModule(CatalogEditorServices services, SellingDataSource sellingData,
                             AppRouter &router)
    : m_services(std::move(services))
    , m_sellingData(std::move(sellingData))
    , m_router(router)
    , m_editors([&router](const QString &location) { router.push(location); }, m_sellingData,
                m_services)
{
}

void CatalogModule::install(FeatureRegistry &registry)
{
    // The builder captures this, so the module must outlive its use.
    registry.addPage(QStringLiteral("combos"), [this](const RouteMatch &) -> QWidget * {
        return buildOverSellingData(m_sellingData, [this](SellingScreenData &data) {
            return new CombosListScreen(liveCombosListSources(data, m_services, m_router));
        });
    });
}

} // namespace velmora::pos
