/*
 * Turns the module's services into the references and callbacks the status screen works with, and
 * registers the page and its settings entry. The services behind getters are asked for inside the
 * page factory, not during install, so registering the page starts none of them. Counts and
 * manager rights are passed as functions, so each use reads the value of that moment.
 */
#include "features/status/StatusModule.h"

#include "features/status/StatusScreen.h"

#include "core/update/TerminalVersion.h"
#include "core/auth/AuthService.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/lan/LanSyncServiceInterface.h"
#include "core/router/AppRouter.h"
#include "core/sync/ParkedEntries.h"
#include "core/sync/SyncService.h"
#include "features/module/FeatureRegistry.h"
#include "platform/i18n/keys/sys.h"

using namespace velmora::platform;

namespace velmora::pos {

void StatusModule::install(FeatureRegistry &registry)
{
    // Holds `this`, so the module must live as long as the factory can be called.
    registry.addPage(QStringLiteral("status"), [this](const RouteMatch &) {
        // Plain pointers let the callbacks below reach these services without holding the module.
        AppDatabase *database = &m_services.database;
        AuthService *auth = &m_services.auth;
        return static_cast<QWidget *>(new StatusScreen(StatusScreenSources{
                .connection = m_services.connection(),
                .socket = m_services.socket,
                .hardware = m_services.hardware(),
                .routing = m_services.routing(),
                .lan = m_services.lan,
                .version = terminalVersion(),
                .unsentCount = [database] { return SystemStatus::unsentCount(*database); },
                .checkPrinter =
                        [&reachability = m_services.reachability()](QString target) {
                            return SystemStatus::checkPrinter(reachability, std::move(target));
                        },
                .back = [&router =
                                 m_services.router] { router.popOr(QStringLiteral("/settings")); },
                .parked = {.load = [database] { return ParkedEntries::list(*database); },
                           .mayManage = [auth] { return auth->state().isManager(); },
                           .sendAgain =
                                   [auth, sync = m_services.sync] {
                                       // Hands over the check itself and not its result, so the
                                       // role can be read at the moment of sending and not when
                                       // the page was built. `sync` is a copy of the getter,
                                       // called only when entries are sent.
                                       return ParkedEntries::sendAgainAsManager(sync(), [auth] {
                                           return auth->state().isManager();
                                       });
                                   }},
                .failedCount = [database] { return SystemStatus::failedCount(*database); },
                .auth = auth}));
    });
    registry.addSettingsEntry({.routeName = QStringLiteral("status"),
                               .sectionId = QStringLiteral("system"),
                               .rank = 2,
                               .titleKey = QString::fromLatin1(tr::sysStatusTitle),
                               .subtitleKey = QString::fromLatin1(tr::sysStatusSub),
                               .iconName = QStringLiteral("monitor_heart")});
}

} // namespace velmora::pos
