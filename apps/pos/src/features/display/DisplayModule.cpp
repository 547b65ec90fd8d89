/*
 * Registers the interface scale screen as a page and adds its row to the settings hub, both under
 * the same route name, which must stay equal. The screen itself is built only when the page's
 * factory runs.
 */
#include "features/display/DisplayModule.h"

#include "features/display/UiScaleSettingsScreen.h"

#include "core/settings/DisplayInterface.h"
#include "core/router/AppRouter.h"
#include "features/module/FeatureRegistry.h"
#include "platform/i18n/keys/set.h"

using namespace velmora::platform;

namespace velmora::pos {

void DisplayModule::install(FeatureRegistry &registry)
{
    // The factory runs after install() has returned, so it captures the two services and not the
    // module; they must outlive the registered page.
    DisplayInterface &display = m_display;
    AppRouter &router = m_router;
    registry.addPage(QStringLiteral("ui_scale_settings"), [&display, &router](const RouteMatch &) {
        return static_cast<QWidget *>(new UiScaleSettingsScreen(display, [&router] {
            // Back to the hub it was opened from; opened directly, to the hub.
            router.popOr(QStringLiteral("/settings"));
        }));
    });
    registry.addSettingsEntry({.routeName = QStringLiteral("ui_scale_settings"),
                               .sectionId = QStringLiteral("hardwareReceipt"),
                               .rank = 5,
                               .titleKey = QString::fromLatin1(tr::setAppearanceTitle),
                               .subtitleKey = QString::fromLatin1(tr::setAppearanceSub),
                               .iconName = QStringLiteral("format_size"),
                               .isNew = true});
}

} // namespace velmora::pos
