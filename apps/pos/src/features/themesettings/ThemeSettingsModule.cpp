/*
 * Registers the theme page and its settings entry, giving each new screen a notifier and a way
 * back.
 */
#include "features/themesettings/ThemeSettingsModule.h"

#include "features/themesettings/ThemeSettingsScreen.h"

#include "core/router/AppRouter.h"
#include "core/theme/ThemeService.h"
#include "features/module/FeatureRegistry.h"
#include "platform/i18n/keys/set.h"

using namespace velmora::platform;

namespace velmora::pos {

void ThemeSettingsModule::install(FeatureRegistry &registry)
{
    AppRouter &router = m_router;
    // The factory copies the variants function and refers to the router directly, so it does not
    // read this module object when a page is opened.
    registry.addPage(
            QStringLiteral("theme_settings"), [&router, variants = m_variants](const RouteMatch &) {
                // variants() runs each time the page is opened, not at registration, so a screen
                // gets whatever notifier the function hands out at that moment.
                return static_cast<QWidget *>(new ThemeSettingsScreen(ThemeSettingsSources{
                        .variants = variants(),
                        // Back to the hub it was opened from; opened directly, to the hub.
                        .back = [&router] { router.popOr(QStringLiteral("/settings")); }}));
            });
    registry.addSettingsEntry({.routeName = QStringLiteral("theme_settings"),
                               .sectionId = QStringLiteral("hardwareReceipt"),
                               .rank = 8,
                               .titleKey = QString::fromLatin1(tr::setThemeTitle),
                               .subtitleKey = QString::fromLatin1(tr::setThemeSub),
                               .iconName = QStringLiteral("palette"),
                               .isNew = true});
}

} // namespace velmora::pos
