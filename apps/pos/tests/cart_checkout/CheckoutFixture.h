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
    struct FakeDelivery : velmora::pos::DeliveryDetailsStep
    {
        // Not owned; SetUp() points it at the fixture's cart.
        velmora::pos::CartNotifier *cart = nullptr;
        // Empty stands for a dialog closed without saving.
        std::optional<QString> address;
        int opened = 0;
        // Answers at once, without an event loop. The address is written to the cart before
        // done(true), so the action finds it there when it goes on.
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
        // Goes first because makeServices() dereferences members inherited from the base, such as
        // orders and db.
        KitchenSendFixture::SetUp();
        setLanguage(QStringLiteral("en"));
        // Long enough for a toast to be still on show when a test reads it; press() alone may wait
        // ten seconds for the action.
        velmora::uikit::TopToast::setDisplayDuration(std::chrono::minutes(1));
        auth = staff(QStringLiteral("CASHIER"));
        restaurant = settings(false);
        setHardware(velmora::pos::HardwareConfig{});
        // The cart has to exist before makeServices(), which hands a reference to it to CartSend.
        holder = std::make_unique<velmora::pos::CartNotifier>();
        delivery.cart = holder.get();
        makeServices();
        renewPanel();
    }
    void TearDown() override
    {
        panel.reset();
        dropServices();
        // The hardware settings and the toast time are changed through static calls, not through
        // fixture members, so they are set back by hand.
        setHardware(velmora::pos::HardwareConfig{});
        velmora::uikit::TopToast::setDisplayDuration(std::chrono::seconds(5));
        KitchenSendFixture::TearDown();
    }

    void makeServices()
    {
        send = std::make_unique<velmora::pos::CartSend>(
                *orders, *kitchenSend, *db, *holder,
                velmora::pos::TerminalServices::current().hardwareConfig(),
                velmora::pos::TerminalServices::current().printRouting(), *diagnostics,
                recentPrints);
        settlement = std::make_unique<velmora::pos::LoyaltySettlement>(*db, *api, *service, network,
                                                                       *diagnostics, *events);
    }
    void dropServices()
    {
        // Background tasks may still be using the services, so they have to end before the objects
        // are destroyed.
        settle([] { return velmora::platform::detachedTasksRunning() == 0; });
        settlement.reset();
        send.reset();
    }
    // A fresh store, services, cart and panel, for tables of cases.
    void renew()
    {
        // The old services go before fresh() and new ones are made after it, so none is left with
        // a reference to the old store. The cart is cleared and not replaced, which keeps
        // delivery.cart valid. The counters are not reset here: they run on over all cases of a
        // table.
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
        // A failed ASSERT leaves only this method; the failure is recorded, but the caller carries
        // on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }

    static void setLanguage(const QString &locale)
    {
        velmora::pos::SettingsService &s = velmora::pos::TerminalServices::current().settings();
        QCoro::waitFor(s.update(s.state().copyWith({.locale = locale})));
    }
    static void setHardware(const velmora::pos::HardwareConfig &config)
    {
        ASSERT_TRUE(waitOrThrow(
                velmora::pos::TerminalServices::current().hardwareConfig().update(config)));
    }
    // Kitchen tickets to `kitchen`, automatic printing on.
    void printTo(const FakeRawPrinter &kitchen)
    {
        velmora::pos::HardwareConfig config;
        config.printerMode = velmora::pos::PrinterMode::usb;
        config.kitchenPrinterTarget = networkTarget(kitchen);
        // Both targets are the same fake, so it receives whatever is sent to either.
        config.printerTarget = networkTarget(kitchen);
        setHardware(config);
        restaurant = settings(true);
    }

    static velmora::pos::AuthState staff(const QString &role)
    {
        velmora::pos::AuthState state;
        state.status = velmora::pos::AuthStatus::authenticated;
        state.tenantId = kTenant;
        state.userId = QStringLiteral("u-1");
        state.userName = QStringLiteral("Leyla");
        state.role = role;
        return state;
    }

    // The lambdas read the members when called, so a change to auth or restaurant counts at once.
    // The plain pointers are taken now, and the one to send dies in dropServices(); ask for new
    // dependencies after renew().
    velmora::pos::CheckoutDeps deps()
    {
        velmora::pos::CheckoutDeps d;
        d.auth = [this] { return auth; };
        d.settings = [this] { return restaurant; };
        d.loyalty = [this] { return loyalty; };
        d.cart = holder.get();
        d.send = send.get();
        d.orders = orders.get();
        d.hardware = &velmora::pos::TerminalServices::current().hardwareConfig();
        d.loyaltySettlement = settlement.get();
        d.pickTable = [this](QWidget *,
                             std::function<void(std::optional<velmora::pos::RestaurantTableEntity>)>
                                     done) {
            ++pickerOpened;
            if (!pickedTable)
                return done(std::nullopt);
            // Looks the id up in the store, so the table must have been saved first; an unknown id
            // answers like a closed picker.
            done(waitOrThrow(db->restaurantTables().getSingleOrNull(
                    db->restaurantTables().col(QStringLiteral("id")).eq(*pickedTable))));
        };
        // The fixture's own, not owned by the actions.
        d.deliveryDetails = std::shared_ptr<velmora::pos::DeliveryDetailsStep>(
                std::shared_ptr<void>(), &delivery);
        d.openPayment = [this](QWidget *, velmora::pos::PaidCartLoyalty loyalty,
                               std::function<void(std::optional<bool>)> done) {
            ++paymentOpened;
            // A payment broken off leaves the cart as it was and creates no order.
            if (!paymentCompletes)
                return done(false);
            const velmora::pos::OrderEntity paid = payCart(loyalty);
            // The award path contains the order's id, so the answer can be registered only once
            // the order exists, and before done(true) lets the action go on.
            if (awardAnswer)
                backend.on("POST", awardPath(paid.id()), *awardAnswer);
            done(true);
        };
        return d;
    }

    // What the payment dialog does with the cart when the cashier pays; the
    // cart panel's dialog stores the loyalty calls with the payment.
    velmora::pos::OrderEntity
    payCart(std::optional<velmora::pos::PaidCartLoyalty> loyalty = std::nullopt)
    {
        // Places the cart as an order, then pays its full total in cash with a new payment id.
        const velmora::pos::OrderEntity placed = create(holder->state());
        const velmora::platform::Result<> paid = waitOrThrow(orders->addPayment(
                QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("CASH"),
                placed.id(), std::nullopt, placed.totalAmount(), loyalty));
        if (!paid)
            throw std::runtime_error("payment not stored");
        // Reached only when the payment was stored; a failure throws above and leaves the cart
        // filled.
        holder->clear();
        // Read again from the store, since `placed` dates from before the payment.
        return order(placed.id());
    }

    // Presses one of the panel's buttons and waits until its work has ended.
    void press(velmora::pos::CartPanelActions::Action velmora::pos::CartPanelActions::*which)
    {
        bool finished = false;
        (velmora::pos::cartPanelActions(deps()).*which)(panel.get(),
                                                        [&finished] { finished = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
        // The callback can come while background work is still running; waiting here lets a test
        // check the results straight away.
        settle([] { return velmora::platform::detachedTasksRunning() == 0; });
    }

    static QString toastText()
    {
        // With no toast, or no label in it, the text is empty, so a test can compare without
        // checking for null.
        QWidget *toast = velmora::uikit::TopToast::current();
        auto *label =
                toast ? toast->findChild<QLabel *>(QStringLiteral("TopToastContent")) : nullptr;
        return label ? label->text() : QString();
    }

    // Only product and quantity are passed on: notes, modifiers and discounts of the given items
    // are lost, and equal products merge into one line.
    void putLines(const QList<velmora::pos::CartItem> &items)
    {
        for (const velmora::pos::CartItem &item : items)
            holder->addProduct(item.product, {.quantity = item.quantity});
    }
    void setCustomer(const QString &id, double points)
    {
        holder->setCustomer(velmora::pos::CartCustomer{
                .id = id, .fullName = QStringLiteral("Aynur"), .loyaltyPoints = points});
    }

    // Oldest first, so the order opened last is at the end.
    QList<velmora::pos::OrderEntity> allOrders()
    {
        return waitOrThrow(db->orders().select(velmora::pos::Query{
                .orderBy = {db->orders().col(QStringLiteral("opened_at")).asc()}}));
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
    // Keeps the order of the recorded requests, so a test can check their sequence too.
    QList<RecordedRequest> loyaltyCalls() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : backend.requests())
            if (request.path.startsWith(QStringLiteral("/api/v1/loyalty/")))
                out << request;
        return out;
    }

    velmora::pos::AuthState auth;
    velmora::orders::RestaurantSettings restaurant;
    // What the award of the order the payment stand-in makes answers.
    std::optional<FakeResponse> awardAnswer;
    velmora::pos::LoyaltyFlags loyalty;
    // Declared before send and settlement, and therefore destroyed after them.
    std::unique_ptr<velmora::pos::CartNotifier> holder;
    velmora::pos::RecentLocalPrints recentPrints;
    std::unique_ptr<velmora::pos::CartSend> send;
    std::unique_ptr<velmora::pos::LoyaltySettlement> settlement;
    std::unique_ptr<QWidget> panel;
    FakeDelivery delivery;
    // Id of the table the picker answers with; empty stands for a picker closed without a choice.
    std::optional<QString> pickedTable;
    int pickerOpened = 0;
    bool paymentCompletes = true;
    int paymentOpened = 0;
};
