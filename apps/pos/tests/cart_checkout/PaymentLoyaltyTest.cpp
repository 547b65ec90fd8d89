#include "CheckoutFixture.h"

#include "fixtures/PathIdCases.h"

using namespace velmora::platform;
using namespace velmora::pos;

// Payment from the cart and the loyalty settlement after it: the server is
// reachable and takes every queue entry unless a case says otherwise.
class PaymentLoyaltyTest : public CheckoutFixture
{
protected:
    void SetUp() override
    {
        CheckoutFixture::SetUp();
        online();
    }
    void online()
    {
        signIn();
        network.kinds = {QStringLiteral("wifi")};
        acceptAll();
        backend.onJson("POST", "/api/v1/loyalty/redeem", 200, QJsonObject{{"data", QJsonObject{}}});
    }
    // A cart with a customer who spends `points` on it.
    void customerCart(const QString &customerId, double points)
    {
        putLines({line("hot", 20.0), line("salad", 30.0)});
        setCustomer(customerId, 500);
        if (points > 0)
            holder->redeemPoints(points);
    }
    LoyaltySettled settleFor(const QString &customerId, double points, LoyaltyFlags flags)
    {
        return waitOrThrow(settlement->settle({customerId, points, flags}));
    }
    static FakeResponse answer(int status, const QJsonObject &body)
    {
        return FakeResponse::json(status, body);
    }
    // The stored settlement calls, oldest first.
    QList<LoyaltySettlementRow> settlementRows()
    {
        return waitOrThrow(db->loyaltySettlements().select(
                Query{.orderBy = {db->loyaltySettlements().col("created_at").asc(),
                                  db->loyaltySettlements().col("kind").desc()}}));
    }
};

namespace {
const QString kCompleted = QStringLiteral("✓ Order completed");
// The toast follows the language (English here); the reports stay Azerbaijani.
const QString kRedeemRefusedToast =
        QStringLiteral("⚠ Points were not deducted — the customer's balance is unchanged. Check "
                       "it by hand in the loyalty section.");
const QString kAwardFailed = QStringLiteral("warn: Bal hesablanmadı (offline və ya server xətası)");

LoyaltyFlags flags(bool enabled, bool autoAward, bool allowRedeem)
{
    LoyaltyFlags f;
    f.enabled = enabled;
    f.autoAward = autoAward;
    f.allowRedeem = allowRedeem;
    return f;
}
} // namespace

// Nothing happens after a payment that did not complete, or one without a
// customer, but the success message.
TEST_F(PaymentLoyaltyTest, NoSettlementWithoutCompletedPaymentOrCustomer)
{
    struct Case
    {
        const char *name;
        bool completes;
        bool withCustomer;
        QString toast;
    };
    const QList<Case> cases{{"closed without paying", false, true, ""},
                            {"paid without customer", true, false, kCompleted}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renew();
        online();
        paymentCompletes = c.completes;
        putLines({line("hot", 2.0)});
        if (c.withCustomer)
            setCustomer("cust-1", 50);
        const CartState before = holder->state();

        press(&CartPanelActions::pay);

        EXPECT_EQ(toastText(), c.toast);
        EXPECT_TRUE(loyaltyCalls().isEmpty());
        EXPECT_EQ(holder->state().isEmpty(), c.completes);
        if (!c.completes)
            EXPECT_EQ(holder->state(), before);
    }
}

// Which calls the settlement makes for the paid order of the cart's customer.
// Points spent are settled whatever the switches say by now.
TEST_F(PaymentLoyaltyTest, CallsFollowTheCartAndTheSwitches)
{
    struct Case
    {
        const char *name;
        QString customer; // asked for; the paid cart's customer is "cust-1"
        double points;
        LoyaltyFlags flags;
        bool orderFound;
        int redeems;
        int awards;
    };
    const QList<Case> cases{
            {"no customer", "", 0, flags(true, true, true), false, 0, 0},
            {"loyalty off, nothing spent", "cust-1", 0, flags(false, true, true), false, 0, 0},
            {"nothing spent", "cust-1", 0, flags(true, true, true), true, 0, 1},
            {"points spent, redeeming switched off since", "cust-1", 30, flags(true, true, false),
             true, 1, 1},
            {"points spent, loyalty switched off since", "cust-1", 30, flags(false, true, false),
             true, 1, 0},
            {"both switches off", "cust-1", 0, flags(true, false, false), true, 0, 0},
            {"another customer, who paid nothing", "cust-2", 0, flags(true, true, true), false, 0,
             0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renew();
        online();
        customerCart("cust-1", c.points);
        const OrderEntity paid = payCart();
        backend.onJson(
                "POST", awardPath(paid.id()), 200,
                QJsonObject{{"data", QJsonObject{{"newBalance", 90}, {"pointsAwarded", 50}}}});
        backend.clearRequests();

        const LoyaltySettled settled = settleFor(c.customer, c.points, c.flags);

        EXPECT_EQ(settled.orderId.has_value(), c.orderFound);
        const QList<RecordedRequest> redeems = backend.requestsTo("/api/v1/loyalty/redeem");
        EXPECT_EQ(redeems.size(), c.redeems);
        EXPECT_EQ(backend.requestsTo(awardPath(paid.id())).size(), c.awards);
        if (!redeems.isEmpty()) {
            EXPECT_EQ(redeems.first().body,
                      QStringLiteral(R"({"customerId":"cust-1","orderId":"%1","points":30})")
                              .arg(paid.id())
                              .toUtf8());
            EXPECT_EQ(settled.redeem, LoyaltySettled::Step::sent);
        }
        // The server heard of the order before it heard of its points.
        if (!loyaltyCalls().isEmpty())
            EXPECT_EQ(count("sync_queue"),
                      waitOrThrow(db->syncQueue().count(
                              db->syncQueue().col("status").eq("processed"))));
        EXPECT_TRUE(service->pendingWrites().isEmpty());
    }
}

// The award's answer as the cashier sees it; an answer of another shape
// shows nothing, and a balance that is not a number is logged.
TEST_F(PaymentLoyaltyTest, AwardAnswerShapes)
{
    struct Case
    {
        const char *name;
        QJsonObject body;
        QString toast;
        bool warned;
    };
    const QList<Case> cases{
            {"balance and points",
             {{"data", QJsonObject{{"newBalance", 57}, {"pointsAwarded", 12}}}},
             "⭐ 12 points awarded — new balance: 57",
             false},
            {"points as text",
             {{"data", QJsonObject{{"newBalance", 57.4}, {"pointsAwarded", "12.5"}}}},
             "⭐ 12.5 points awarded — new balance: 57",
             false},
            {"no points",
             {{"data", QJsonObject{{"newBalance", 57}}}},
             "⭐ ? points awarded — new balance: 57",
             false},
            {"data without balance", {{"data", QJsonObject{}}}, kCompleted, false},
            {"no data", {{"ok", true}}, kCompleted, false},
            {"balance as text", {{"data", QJsonObject{{"newBalance", "57"}}}}, kCompleted, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renew();
        online();
        customerCart("cust-1", 0);
        awardAnswer = answer(200, c.body);

        press(&CartPanelActions::pay);

        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(logged("loyalty"), c.warned ? QStringList{kAwardFailed} : QStringList{});
        EXPECT_EQ(loyaltyCalls().size(), 1);
    }
}

// A refusal is final: a refused redeem is logged as an error, reported as a
// payment error and shown in red; a refused award is a warning only.
TEST_F(PaymentLoyaltyTest, RefusalsAreReported)
{
    struct Case
    {
        const char *name;
        int redeemStatus;
        int awardStatus; // 0: awarding is off
        QString toast;
        bool redeemLogged;
        bool awardLogged;
    };
    const QList<Case> cases{
            {"redeem refused", 409, 0, kRedeemRefusedToast, true, false},
            {"award refused", 200, 422, "🎟 30 points used", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renew();
        online();
        loyalty = flags(true, c.awardStatus != 0, true);
        backend.onJson("POST", "/api/v1/loyalty/redeem", c.redeemStatus,
                       QJsonObject{{"message", "Not enough points"}});
        awardAnswer = answer(c.awardStatus, QJsonObject{{"message", "No"}});
        customerCart("cust-1", 30);

        press(&CartPanelActions::pay);

        EXPECT_EQ(toastText(), c.toast);
        const QString orderId = allOrders().last().id();
        QStringList expected;
        if (c.redeemLogged)
            expected << QStringLiteral("error: Bal silinmədi: müştəri 30 bal endirimi aldı, lakin "
                                       "balans serverdə azalmadı (sifariş %1)")
                                .arg(orderId.left(6));
        if (c.awardLogged)
            expected << kAwardFailed;
        EXPECT_EQ(logged("loyalty"), expected);
        QStringList alerts;
        for (const RecordedRequest &r : backend.requestsTo("/api/v1/alerts/pos-event"))
            alerts << r.json().value("type").toString();
        EXPECT_EQ(alerts, c.redeemLogged ? QStringList{"payment_error"} : QStringList{});
        EXPECT_TRUE(service->pendingWrites().isEmpty());
    }
}

// Offline, or with the server failing, the calls stay stored with the
// payment and go out once with a later cycle, each with the key it was
// stored with, the same at every attempt.
TEST_F(PaymentLoyaltyTest, UnsentSettlementWaitsForALaterPush)
{
    struct Case
    {
        const char *name;
        bool offline;
        int failingStatus; // the loyalty calls' answer at first (0: not reached)
    };
    const QList<Case> cases{{"offline", true, 0}, {"server error", false, 503}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renew();
        online();
        if (c.offline)
            network.kinds = {};
        if (c.failingStatus)
            backend.onJson("POST", "/api/v1/loyalty/redeem", c.failingStatus, QJsonObject{});
        awardAnswer = answer(c.failingStatus ? c.failingStatus : 200, QJsonObject{});
        customerCart("cust-1", 30);

        press(&CartPanelActions::pay);

        EXPECT_EQ(toastText(), kCompleted);
        EXPECT_TRUE(logged("loyalty").isEmpty());
        const QString orderId = allOrders().last().id();
        const QList<LoyaltySettlementRow> waiting = settlementRows();
        ASSERT_EQ(waiting.size(), 2);
        EXPECT_EQ(waiting.at(0).id(), "redeem:" + orderId);
        EXPECT_EQ(waiting.at(1).id(), "award:" + orderId);
        for (const LoyaltySettlementRow &row : waiting) {
            EXPECT_EQ(row.status(), "pending");
            EXPECT_EQ(row.customerId(), "cust-1");
        }
        EXPECT_DOUBLE_EQ(waiting.at(0).points(), 30);
        EXPECT_NE(waiting.at(0).idempotencyKey(), waiting.at(1).idempotencyKey());
        // A server error ends the sending: the award is not tried after it.
        const QList<RecordedRequest> tried = loyaltyCalls();
        ASSERT_EQ(tried.size(), c.offline ? 0 : 1);
        for (qsizetype i = 0; i < tried.size(); ++i)
            EXPECT_EQ(tried.at(i).header("Idempotency-Key"), waiting.at(i).idempotencyKey());

        network.kinds = {QStringLiteral("wifi")};
        backend.onJson("POST", "/api/v1/loyalty/redeem", 200, QJsonObject{});
        backend.onJson("POST", awardPath(orderId), 200, QJsonObject{});
        backend.clearRequests();
        waitOrThrow(service->syncNow());
        settle([] { return detachedTasksRunning() == 0; });
        waitOrThrow(service->syncNow());
        settle([] { return detachedTasksRunning() == 0; });

        const QList<RecordedRequest> redeems = backend.requestsTo("/api/v1/loyalty/redeem");
        const QList<RecordedRequest> awards = backend.requestsTo(awardPath(orderId));
        ASSERT_EQ(redeems.size(), 1);
        ASSERT_EQ(awards.size(), 1);
        EXPECT_EQ(redeems.first().header("Idempotency-Key"), waiting.at(0).idempotencyKey());
        EXPECT_EQ(awards.first().header("Idempotency-Key"), waiting.at(1).idempotencyKey());
        for (const LoyaltySettlementRow &row : settlementRows())
            EXPECT_EQ(row.status(), "sent") << row.id().toStdString();
    }
}

// A redeem the server refuses when a later cycle finally sends it is
// reported like one refused at once.
TEST_F(PaymentLoyaltyTest, RedeemRefusedOnReplayIsReported)
{
    network.kinds = {};
    loyalty = flags(true, false, true);
    customerCart("cust-1", 30);
    press(&CartPanelActions::pay);
    const QString orderId = allOrders().last().id();
    ASSERT_EQ(settlementRows().size(), 1);

    network.kinds = {QStringLiteral("wifi")};
    backend.onJson("POST", "/api/v1/loyalty/redeem", 409, QJsonObject{{"message", "No"}});
    waitOrThrow(service->syncNow());
    settle([] { return detachedTasksRunning() == 0; });

    ASSERT_EQ(settlementRows().size(), 1);
    EXPECT_EQ(settlementRows().first().status(), "refused");
    EXPECT_TRUE(logged("loyalty").contains(
            QStringLiteral("error: Bal silinmədi: müştəri 30 bal endirimi aldı, lakin balans "
                           "serverdə azalmadı (sifariş %1)")
                    .arg(orderId.left(6))));
    EXPECT_EQ(backend.requestsTo("/api/v1/alerts/pos-event").size(), 1);
}

// The paid order's id can come from the server (orders it listed are stored
// under its ids): in the award's path it is one segment, or no award is sent.
TEST_F(PaymentLoyaltyTest, TheOrderIdIsOneSegmentOfTheAwardPathOrNothingIsSent)
{
    for (const PathIdCase &c : pathIdCases()) {
        SCOPED_TRACE(("id \"" + c.id + "\"").toStdString());
        renew();
        online();
        waitOrThrow(db->orders().insert(OrdersCompanion::insert(
                c.id, kTenant, QStringLiteral("DINE_IN"),
                {.status = QStringLiteral("PAID"), .customerId = QStringLiteral("cust-1")})));
        backend.clearRequests();
        settleFor("cust-1", 0, flags(true, true, true));
        EXPECT_EQ(pathsSentBesides(backend.requests(), {}),
                  pathFor(c, QStringLiteral("/api/v1/loyalty/award-for-order/")));
    }
}

// An order pushed before its payment: its paid status goes under the server's
// id and its payment names it in the body. The award waits until both are on
// the server, else the server refuses it as an unpaid order's.
TEST_F(PaymentLoyaltyTest, TheAwardWaitsForThePaymentOfAnOrderPushedBeforeIt)
{
    waitOrThrow(db->orders().insert(
            OrdersCompanion::insert(QStringLiteral("ord-local"), kTenant, QStringLiteral("DINE_IN"),
                                    {.serverId = QStringLiteral("srv-9"),
                                     .status = QStringLiteral("PAID"),
                                     .customerId = QStringLiteral("cust-1")})));
    queueRow(QStringLiteral("ord-local"), QStringLiteral("order"), std::nullopt, 0,
             QStringLiteral("processed"));
    queueRow(QStringLiteral("pay-1"), QStringLiteral("payment"), std::nullopt, 0,
             QStringLiteral("pending"),
             QStringLiteral("{\"orderId\":\"srv-9\",\"method\":\"CASH\",\"amount\":12.0}"));
    queueRow(QStringLiteral("srv-9"), QStringLiteral("order_status"), std::nullopt, 0,
             QStringLiteral("pending"), QStringLiteral("{\"status\":\"PAID\"}"));
    backend.onJson("POST", awardPath(QStringLiteral("ord-local")), 200, QJsonObject{});
    backend.clearRequests();

    const LoyaltySettled settled = settleFor("cust-1", 0, flags(true, true, false));

    EXPECT_EQ(settled.award, LoyaltySettled::Step::sent);
    QStringList paths;
    for (const RecordedRequest &request : backend.requests())
        paths << request.path;
    const qsizetype award = paths.indexOf(awardPath(QStringLiteral("ord-local")));
    ASSERT_GE(award, 0) << paths.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(pushedBatches().size(), 1) << "the payment and status went first";
    EXPECT_LT(paths.indexOf(QStringLiteral("/api/v1/sync/push")), award)
            << paths.join(QLatin1Char(' ')).toStdString();
}

// The payment that makes the order paid stores the calls the cart owes, in
// its own transaction; a part payment, a repeated payment and the settlement
// after it store nothing more.
TEST_F(PaymentLoyaltyTest, ThePaymentThatPaysTheOrderStoresItsSettlementOnce)
{
    struct Case
    {
        const char *name;
        PaidCartLoyalty loyalty;
        QStringList kinds; // the rows stored, in order
    };
    const QList<Case> cases{
            {"points spent and earned",
             {"cust-1", 30, flags(true, true, true)},
             {"redeem", "award"}},
            {"only earned", {"cust-1", 0, flags(true, true, true)}, {"award"}},
            {"spent, awarding off", {"cust-1", 30, flags(true, false, false)}, {"redeem"}},
            {"spent, loyalty off since", {"cust-1", 30, flags(false, true, true)}, {"redeem"}},
            {"nothing owed", {"cust-1", 0, flags(true, false, true)}, {}},
            {"no customer", {"", 30, flags(true, true, true)}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renew();
        network.kinds = {};
        customerCart("cust-1", 0);
        const OrderEntity placed = create(holder->state());
        const double total = placed.totalAmount();
        ASSERT_TRUE(waitOrThrow(
                orders->addPayment("pay-1", "CASH", placed.id(), std::nullopt, 10, c.loyalty)));
        EXPECT_TRUE(settlementRows().isEmpty()) << "a part payment owes nothing yet";
        for (int press = 0; press < 2; ++press)
            ASSERT_TRUE(waitOrThrow(orders->addPayment("pay-2", "CASH", placed.id(), std::nullopt,
                                                       total - 10, c.loyalty)));
        waitOrThrow(settlement->settle(c.loyalty));

        QStringList kinds;
        for (const LoyaltySettlementRow &row : settlementRows()) {
            kinds << row.kind();
            EXPECT_EQ(row.orderId(), placed.id());
            EXPECT_EQ(row.status(), "pending");
        }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_TRUE(loyaltyCalls().isEmpty());
    }
}

// A payment on an order that is paid already earns nothing, also when the
// payment that paid it stored no award (awarding was off then).
TEST_F(PaymentLoyaltyTest, APaymentOnAPaidOrderStoresNoAward)
{
    network.kinds = {};
    customerCart("cust-1", 0);
    const OrderEntity placed = create(holder->state());
    ASSERT_TRUE(waitOrThrow(
            orders->addPayment("pay-1", "CASH", placed.id(), std::nullopt, placed.totalAmount(),
                               PaidCartLoyalty{"cust-1", 0, flags(true, false, true)})));
    ASSERT_EQ(order(placed.id()).status(), "PAID");
    ASSERT_TRUE(
            waitOrThrow(orders->addPayment("pay-2", "CASH", placed.id(), std::nullopt, 5,
                                           PaidCartLoyalty{"cust-1", 0, flags(true, true, true)})));
    EXPECT_TRUE(settlementRows().isEmpty());
}
