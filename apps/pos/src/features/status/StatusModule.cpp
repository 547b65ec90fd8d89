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
#include "i18n/keys/sys.h"

void StatusModule::install(FeatureRegistry &registry)
{
    registry.addPage(QStringLiteral("status"), [this](const RouteMatch &) {
        return static_cast<QWidget *>(new StatusScreen(StatusScreenSources{
                .connection = connectionStatusProvider(),
                .socket = m_socket,
                .hardware = hardwareConfigProvider(),
                .routing = printRoutingProvider(),
                .lan = m_lan,
                .version = terminalVersion(),
                .unsentCount = [] { return SystemStatus::unsentCount(AppDatabase::instance()); },
                .back = [] { AppRouter::instance().popOr(QStringLiteral("/settings")); },
                .parked = {.load = [] { return ParkedEntries::list(AppDatabase::instance()); },
                           .mayManage = [] { return authProvider().state().isManager(); },
                           .sendAgain =
                                   [] {
                                       return ParkedEntries::sendAgainAsManager(
                                               SyncService::instance(),
                                               [] { return authProvider().state().isManager(); });
                                   }},
                .failedCount = [] { return SystemStatus::failedCount(AppDatabase::instance()); },
                .auth = &authProvider()}));
    });
    registry.addSettingsEntry({.routeName = QStringLiteral("status"),
                               .sectionId = QStringLiteral("system"),
                               .rank = 2,
                               .titleKey = QString::fromLatin1(tr::sysStatusTitle),
                               .subtitleKey = QString::fromLatin1(tr::sysStatusSub),
                               .iconName = QStringLiteral("monitor_heart")});
}
