#pragma once

#include "features/customers/CustomerSearchDialog.h"
#include "core/checkout/SellingScreenData.h"
#include "core/realtime/NotificationHolders.h"
#include "features/module/FeatureModule.h"
#include "features/payment/PaymentDialogDeps.h"

#include <functional>

namespace velmora::platform {
class ConnectionStatusNotifier;
}
namespace velmora::uikit {
class NetworkImageLoader;
}
namespace velmora::platform {
class UpdateInstallerService;
}
namespace velmora::platform {
class UpdateNotifier;
}

namespace velmora::pos {

class AppDatabase;
class AppRouter;
class AuthService;
class CatalogEditors;
class CategoryOrderSaver;
class DisplayInterface;
class FeatureFlagsService;
class HardwareConfigService;
class LoyaltySettlement;
class NfcEnrollmentStore;
class NfcService;
class OrderService;
class SalesChannelsNotifier;
class SessionInterface;
class SettingsService;

// The selling screen at "/pos", with the customer picker the launcher and the
// cart share until the customer screens exist.
class PosModule final : public FeatureModule
{
public:
    // The program's services the selling screen uses; they outlive the
    // module.
    struct Services
    {
        // Who is signed in, and the pages the screen goes to.
        AuthService &auth;
        AppRouter &router;
        AppDatabase &database;
        // The card reader, and the cards linked on this terminal.
        NfcService &nfc;
        NfcEnrollmentStore &cards;
        // The pictures of the catalog's cards and chips: the program's one
        // loader, shared with every other screen that draws pictures.
        velmora::uikit::NetworkImageLoader &pictures;
        // Asked for when a screen is built (their first use starts a fetch or
        // a read, or they come with the sync service).
        std::function<SalesChannelsNotifier &()> salesChannels;
        std::function<CategoryOrderSaver &()> categoryOrder;
        std::function<LoyaltySettlement &()> loyaltySettlement;
        std::function<PaymentServices()> payment;
        std::function<SettingsService &()> settings;
        std::function<FeatureFlagsService &()> featureFlags;
        std::function<HardwareConfigService &()> hardware;
        // The top bar's update button and connection icon.
        std::function<velmora::platform::UpdateNotifier &()> updates;
        velmora::platform::UpdateInstallerService &installer;
        std::function<velmora::platform::ConnectionStatusNotifier &()> connection;
        // Asked for only when a cart's bill or payment needs it.
        std::function<OrderService &()> orders;
        // What the customer picker works over.
        CustomerPickerServices customers;
    };

    // The selling screen's catalog follows `session`, its icons `display`; it
    // is built over the data `sellingData` hands out; its top bar shows
    // `notifications`; its edit mode opens `catalogEditors`, which outlive the
    // module.
    PosModule(SessionInterface &session, const DisplayInterface &display,
              SellingDataSource sellingData, NotificationHolders notifications,
              CatalogEditors &catalogEditors, Services services);
    QString name() const override { return QStringLiteral("pos"); }
    void install(FeatureRegistry &registry) override;

    // Lives as long as the module.
    CustomerPickerInterface &customerPicker() { return m_customerPicker; }

private:
    CustomerSearchDialog m_customerPicker;
    SessionInterface &m_session;
    const DisplayInterface &m_display;
    SellingDataSource m_sellingData;
    NotificationHolders m_notifications;
    CatalogEditors &m_catalogEditors;
    Services m_services;
};

} // namespace velmora::pos
