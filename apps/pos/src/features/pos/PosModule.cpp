/*
 * Registers the "pos" page and assembles the selling screen from the program's services. install()
 * only stores a builder; when the registry runs it, the selling data is obtained from
 * m_sellingData and an inner function makes a PosScreen over it. Services that are costly to start
 * are held as functions and called during that build, not when the module is made.
 */
#include "features/pos/PosModule.h"

#include "core/auth/AuthService.h"
#include "core/router/AppRouter.h"
#include "core/sync/SyncService.h"
#include "features/customers/CustomerSearchDialog.h"
#include "features/module/FeatureRegistry.h"
#include "features/pos/PosScreen.h"

namespace velmora::pos {

// Members are initialised in the order the class declares them, so m_customerPicker reads
// services.customers before the last line moves `services` away. Declaring m_services ahead of it
// would hand the picker a moved-from struct.
PosModule::PosModule(SessionInterface &session, const DisplayInterface &display,
                     SellingDataSource sellingData, NotificationHolders notifications,
                     CatalogEditors &catalogEditors, Services services)
    : m_customerPicker(services.customers)
    , m_session(session)
    , m_display(display)
    , m_sellingData(std::move(sellingData))
    , m_notifications(notifications)
    , m_catalogEditors(catalogEditors)
    , m_services(std::move(services))
{
}

void PosModule::install(FeatureRegistry &registry)
{
    // The builder captures `this`, so the module must live as long as the registry may build the
    // page. The matched route is not used.
    registry.addPage(QStringLiteral("pos"), [this](const RouteMatch &) -> QWidget * {
        return buildOverSellingData(m_sellingData, [this](SellingScreenData &data) {
            PosScreenDeps deps;
            // Captures the router itself rather than `this`, so the callback depends on the
            // router's lifetime alone.
            deps.go = [&router = m_services.router](const QString &location) {
                router.go(location);
            };
            deps.push = [&router = m_services.router](const QString &location) {
                router.push(location);
            };
            // Parentheses matter in this list. Entries such as updates() and payment() are called
            // now and must be set, since an empty function would throw. The order service and the
            // sync of `tables` are passed on uncalled, so that they are asked for only when
            // needed. Designated initialisers must also follow the order in which the structs
            // declare their fields.
            return new PosScreen(
                    m_services.auth,
                    PosScreenServices{
                            .session = m_session,
                            .data = data,
                            .display = m_display,
                            .customerPicker = m_customerPicker,
                            .catalogEditors = m_catalogEditors,
                            .notifications = m_notifications,
                            .topBar = {.updates = m_services.updates(),
                                       .installer = m_services.installer,
                                       .connection = m_services.connection(),
                                       .sync = m_services.customers.sync(),
                                       .api = m_services.customers.api,
                                       .tables = {.auth = m_services.auth,
                                                  .sync = m_services.customers.sync}},
                            .salesChannels = m_services.salesChannels(),
                            .categoryOrder = m_services.categoryOrder(),
                            .loyaltySettlement = m_services.loyaltySettlement(),
                            .payment = m_services.payment(),
                            .program = SellingServices{.database = m_services.database,
                                                       .settings = m_services.settings(),
                                                       .featureFlags = m_services.featureFlags(),
                                                       .hardware = m_services.hardware(),
                                                       .nfc = m_services.nfc,
                                                       .cards = m_services.cards,
                                                       .pictures = m_services.pictures,
                                                       .orders = m_services.orders},
                            .api = m_services.customers.api},
                    std::move(deps));
        });
    });
}

} // namespace velmora::pos
