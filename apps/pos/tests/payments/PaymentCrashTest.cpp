/*
 * Kills a process that is busy taking payments and checks what it left in its SQLite store. The
 * parent test seeds the store once, then for each run starts the child on it, waits for the kill,
 * reopens the store and compares payments, queue entries, orders and tables with one another. It
 * then records the newest payment again and compares once more. The store is kept from run to run,
 * so each child continues on what the kills before it left. The child learns the store's path from
 * an environment variable and does nothing without it.
 */
#include "fixtures/CatalogSeed.h"
#include "fixtures/ProgramPrintPeers.h"
#include "fixtures/DemoSync.h"
#include "fixtures/KilledChild.h"

#include "BuildFlavour.h"

#include "orders/Money.h"
#include "core/orders/OrderService.h"
#include "fixtures/ProgramServices.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

// A terminal killed at any moment while it takes payments leaves each payment
// whole or not at all: its row, the order's paid amount, status and table and
// both entries; and the same payment recorded again after the restart adds
// nothing.
namespace {

// Set by the parent for its child and read by the child; both sides must use this one name.
const char *kStoreVariable = "VELMORA_PAYMENT_CRASH_CHILD_STORE";

// Sanitizers slow the program down, so such a build makes do with three kills.
const int kRuns = sanitizedBuild() ? 3 : 8;

// Text that is not a JSON object gives an empty one, whose status is empty and so never counts as
// "PAID".
QJsonObject payloadOf(const SyncQueueEntity &entry)
{
    return QJsonDocument::fromJson(entry.payload().toUtf8()).object();
}

// Returns a line for each broken rule, empty when the store is consistent, and gives the number of
// payments through `paymentCount`. It reads table after table, so nothing may write to the store
// meanwhile.
QStringList checkStore(AppDatabase &db, int *paymentCount)
{
    QStringList faults;
    QHash<QString, int> paymentEntries; // payment id -> entries
    QHash<QString, int> paidEntries;    // order id -> "PAID" entries
    for (const SyncQueueEntity &entry : waitOrThrow(db.syncQueue().select())) {
        if (entry.entityType() == QLatin1String("payment"))
            ++paymentEntries[entry.clientId()];
        // Counted under the entry's client id and looked up below by the local order id. The two
        // agree only while an order has no server id, which holds for the orders of the offline
        // child.
        if (entry.entityType() == QLatin1String("order_status")
            && payloadOf(entry).value("status").toString() == QLatin1String("PAID"))
            ++paidEntries[entry.clientId()];
    }
    QHash<QString, double> paidByOrder;
    const QList<PaymentEntity> payments = waitOrThrow(db.payments().select());
    *paymentCount = int(payments.size());
    for (const PaymentEntity &payment : payments) {
        paidByOrder[payment.orderId()] += payment.amount();
        // take() gives 0 for a missing entry, so none and two are both faults. It also removes the
        // id, and what remains afterwards are entries without a payment.
        if (paymentEntries.take(payment.id()) != 1)
            faults << "not one entry for payment " + payment.id();
    }
    for (const QString &orphan : paymentEntries.keys())
        faults << "a payment entry without its payment: " + orphan;

    QHash<QString, bool> openAt; // table id -> an open order is there
    for (const OrderEntity &order : waitOrThrow(db.orders().select())) {
        const double paid = paidByOrder.value(order.id());
        // The payments are doubles added up in parts, so they are compared through Money and not
        // with ==.
        if (!Money::equal(order.paidAmount(), paid))
            faults << QStringLiteral("%1 paid %2 but its payments come to %3")
                              .arg(order.id())
                              .arg(order.paidAmount())
                              .arg(paid);
        // The same cent of tolerance as in recording a payment: an order of 2.50 is settled from
        // 2.49, so 1.00 leaves it open and a further 1.50 closes it.
        const bool settled = Money::covers(paid, order.totalAmount() - 0.01);
        const bool isPaid = order.status() == QLatin1String("PAID");
        if (isPaid != settled || isPaid != order.paidAt().has_value())
            faults << "status, paid time and payments disagree for " + order.id();
        // An open order must have no such entry, which catches one written ahead of its status.
        if (paidEntries.value(order.id()) != (isPaid ? 1 : 0))
            faults << "not one status entry for " + order.id();
        // One unpaid order is enough to keep the table occupied, in whatever order the rows come.
        if (order.tableId())
            openAt[*order.tableId()] = openAt.value(*order.tableId()) || !isPaid;
    }
    for (auto it = openAt.cbegin(); it != openAt.cend(); ++it) {
        const auto table = waitOrThrow(db.restaurantTables().getSingleOrNull(
                db.restaurantTables().col("id").eq(it.key())));
        const QString wanted = it.value() ? QStringLiteral("OCCUPIED") : QStringLiteral("FREE");
        // A table that is not in the store counts as a fault too.
        if (!table || table->status() != wanted)
            faults << "table " + it.key() + " is not " + wanted;
    }
    return faults;
}

TEST(PaymentCrash, KilledWhileTakingPaymentsItLeavesNoHalfRecordedPayment)
{
    QTemporaryDir dir;
    const QString store = dir.filePath("velmora.sqlite");
    {
        // The inner block closes this connection before the first child opens the store.
        AppDatabase db(store);
        CatalogSeed::loadInto(db);
    }
    int lastPayments = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        const KilledChildRun child = runChildUntilKilled(QStringLiteral("PaymentCrashChild.*"),
                                                         {{kStoreVariable, store}}, 20, 400);
        ASSERT_TRUE(child.started) << child.output.toStdString();

        DemoSync terminal(QStringLiteral("http://127.0.0.1:9/api/v1"), QStringLiteral("token"),
                          store);
        // Offline, so that no push takes the entries that checkStore() counts.
        terminal.network.kinds = {"none"};
        int payments = 0;
        const QStringList faults = checkStore(terminal.db, &payments);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
        // Payments of earlier runs must survive later kills, so the number may stay the same but
        // not fall.
        EXPECT_GE(payments, lastPayments);
        lastPayments = payments;

        // The dialog's retry after the restart: the last payment again.
        const QList<PaymentEntity> rows = waitOrThrow(terminal.db.payments().select(
                Query{.orderBy = {terminal.db.payments().col("created_at").desc()}, .limit = 1}));
        // The child can be killed before its first payment, and then there is nothing to repeat.
        if (rows.isEmpty())
            continue;
        QuietTones tones;
        PrintingOrderService orders(terminal.db, *terminal.service, programApi(), tones,
                                    programPrintPeers());
        const PaymentEntity last = rows.first();
        ASSERT_TRUE(waitOrThrow(
                orders.addPayment(last.id(), last.method(), last.orderId(), {}, last.amount())));
        // A retry taken as new would raise the count or break one of the sums, so both are checked
        // again.
        int again = 0;
        EXPECT_TRUE(checkStore(terminal.db, &again).isEmpty());
        EXPECT_EQ(again, payments);
    }
    // Without this the test would pass even if every child died before it recorded a payment.
    EXPECT_GT(lastPayments, 0);
}

// The child: takes payments in two parts, each pressed twice, offline until it is killed.
TEST(PaymentCrashChild, TakesPaymentsUntilKilled)
{
    const QString store = qEnvironmentVariable(kStoreVariable);
    // In an ordinary test run the variable is not set, and the endless loop below would never
    // return.
    if (store.isEmpty())
        GTEST_SKIP() << "runs only as the child of PaymentCrash";
    DemoSync terminal(QStringLiteral("http://127.0.0.1:9/api/v1"), QStringLiteral("token"), store);
    terminal.network.kinds = {"none"};
    QuietTones tones;
    PrintingOrderService orders(terminal.db, *terminal.service, programApi(), tones,
                                programPrintPeers());
    const QStringList tables{"tbl_salon_1", "tbl_salon_2"};
    int n = 0;
    WritingAnnouncement writing;
    // Left only by the kill or by a failed assertion.
    for (;;) {
        writing.beforeRound();
        CartItem item;
        item.product = CartProduct{.id = "prd_tea",
                                   .tenantId = "tnt_demo_0001",
                                   .categoryId = QStringLiteral("cat_drinks"),
                                   .name = "Çay",
                                   .price = 2.5};
        CartState cart;
        cart.items << item;
        // Alternates between the two tables. An order cut off by the kill stays open and keeps its
        // table occupied through the later runs, even when newer orders there are paid.
        cart.tableId = tables.at(n++ % tables.size());
        const Result<OrderEntity> made =
                waitOrThrow(orders.createOrder(cart, "u", "tnt_demo_0001", "u", "U", 0));
        ASSERT_TRUE(made);
        // The first part leaves the order open and the second completes the 2.50, so a kill can
        // strike either kind of payment.
        for (const double part : {1.0, 1.5}) {
            // Made once for each part and shared by both presses, which is what makes the second a
            // retry.
            const QString id = newUuid();
            for (int press = 0; press < 2; ++press)
                ASSERT_TRUE(
                        waitOrThrow(orders.addPayment(id, "CASH", made.value().id(), {}, part)));
        }
    }
}

} // namespace
