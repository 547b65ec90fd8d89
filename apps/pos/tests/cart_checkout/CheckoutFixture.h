#pragma once

#include "fixtures/KitchenSendFixture.h"

#include "core/app/TerminalServices.h"
#include "core/cart/CartNotifier.h"
#include "core/checkout/CartSend.h"
#include "core/loyalty/LoyaltySettlement.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/orders/RecentLocalPrints.h"
#include "core/settings/SettingsService.h"
#include "core/sync/PendingServerWrites.h"
#include "features/pos/cart/CartCheckout.h"
#include "uikit/TopToast.h"

#include <QLabel>
#include <QTest>
#include <QUuid>

// The cart panel's actions over the real order service, store and sync
// service of the kitchen-send fixture, with the loyalty settlement talking
// to its fake back end. The table picker, the delivery details and the payment
// dialog are stand-ins that answer as the test says (they are tested on
// their own); the payment stand-in does what the dialog does with the cart.
class CheckoutFixture : public KitchenSendFixture
{
protected:
    // The delivery details: saves the address given, or is closed.
    struct FakeDelivery : DeliveryDetailsStep
    {
        CartNotifier *cart = nullptr;
        std::optional<QString> address;
        int opened = 0;
        void open(QWidget *, std::function<void(bool)> done) override
        {
            ++opened;
            if (address)
                cart->setDeliveryDetails({.address = *address});
            done(address.has_value());
        }
    };

    void SetUp() override
    {
        KitchenSendFixture::SetUp();
        setLanguage(QStringLiteral("en"));
        velmora::uikit::TopToast::setDisplayDuration(std::chrono::minutes(1));
        auth = staff(QStringLiteral("CASHIER"));
        restaurant = settings(false);
        setHardware(HardwareConfig{});
        holder = std::make_unique<CartNotifier>();
        delivery.cart = holder.get();
        makeServices();
        renewPanel();
    }
    void TearDown() override
    {
        panel.reset();
        dropServices();
        setHardware(HardwareConfig{});
        velmora::uikit::TopToast::setDisplayDuration(std::chrono::seconds(5));
        KitchenSendFixture::TearDown();
    }

    void makeServices()
    {
        send = std::make_unique<CartSend>(
                *orders, *kitchenSend, *db, *holder, TerminalServices::current().hardwareConfig(),
                TerminalServices::current().printRouting(), *diagnostics, recentPrints);
        settlement = std::make_unique<LoyaltySettlement>(*db, *api, *service, network, *diagnostics,
                                                         *events);
    }
    void dropServices()
    {
        settle([] { return velmora::platform::detachedTasksRunning() == 0; });
        settlement.reset();
        send.reset();
    }
    // A fresh store, services, cart and panel, for tables of cases.
    void renew()
    {
        dropServices();
        fresh();
        makeServices();
        holder->clear();
        renewPanel();
    }
    void renewPanel()
    {
        panel = std::make_unique<QWidget>();
        panel->resize(1366, 768);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }

    static void setLanguage(const QString &locale)
    {
        SettingsService &s = TerminalServices::current().settings();
        QCoro::waitFor(s.update(s.state().copyWith({.locale = locale})));
    }
    static void setHardware(const HardwareConfig &config)
    {
        ASSERT_TRUE(waitOrThrow(TerminalServices::current().hardwareConfig().update(config)));
    }
    // Kitchen tickets to `kitchen`, automatic printing on.
    void printTo(const FakeRawPrinter &kitchen)
    {
        HardwareConfig config;
        config.printerMode = PrinterMode::usb;
        config.kitchenPrinterTarget = networkTarget(kitchen);
        config.printerTarget = networkTarget(kitchen);
        setHardware(config);
        restaurant = settings(true);
    }

    static AuthState staff(const QString &role)
    {
        AuthState state;
        state.status = AuthStatus::authenticated;
        state.tenantId = kTenant;
        state.userId = QStringLiteral("u-1");
        state.userName = QStringLiteral("Leyla");
        state.role = role;
        return state;
    }

    CheckoutDeps deps()
    {
        CheckoutDeps d;
        d.auth = [this] { return auth; };
        d.settings = [this] { return restaurant; };
        d.loyalty = [this] { return loyalty; };
        d.cart = holder.get();
        d.send = send.get();
        d.orders = orders.get();
        d.hardware = &TerminalServices::current().hardwareConfig();
        d.loyaltySettlement = settlement.get();
        d.pickTable = [this](QWidget *,
                             std::function<void(std::optional<RestaurantTableEntity>)> done) {
            ++pickerOpened;
            if (!pickedTable)
                return done(std::nullopt);
            done(waitOrThrow(db->restaurantTables().getSingleOrNull(
                    db->restaurantTables().col(QStringLiteral("id")).eq(*pickedTable))));
        };
        // The fixture's own, not owned by the actions.
        d.deliveryDetails =
                std::shared_ptr<DeliveryDetailsStep>(std::shared_ptr<void>(), &delivery);
        d.openPayment = [this](QWidget *, PaidCartLoyalty loyalty,
                               std::function<void(std::optional<bool>)> done) {
            ++paymentOpened;
            if (!paymentCompletes)
                return done(false);
            const OrderEntity paid = payCart(loyalty);
            if (awardAnswer)
                backend.on("POST", awardPath(paid.id()), *awardAnswer);
            done(true);
        };
        return d;
    }

    // What the payment dialog does with the cart when the cashier pays; the
    // cart panel's dialog stores the loyalty calls with the payment.
    OrderEntity payCart(std::optional<PaidCartLoyalty> loyalty = std::nullopt)
    {
        const OrderEntity placed = create(holder->state());
        const velmora::platform::Result<> paid = waitOrThrow(orders->addPayment(
                QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("CASH"),
                placed.id(), std::nullopt, placed.totalAmount(), loyalty));
        if (!paid)
            throw std::runtime_error("payment not stored");
        holder->clear();
        return order(placed.id());
    }

    // Presses one of the panel's buttons and waits until its work has ended.
    void press(CartPanelActions::Action CartPanelActions::*which)
    {
        bool finished = false;
        (cartPanelActions(deps()).*which)(panel.get(), [&finished] { finished = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
        settle([] { return velmora::platform::detachedTasksRunning() == 0; });
    }

    static QString toastText()
    {
        QWidget *toast = velmora::uikit::TopToast::current();
        auto *label =
                toast ? toast->findChild<QLabel *>(QStringLiteral("TopToastContent")) : nullptr;
        return label ? label->text() : QString();
    }

    void putLines(const QList<CartItem> &items)
    {
        for (const CartItem &item : items)
            holder->addProduct(item.product, {.quantity = item.quantity});
    }
    void setCustomer(const QString &id, double points)
    {
        holder->setCustomer(CartCustomer{
                .id = id, .fullName = QStringLiteral("Aynur"), .loyaltyPoints = points});
    }

    QList<OrderEntity> allOrders()
    {
        return waitOrThrow(db->orders().select(
                Query{.orderBy = {db->orders().col(QStringLiteral("opened_at")).asc()}}));
    }
    // The entries of the fixture's diagnostics log with this category, "level: message".
    QStringList logged(const QString &category) const
    {
        QStringList out;
        for (const velmora::platform::DiagEntry &entry : diagnostics->entries())
            if (entry.category == category)
                out << entry.level + QStringLiteral(": ") + entry.message;
        return out;
    }

    static QString awardPath(const QString &orderId)
    {
        return QStringLiteral("/api/v1/loyalty/award-for-order/") + orderId;
    }
    QList<RecordedRequest> loyaltyCalls() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : backend.requests())
            if (request.path.startsWith(QStringLiteral("/api/v1/loyalty/")))
                out << request;
        return out;
    }

    AuthState auth;
    velmora::orders::RestaurantSettings restaurant;
    // What the award of the order the payment stand-in makes answers.
    std::optional<FakeResponse> awardAnswer;
    LoyaltyFlags loyalty;
    std::unique_ptr<CartNotifier> holder;
    RecentLocalPrints recentPrints;
    std::unique_ptr<CartSend> send;
    std::unique_ptr<LoyaltySettlement> settlement;
    std::unique_ptr<QWidget> panel;
    FakeDelivery delivery;
    std::optional<QString> pickedTable;
    int pickerOpened = 0;
    bool paymentCompletes = true;
    int paymentOpened = 0;
};
