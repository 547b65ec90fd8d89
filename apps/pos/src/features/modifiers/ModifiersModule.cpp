/*
 * Creates the modifiers service and registers the page and settings entry that lead to its screen.
 * Each page build uses that same service, with the category and product lists taken from the
 * selling data. The page function holds this module by pointer, so the module has to live as long
 * as the page can be opened.
 */
#include "ModifiersModule.h"

#include "ModifiersScreen.h"

#include "platform/api/ApiClient.h"
#include "core/auth/AuthService.h"
#include "core/catalog/ModifiersService.h"
#include "core/checkout/SellingScreenData.h"
#include "core/router/AppRouter.h"
#include "features/module/FeatureRegistry.h"
#include "platform/i18n/keys/set.h"

#include <QUuid>

using namespace velmora::platform;

namespace velmora::pos {

void ModifiersModule::install(FeatureRegistry &registry)
{
    // The check reads the sign-in state at the moment it is called, so a change of user counts
    // without another install.
    auto &service = registry.keep<ModifiersService>(m_api, [&auth = m_auth] {
        const AuthState &state = auth.state();
        return state.isSignedIn() && state.isManager();
    });
    registry.addPage(QStringLiteral("modifiers_settings"), [this, &service](const RouteMatch &) {
        return buildOverSellingData(m_sellingData, [this, &service](SellingScreenData &data) {
            // The key function makes a new UUID on each call; holding on to one for a retry is
            // left to the screen.
            return static_cast<QWidget *>(new ModifiersScreen(ModifiersSources{
                    .service = service,
                    .choices = {.categories = data.categories(), .products = data.allProducts()},
                    .newIdempotencyKey =
                            [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
                    // Back to the hub it was opened from; opened directly, to the hub.
                    .back = [&router = m_router] { router.popOr(QStringLiteral("/settings")); }}));
        });
    });
    registry.addSettingsEntry({.routeName = QStringLiteral("modifiers_settings"),
                               .sectionId = QStringLiteral("restaurant"),
                               .rank = 4,
                               .titleKey = QString::fromLatin1(tr::setHubModifiersTitle),
                               .subtitleKey = QString::fromLatin1(tr::setHubModifiersSub),
                               .iconName = QStringLiteral("tune"),
                               .isNew = true});
}

} // namespace velmora::pos
