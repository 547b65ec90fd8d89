/*
 * Registers the table status page and its settings entry, wiring the screen to the database, the
 * router and one TableStatusOverride.
 */
#include "features/tables/TablesModule.h"

#include "features/tables/TableStatusScreen.h"

#include "platform/api/ApiClient.h"
#include "core/database/AppDatabase.h"
#include "core/orders/TableStatusOverride.h"
#include "core/router/AppRouter.h"
#include "features/module/FeatureRegistry.h"
#include "platform/i18n/keys/set.h"

using namespace velmora::platform;

namespace velmora::pos {

void TablesModule::install(FeatureRegistry &registry)
{
    // Handed to the registry to keep, because the page factory refers to this one service for
    // every page it opens, after install has returned.
    auto &service = registry.keep<TableStatusOverride>(m_services.api, m_services.database);
    // The factory reads m_services by reference, so this module has to exist whenever a page is
    // opened.
    const Services &services = m_services;
    registry.addPage(QStringLiteral("table_status"), [&service, &services](const RouteMatch &) {
        AppRouter &router = services.router;
        // The cast gives the lambda the return type QWidget *; without it the type would be
        // deduced as TableStatusScreen *.
        return static_cast<QWidget *>(new TableStatusScreen(TableStatusSources{
                .service = service,
                .db = services.database,
                // Back to the hub it was opened from; opened directly, to the hub.
                .back = [&router] { router.popOr(QStringLiteral("/settings")); }}));
    });
    registry.addSettingsEntry({.routeName = QStringLiteral("table_status"),
                               .sectionId = QStringLiteral("restaurant"),
                               .rank = 2,
                               .titleKey = QString::fromLatin1(tr::setHubTableStatusTitle),
                               .subtitleKey = QString::fromLatin1(tr::setHubTableStatusSub),
                               .iconName = QStringLiteral("table_restaurant"),
                               .isNew = true});
}

} // namespace velmora::pos
