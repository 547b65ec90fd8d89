/*
 * Registers the restaurant information page and its settings entry under the same route name, so
 * that the entry leads to the page.
 */
#include "features/restaurantinfo/RestaurantInfoModule.h"

#include "features/restaurantinfo/RestaurantInfoScreen.h"

#include "core/router/AppRouter.h"
#include "core/settings/SettingsService.h"
#include "features/module/FeatureRegistry.h"
#include "platform/i18n/keys/set.h"

using namespace velmora::platform;

namespace velmora::pos {

void RestaurantInfoModule::install(FeatureRegistry &registry)
{
    // The page factory captures this reference and a copy of the settings getter, so it does not
    // hold the module itself. The getter is called only when a page is built, which keeps the
    // settings service from being made at install time.
    AppRouter &router = m_router;
    registry.addPage(
            QStringLiteral("restaurant_info"),
            [settings = m_settings, &router](const RouteMatch &) {
                return static_cast<QWidget *>(new RestaurantInfoScreen(RestaurantInfoSources{
                        .settings = settings(),
                        // Back to the hub it was opened from; opened directly, to the hub.
                        .back = [&router] { router.popOr(QStringLiteral("/settings")); }}));
            });
    // Title and subtitle are passed as translation keys, not as translated text.
    registry.addSettingsEntry({.routeName = QStringLiteral("restaurant_info"),
                               .sectionId = QStringLiteral("restaurant"),
                               .rank = 1,
                               .titleKey = QString::fromLatin1(tr::setRestaurantInfoTitle),
                               .subtitleKey = QString::fromLatin1(tr::setRestaurantInfoSub),
                               .iconName = QStringLiteral("storefront")});
}

} // namespace velmora::pos
