/*
 * Registers the support page and its settings entry, and builds the screen from the launcher and
 * the router when the page factory is called.
 */
#include "features/support/SupportModule.h"

#include "features/support/SupportSettingsScreen.h"

#include "core/router/AppRouter.h"
#include "core/support/SupportLauncher.h"
#include "features/module/FeatureRegistry.h"
#include "platform/i18n/keys/sys.h"

using namespace velmora::platform;

namespace velmora::pos {

void SupportModule::install(FeatureRegistry &registry)
{
    // Local references let the factory capture the two services themselves and not `this`. It
    // therefore depends on their lifetime and not on the module's, and they must outlive the
    // registered page.
    SupportLauncher &launcher = m_launcher;
    AppRouter &router = m_router;
    registry.addPage(QStringLiteral("support"), [&launcher, &router](const RouteMatch &) {
        return static_cast<QWidget *>(new SupportSettingsScreen(SupportSettingsSources{
                .launcher = launcher,
                // Back to the hub it was opened from; opened directly, to the hub.
                .back = [&router] { router.popOr(QStringLiteral("/settings")); }}));
    });
    registry.addSettingsEntry({.routeName = QStringLiteral("support"),
                               .sectionId = QStringLiteral("system"),
                               .rank = 4,
                               .titleKey = QString::fromLatin1(tr::sysSupportTitle),
                               .subtitleKey = QString::fromLatin1(tr::sysSupportSub),
                               .iconName = QStringLiteral("support_agent")});
}

} // namespace velmora::pos
