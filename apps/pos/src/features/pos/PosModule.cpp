#include "features/pos/PosModule.h"

#include "core/auth/AuthService.h"
#include "core/router/AppRouter.h"
#include "features/customers/CustomerSearchDialog.h"
#include "features/module/FeatureRegistry.h"
#include "features/pos/PosScreen.h"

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
    registry.addPage(QStringLiteral("pos"), [this](const RouteMatch &) -> QWidget * {
        return buildOverSellingData(m_sellingData, [this](SellingScreenData &data) {
            PosScreenDeps deps;
            deps.go = [](const QString &location) { AppRouter::instance().go(location); };
            deps.push = [](const QString &location) { AppRouter::instance().push(location); };
            return new PosScreen(
                    AuthService::instance(),
                    PosScreenServices{.session = m_session,
                                      .data = data,
                                      .display = m_display,
                                      .customerPicker = m_customerPicker,
                                      .catalogEditors = m_catalogEditors,
                                      .notifications = m_notifications,
                                      .salesChannels = m_services.salesChannels(),
                                      .categoryOrder = m_services.categoryOrder(),
                                      .loyaltySettlement = m_services.loyaltySettlement(),
                                      .payment = m_services.payment(),
                                      .api = m_services.customers.api},
                    std::move(deps));
        });
    });
}
