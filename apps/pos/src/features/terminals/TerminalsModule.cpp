/*
 * Registers the terminals page and its settings entry, and connects the screen to the LAN service
 * and the router.
 */
#include "features/terminals/TerminalsModule.h"

#include "core/router/AppRouter.h"
#include "features/module/FeatureRegistry.h"
#include "features/terminals/TerminalsScreen.h"
#include "platform/i18n/keys/route.h"
#include "platform/i18n/keys/sys.h"

using namespace velmora::platform;

namespace velmora::pos {

void TerminalsModule::install(FeatureRegistry &registry)
{
    // The factory captures this and reads m_lan when a page is opened, so the module must still
    // exist then. The back callback instead refers to the router itself. No tick is given, so the
    // screen uses its default of one second.
    registry.addPage(QStringLiteral("terminals"), [this](const RouteMatch &) -> QWidget * {
        return new TerminalsScreen(TerminalsSources{
                .lan = m_lan,
                // Back to the hub it was opened from; opened directly, to the hub.
                .back = [&router = m_router] { router.popOr(QStringLiteral("/settings")); }});
    });
    registry.addSettingsEntry({.routeName = QStringLiteral("terminals"),
                               .sectionId = QStringLiteral("system"),
                               .rank = 3,
                               .titleKey = QString::fromLatin1(tr::routeTerminals),
                               .subtitleKey = QString::fromLatin1(tr::sysTerminalsSub),
                               .iconName = QStringLiteral("lan")});
}

} // namespace velmora::pos
