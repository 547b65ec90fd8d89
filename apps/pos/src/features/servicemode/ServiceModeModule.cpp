/*
 * Registers the service mode page and its row in the settings hub. The password object is made
 * once at install, while the screen and the services it needs are fetched each time the page is
 * built.
 */
#include "features/servicemode/ServiceModeModule.h"

#include "core/update/TerminalVersion.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/diagnostics/ServiceModePassword.h"
#include "core/lan/LanSyncServiceInterface.h"
#include "core/router/AppRouter.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/support/DiagnosticsLog.h"
#include "features/module/FeatureRegistry.h"
#include "features/servicemode/ServiceModeScreen.h"
#include "platform/i18n/keys/set.h"

using namespace velmora::platform;

namespace velmora::pos {

void ServiceModeModule::install(FeatureRegistry &registry)
{
    // The registry keeps this object and the page builder holds a reference to it, so every screen
    // opened later shares the same password service.
    ServiceModePassword &password = registry.keep<ServiceModePassword>(m_services.storage);
    registry.addPage(QStringLiteral("service_mode"),
                     [this, &password](const RouteMatch &) -> QWidget * {
                         // The hardware, routing and dispatch getters are called here rather than
                         // in install(), so registering the page does not create them.
                         return new ServiceModeScreen(ServiceModeDeps{
                                 .password = password,
                                 .log = m_services.log,
                                 .lan = m_services.lan,
                                 .hardware = m_services.hardware(),
                                 .routing = m_services.routing(),
                                 .dispatch = m_services.dispatch(),
                                 .version = terminalVersion(),
                                 // Back to the hub it was opened from; opened directly, to the hub.
                                 .back = [&router = m_services.router] {
                                     // The capture refers to the router itself, not to the module.
                                     router.popOr(QStringLiteral("/settings"));
                                 }});
                     });
    // The route name must match the one given to addPage() above.
    registry.addSettingsEntry({.routeName = QStringLiteral("service_mode"),
                               .sectionId = QStringLiteral("system"),
                               .rank = 1,
                               .titleKey = QString::fromLatin1(tr::setHubServiceModeTitle),
                               .subtitleKey = QString::fromLatin1(tr::setHubServiceModeSub),
                               .iconName = QStringLiteral("build"),
                               .locked = true});
}

} // namespace velmora::pos
