/*
 * Registers the integration pages with the feature registry and adds one row to the settings list.
 * install() creates no screen itself: it hands over builders, and a builder makes its screen from
 * the route match when the page is asked for. The screens get their navigation as callbacks to the
 * router. Going back follows a tree: a platform's settings fall back to the delivery list, the
 * list, the receipts and the bot page to the hub, and the hub to the settings page. On the way
 * from the delivery list to a platform, the list also leaves a callback that runs on return.
 */
#include "features/integrations/IntegrationsModule.h"

#include "core/auth/AuthService.h"
#include "core/integrations/IntegrationSecrets.h"
#include "core/integrations/bot/BotSettingsClient.h"
#include "core/integrations/delivery/DeliveryIntegrationService.h"
#include "core/integrations/ekassa/EkassaService.h"
#include "core/router/AppRouter.h"
#include "core/settings/SettingsService.h"
#include "features/integrations/BotSettingsScreen.h"
#include "features/integrations/DeliveryScreens.h"
#include "features/integrations/EkassaReceiptsScreen.h"
#include "features/integrations/IntegrationsHubScreen.h"
#include "features/integrations/IntegrationsStyle.h"
#include "features/module/FeatureRegistry.h"
#include "platform/i18n/keys/ih.h"
#include "platform/i18n/keys/sys.h"

#include <memory>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

// Serves both as the fallback for going back and as the stem of a platform's address, so a change
// of the route has to be made here as well.
const QString kHubPath = QStringLiteral("/settings/integrations");
const QString kDeliveryPath = QStringLiteral("/settings/integrations/delivery");

// Opens a platform's settings; `closed` runs once the list is shown again.
void openProviderSettings(AppRouter &router, DeliveryProvider provider,
                          std::function<void()> closed)
{
    // The handler has to disconnect itself, yet its connection is known only after connect()
    // returns. The shared holder is therefore captured empty and filled by the assignment; the
    // handler's copy keeps it alive after this function has ended.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&router, &AppRouter::locationChanged, &router,
                                   [connection, closed](const QString &location) {
                                       // Reports of other addresses, such as the platform's own
                                       // page, are passed over and leave the handler waiting; only
                                       // arriving at the delivery list counts as the return.
                                       if (locationPath(location) != kDeliveryPath)
                                           return;
                                       // Disconnecting before the callback makes this a one-time
                                       // handler: a callback that itself moves the router cannot
                                       // run it a second time.
                                       QObject::disconnect(*connection);
                                       if (closed)
                                           closed();
                                   });
    // Pushed, not replaced, so that the list stays below and going back finds it. The address is
    // the hub's path, a slash and the platform's slug, without the "delivery" part of the list's
    // own path.
    router.push(kHubPath + QLatin1Char('/') + deliveryProviderSlug(provider));
}

} // namespace

void IntegrationsModule::install(FeatureRegistry &registry)
{
    // A local reference captured by reference still means the service it was bound to, not the
    // local name. The builders can therefore run long after install() has returned, as long as the
    // services themselves live.
    AppRouter &router = m_services.router;
    // The settings entry is a function, copied into the builder and called only when the hub is
    // built, so install() does not cause the settings service to be made.
    registry.addPage(
            QStringLiteral("integrations_hub"),
            [settings = m_services.settings, &router](const RouteMatch &) -> QWidget * {
                return new IntegrationsHubScreen(
                        {.settings = settings(),
                         .open = [&router](const QString &location) { router.push(location); },
                         .back =
                                 [&router] {
                                     IntegrationsStyle::goBack(router, QStringLiteral("/settings"));
                                 }});
            });
    EkassaService &ekassa = m_services.ekassa;
    registry.addPage(
            QStringLiteral("ekassa_receipts"), [&ekassa, &router](const RouteMatch &) -> QWidget * {
                return new EkassaReceiptsScreen({.service = ekassa, .back = [&router] {
                                                     IntegrationsStyle::goBack(router, kHubPath);
                                                 }});
            });
    DeliveryIntegrationService &delivery = m_services.delivery;
    registry.addPage(
            QStringLiteral("delivery_integrations"),
            [&delivery, &router](const RouteMatch &) -> QWidget * {
                // The list passes its own callback along with the chosen platform;
                // openProviderSettings() keeps it until the delivery path is shown again.
                return new DeliveryIntegrationsScreen(
                        {.service = delivery,
                         .openProvider =
                                 [&router](DeliveryProvider provider,
                                           std::function<void()> closed) {
                                     openProviderSettings(router, provider, std::move(closed));
                                 },
                         .back = [&router] { IntegrationsStyle::goBack(router, kHubPath); },
                         .publicApi = IntegrationSecrets::publicApiSetting()});
            });
    AuthService &signedIn = m_services.auth;
    // One page name serves all the platforms: which one is meant is read from the route match, so
    // the builder needs no state from the list that led here.
    registry.addPage(
            QStringLiteral("delivery_provider_settings"),
            [&delivery, &signedIn, &router](const RouteMatch &match) -> QWidget * {
                // The signed-in state is read when the page is built, not at install time, so the
                // brand is the one known at that moment. Without a cached brand the screen gets an
                // empty slug.
                const AuthState &auth = signedIn.state();
                return new DeliveryProviderSettingsScreen(
                        {.service = delivery,
                         .provider = deliveryProviderOf(match),
                         .publicApi = IntegrationSecrets::publicApiSetting(),
                         .brandSlug = auth.cachedBrandSlug.value_or(QString()),
                         .back = [&router] { IntegrationsStyle::goBack(router, kDeliveryPath); },
                         .now = {}});
            });
    BotSettingsClient &bot = m_services.bot;
    registry.addPage(
            QStringLiteral("bot_settings"), [&bot, &router](const RouteMatch &) -> QWidget * {
                return new BotSettingsScreen({.client = bot, .back = [&router] {
                                                  IntegrationsStyle::goBack(router, kHubPath);
                                              }});
            });
    // The route name must stay equal to the name the hub page was added under above, as it is the
    // link between the row and the page. The title and the subtitle are handed over as keys of the
    // text table, not as finished text.
    registry.addSettingsEntry({.routeName = QStringLiteral("integrations_hub"),
                               .sectionId = QStringLiteral("hardwareReceipt"),
                               .rank = 6,
                               .titleKey = QString::fromLatin1(tr::ihTitle),
                               .subtitleKey = QString::fromLatin1(tr::sysIntegrationsSub),
                               .iconName = QStringLiteral("hub"),
                               .isNew = true});
}

} // namespace velmora::pos
