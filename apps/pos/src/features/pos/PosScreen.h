#pragma once

#include "core/database/tables/Customers.h"
#include "core/hardware/nfc/NfcMatch.h"
#include "core/realtime/NotificationHolders.h"
#include "features/payment/PaymentDialogDeps.h"
#include "features/pos/cart/CartPanel.h"
#include "features/pos/topbar/TopBarServices.h"
#include "uikit/TopToast.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::uikit {
class NetworkImageLoader;
}
namespace velmora::platform {
class Translations;
}

namespace velmora::pos {

class AppDatabase;
class AuthService;
class CatalogColumn;
class CatalogEditors;
class CategoryOrderSaver;
class LoyaltySettlement;
class SalesChannelsNotifier;
class CustomerPickerInterface;
class DisplayInterface;
class SessionInterface;
class SellingScreenData;
class CartNotifier;
class FeatureFlagsService;
class HardwareConfigService;
class LeftSidebar;
class NfcEnrollmentStore;
class NfcEventStream;
class NfcService;
class OrderService;
class SettingsService;
class TopNavBar;
struct NfcEvent;

// What the selling screen does outside itself.
struct PosScreenDeps
{
    using Navigate = std::function<void(const QString &location)>;
    // Replaces the whole page stack (the launcher, signing out).
    Navigate go;
    // Opens a page on top of the selling screen (the icon rail).
    Navigate push;
    // Runs once after the first frame, beside the card reader's start: by
    // default a fresh copy of the tenant's feature switches and of the sales
    // channels (`startSellingScreenRefreshes`).
    std::function<void()> afterFirstFrame;
    // What the cart panel's Send, Payment and print-bill buttons do; none: the
    // program's own (`liveCartPanelActions`).
    std::optional<CartPanelActions> cartActions;
};

// The program's services the selling screen's parts work with besides the
// sign-in service; they outlive the screen.
struct SellingServices
{
    // The local store: the customers a card names or may be linked to, and
    // the home grid's combo categories.
    AppDatabase &database;
    // The cart's service charge, and what goes with each Send and bill.
    SettingsService &settings;
    // The tenant's switches: the order types, the loyalty band and points.
    FeatureFlagsService &featureFlags;
    // Whether the card reader is polled; the printers the bill goes to.
    HardwareConfigService &hardware;
    // The card reader, and the cards linked on this terminal.
    NfcService &nfc;
    NfcEnrollmentStore &cards;
    // The pictures of the catalog's cards and chips.
    velmora::uikit::NetworkImageLoader &pictures;
    // The orders the cart's bill and payment work on; reached at the press.
    std::function<OrderService &()> orders;
};

// The services the selling screen's parts read besides the sign-in service;
// they outlive the screen.
struct PosScreenServices
{
    // The catalog's edit switch counts for catalog editors of this session.
    SessionInterface &session;
    // What the catalog, the cart's table pickers and the top bar read and set.
    SellingScreenData &data;
    // The icons of the rail, the top bar and the category chips follow its icon scale.
    const DisplayInterface &display;
    // Opened by the cart's customer button.
    CustomerPickerInterface &customerPicker;
    // What the catalog opens in edit mode.
    CatalogEditors &catalogEditors;
    // What the top bar's bell counts and its panel shows.
    NotificationHolders notifications;
    // What the top bar's update button, connection icon and panel work with.
    TopBarServices topBar;
    // The active sales channels the top bar's chips show.
    SalesChannelsNotifier &salesChannels;
    // Stores the home grid's new order of the categories.
    CategoryOrderSaver &categoryOrder;
    // Settles the loyalty calls of a paid cart.
    LoyaltySettlement &loyaltySettlement;
    // What the cart's payment dialog works with.
    PaymentServices payment;
    // What the screen's parts reach of the program besides these.
    SellingServices program;
    // The delivery details look customers and couriers up on the server.
    velmora::platform::ApiClient &api;
};

// The default first-frame work: the feature switches `flags` are refreshed
// from the server without waiting, and `channels` are reloaded.
void startSellingScreenRefreshes(FeatureFlagsService &flags, SalesChannelsNotifier &channels);

// The toast of a customer's card: the name, and with the loyalty programme on
// and points above 0 also the tier and the points (rounded to whole points)
// on the tier's colour; otherwise the name alone on the accent colour.
velmora::uikit::SnackBar customerCardSnack(const CustomerEntity &customer, bool loyaltyOn,
                                           const velmora::platform::Translations &texts);

// The selling screen at "/pos": the icon rail at the left edge, then a column
// of the top bar above the cart (a fixed 440 px) and the catalog. While it is
// open it polls the NFC reader when the hardware setting asks for it and acts
// on each card: a staff card is named, a customer card puts the customer into
// the cart, an unknown card can be linked to a customer on the spot.
class PosScreen : public QWidget
{
    Q_OBJECT
public:
    PosScreen(AuthService &auth, PosScreenServices services, PosScreenDeps deps,
              QWidget *parent = nullptr);
    ~PosScreen() override;

    LeftSidebar *sidebar() const { return m_sidebar; }
    TopNavBar *topBar() const { return m_topBar; }
    CartPanel *cartPanel() const { return m_cart; }
    CatalogColumn *catalog() const { return m_catalog; }
    // What the screen was built over, and its cart, which the screen shows and
    // changes.
    SellingScreenData &data() const { return m_data; }
    CartNotifier &cart() const;

    // True while this screen runs the card poll.
    bool isNfcPolling() const { return m_nfcPolling; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void afterFirstFrame();
    void onHardwareChanged();
    void syncNfcPolling();
    void startNfc();
    void stopNfc();
    void onNfcStreamEnded();
    void onNfcEvent(const NfcEvent &event);
    void onCardMatched(const QString &uid, const NfcMatch &match);
    void showCustomerCard(const CustomerEntity &customer);
    void askToLinkCard(const QString &uid);
    void chooseCustomerFor(const QString &uid, const QList<CustomerEntity> &customers);
    void linkCard(const QString &uid, const CustomerEntity &customer);

    AuthService &m_auth;
    PosScreenDeps m_deps;
    SellingScreenData &m_data;
    SalesChannelsNotifier &m_salesChannels;
    SellingServices m_program;
    LeftSidebar *m_sidebar = nullptr;
    TopNavBar *m_topBar = nullptr;
    CartPanel *m_cart = nullptr;
    CatalogColumn *m_catalog = nullptr;

    bool m_firstFrameSeen = false;
    bool m_lastNfcEnabled = false;
    bool m_nfcPolling = false;
    // An availability check is under way: a second start waits for it
    // instead of making a second poll.
    bool m_nfcStarting = false;
    QPointer<NfcEventStream> m_nfcStream;
};

} // namespace velmora::pos
