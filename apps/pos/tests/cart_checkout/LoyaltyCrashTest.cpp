/*
 * Repeatedly kills a process that is selling and settling points, then checks what it left behind.
 * The first test starts the demo back end, seeds a store file and launches the second test as a
 * child, handing it the store and the server address through two environment variables. After each
 * kill the parent opens the same store, syncs, sends what is still pending and compares the
 * settlement rows and the server's balance with the paid orders. Store and server live through all
 * the rounds, so the counts are cumulative.
 */
#include "fixtures/CatalogSeed.h"
#include "fixtures/DemoSync.h"
#include "fixtures/KilledChild.h"
#include "fixtures/ProgramPrintPeers.h"

#include "BuildFlavour.h"

#include "core/loyalty/LoyaltySettlement.h"
#include "orders/Money.h"
#include "core/orders/OrderService.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

// A terminal killed at any moment while it takes payments from customers who
// spend and earn points: once it is opened again and has synced, the demo
// back end holds each paid order's points exactly once, spent and earned,
// and the terminal owes nothing more.
namespace {

const char *kLoyaltyCrashStore = "VELMORA_LOYALTY_CRASH_STORE";
const char *kLoyaltyCrashServer = "VELMORA_LOYALTY_CRASH_SERVER";
const int kLoyaltyCrashRuns = sanitizedBuild() ? 3 : 6;
const QString kCrashCustomer = QStringLiteral("cus_demo_kamran");
// Each sale: three bottles of water at 1 ₼, one point spent on it; at the
// seeded rate of a point per manat it earns three.
const double kCrashSaleTotal = 3;
const double kCrashPointsSpent = 1;

// Gives -1 when the customer is not among the listed rows or the answer has another shape, so a
// failed request cannot pass for a real balance: the expected one is never below 95.
double balanceOnServer(DemoBackendProcess &demo, const QString &token)
{
    const QJsonObject data = demo.request("GET", QStringLiteral("/customers?limit=200"), {}, token)
                                     .body.toObject()
                                     .value("data")
                                     .toObject();
    for (const QJsonValue &row : data.value("items").toArray())
        if (row.toObject().value("id").toString() == kCrashCustomer)
            return row.toObject().value("loyaltyPoints").toDouble();
    return -1;
}

TEST(LoyaltyCrash, KilledAfterPaymentsEveryPaidOrdersPointsReachTheServerOnce)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    useInMemorySecureStore();
    const QString token = demo.signIn(QStringLiteral("2222"));
    ASSERT_FALSE(token.isEmpty());
    const double start = balanceOnServer(demo, token);
    ASSERT_EQ(start, 95);
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("velmora.sqlite"));
    {
        // The block ends the parent's use of the store before the child opens the same file.
        AppDatabase db(store);
        CatalogSeed::loadInto(db);
    }
    int lastPaid = 0;
    for (int run = 0; run < kLoyaltyCrashRuns; ++run) {
        SCOPED_TRACE(run);
        const KilledChildRun child = runChildUntilKilled(
                QStringLiteral("LoyaltyCrashChild.*"),
                {{kLoyaltyCrashStore, store}, {kLoyaltyCrashServer, demo.baseUrl()}}, 20, 400);
        ASSERT_TRUE(child.started) << child.output.toStdString();

        // Opened again: a cycle pushes the orders, the settlements follow it.
        DemoSync terminal(demo.baseUrl(), token, store);
        terminal.network.kinds = {QStringLiteral("wifi")};
        // Built before the cycle runs, because it is this object that sends the stored calls once
        // the cycle has pushed their orders.
        LoyaltySettlement settlement(terminal.db, terminal.api, *terminal.service, terminal.network,
                                     terminal.diagnostics, terminal.events);
        waitOrThrow(terminal.service->syncNow());
        // The sending after a cycle runs in detached tasks; they must end before the leftovers are
        // sent and the rows read.
        DemoSync::settle([] { return detachedTasksRunning() == 0; }, 30000);
        waitOrThrow(settlement.sendPending());

        const OrdersTable &orders = terminal.db.orders();
        // An order whose child died between creating and paying it is not PAID and owes no points.
        const QList<OrderEntity> paid = waitOrThrow(
                orders.select(Query{.where = orders.col("status").eq("PAID")
                                            && orders.col("customer_id").eq(kCrashCustomer)}));
        QStringList faults;
        for (const OrderEntity &order : paid) {
            QStringList calls;
            for (const LoyaltySettlementRow &row :
                 waitOrThrow(terminal.db.loyaltySettlements().select(Query{
                         .where =
                                 terminal.db.loyaltySettlements().col("order_id").eq(order.id())})))
                calls << row.kind() + QLatin1Char(' ') + row.status();
            // Sorted, the comparison does not depend on row order; a missing, repeated, pending or
            // refused call makes the lists differ.
            calls.sort();
            if (calls != QStringList{"award sent", "redeem sent"})
                faults << order.id() + QStringLiteral(": ") + calls.join(QStringLiteral(", "));
        }
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
        // Counts from the first balance, since the store keeps the orders of earlier rounds: 4
        // paid orders give 95 + 4 * (3 - 1) = 103. An award counted twice would show as 3 too
        // many, a redeem counted twice as 1 too few.
        const double expected = start + double(paid.size()) * (kCrashSaleTotal - kCrashPointsSpent);
        EXPECT_TRUE(Money::equal(balanceOnServer(demo, token), expected))
                << balanceOnServer(demo, token) << " for " << paid.size() << " paid orders";
        // A kill must not lose a paid order; equal is allowed, as a round may die before its first
        // payment.
        EXPECT_GE(paid.size(), lastPaid);
        lastPaid = int(paid.size());
    }
    // Without a single paid order the checks above would hold trivially.
    EXPECT_GT(lastPaid, 0);
}

// The child: sells to the customer, who spends a point each time, and settles
// after each payment, until it is killed.
TEST(LoyaltyCrashChild, PaysAndSettlesUntilKilled)
{
    const QString store = qEnvironmentVariable(kLoyaltyCrashStore);
    const QString server = qEnvironmentVariable(kLoyaltyCrashServer);
    // In an ordinary run of the whole suite the variables are unset, and the endless loop below
    // must not start.
    if (store.isEmpty() || server.isEmpty())
        GTEST_SKIP() << "runs only as the child of LoyaltyCrash";
    useInMemorySecureStore();
    const QString token = [&] {
        ApiClient api(server, programSecureStorage());
        const QJsonValue answer = waitOrThrow(api.post(
                "/auth/login", QJsonObject{{"pin", "3333"}, {"tenantSlug", "velmora-demo"}}));
        return answer["data"]["tokens"]["accessToken"].toString();
    }();
    ASSERT_FALSE(token.isEmpty());
    DemoSync terminal(server, token, store);
    terminal.network.kinds = {QStringLiteral("wifi")};
    QuietTones tones;
    PrintingOrderService orders(terminal.db, *terminal.service, programApi(), tones,
                                programPrintPeers());
    LoyaltySettlement settlement(terminal.db, terminal.api, *terminal.service, terminal.network,
                                 terminal.diagnostics, terminal.events);
    // The flags must leave awarding on, as the parent expects an award row for each paid order.
    const PaidCartLoyalty loyalty{kCrashCustomer, kCrashPointsSpent, LoyaltyFlags{}};
    WritingAnnouncement writing;
    for (;;) {
        writing.beforeRound();
        CartItem water;
        water.product = CartProduct{.id = QStringLiteral("prd_water"),
                                    .tenantId = QStringLiteral("tnt_demo_0001"),
                                    .categoryId = QStringLiteral("cat_drinks"),
                                    .name = QStringLiteral("Su 0.5"),
                                    .price = 1};
        // At a price of 1 the quantity equals the total, so the payment below covers the order in
        // full.
        water.quantity = kCrashSaleTotal;
        CartState cart;
        cart.items = {water};
        cart.orderType = QStringLiteral("TAKEAWAY");
        cart.customerId = kCrashCustomer;
        const Result<OrderEntity> made =
                waitOrThrow(orders.createOrder(cart, "u", "tnt_demo_0001", "u", "U", 0));
        ASSERT_TRUE(made);
        // The payment that completes the order stores its redeem and award rows in the same
        // transaction, so a kill right after it leaves them pending for the parent to send.
        ASSERT_TRUE(waitOrThrow(orders.addPayment(newUuid(), "CASH", made.value().id(), {},
                                                  kCrashSaleTotal, loyalty)));
        // A kill can fall after the server has counted a call but before its row is marked sent.
        // The parent then sends it again with the key stored in the row, and the server counts it
        // once.
        waitOrThrow(settlement.settle(loyalty));
    }
}

} // namespace
