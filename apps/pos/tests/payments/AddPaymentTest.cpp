// Recording a payment: the row, the paid amount, "PAID" with its table, and
// both sync entries in one transaction; a retry with the same payment id
// writes nothing again.
#include "PaymentsFixture.h"
#include "platform/i18n/keys/orders.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using AddPayment = PaymentsFixture;

// The cases share the test body, not data: each starts over with reset() and builds the order
// service again before its first order. The setting is one order of 30.00 on tbl_1, which the
// payments of the case either close or leave open.
TEST_F(AddPayment, TheOrderIsPaidOnceThePaymentsReachTheTotalLessOneCent)
{
    struct Case
    {
        const char *name;
        double paidByServer; // paidAmount the order came with, without rows here
        QList<double> payments;
        bool paid;
        double paidAmount;
        int statusEntries;
    };
    // The order closes from 29.99 on: 29.995 reaches that and is stored as it is, not rounded up
    // to 30, while 29.98 misses it by a cent. In the last case 10 + 20 closes the order although
    // only the 20 has a row here.
    const Case cases[] = {
            {"29.995 on 30.00", 0, {29.995}, true, 29.995, 1},
            {"29.98 on 30.00", 0, {29.98}, false, 29.98, 0},
            {"10 then 20", 0, {10, 20}, true, 30, 1},
            {"10 paid elsewhere, 20 here", 10, {20}, true, 30, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        remake(*api);
        const OrderEntity made = openOrder(30.0);
        // Written straight to the order, with no payment row or queue entry behind it. A service
        // that summed its local rows would arrive at 20 and leave the order open, so the paid
        // amount has to grow from the stored value.
        if (c.paidByServer > 0)
            setOrder(made.id(), OrdersCompanion{.paidAmount = c.paidByServer});
        for (qsizetype i = 0; i < c.payments.size(); ++i) {
            // Each payment needs an id of its own, pay-0, pay-1 and so on; with a repeated id the
            // second would count as a retry and add nothing.
            ASSERT_TRUE(pay(QStringLiteral("pay-%1").arg(i), made.id(), c.payments.at(i)));
            const bool last = i == c.payments.size() - 1;
            if (!last) { // a part payment leaves the order and its table as they were
                EXPECT_EQ(order(made.id()).status(), QStringLiteral("OPEN"));
                EXPECT_EQ(tableStatus(QStringLiteral("tbl_1")), QStringLiteral("OCCUPIED"));
            }
        }
        // Read again from the store, since `made` is still the copy from before the payments.
        const OrderEntity after = order(made.id());
        EXPECT_DOUBLE_EQ(after.paidAmount(), c.paidAmount);
        EXPECT_EQ(after.status(), c.paid ? QStringLiteral("PAID") : QStringLiteral("OPEN"));
        EXPECT_EQ(after.paidAt().has_value(), c.paid);
        EXPECT_EQ(tableStatus(QStringLiteral("tbl_1")),
                  c.paid ? QStringLiteral("FREE") : QStringLiteral("OCCUPIED"));
        EXPECT_EQ(paymentsOf(made.id()).size(), c.payments.size());
        // One entry for each payment, but a status entry only from the payment that closes the
        // order: "10 then 20" queues two payments and one status.
        EXPECT_EQ(queued(SyncEntity::payment).size(), c.payments.size());
        EXPECT_EQ(queued(SyncEntity::orderStatus).size(), c.statusEntries);
        EXPECT_FALSE(after.isSynced());
    }
}

TEST_F(AddPayment, EntriesNameTheServerIdOnceTheOrderHasOne)
{
    const OrderEntity made = openOrder(30.0);
    // Set before the payment, because the entries are written with whichever id the order has at
    // that moment.
    setOrder(made.id(), OrdersCompanion{.serverId = QStringLiteral("ord_srv_7")});

    ASSERT_TRUE(pay(QStringLiteral("pay-1"), made.id(), 30.0, QStringLiteral("PASHABANK"),
                    QStringLiteral("tx-42")));

    const QList<SyncQueueEntity> payment = queued(SyncEntity::payment);
    ASSERT_EQ(payment.size(), 1);
    // The two entries are keyed differently: the payment by its own id, the status by the order's
    // server id.
    EXPECT_EQ(payment.first().clientId(), QStringLiteral("pay-1"));
    // Compared as text, so the order of the keys, the 30.0 and the explicit null for the notes all
    // count.
    EXPECT_EQ(payment.first().payload(),
              QStringLiteral(R"({"orderId":"ord_srv_7","method":"PASHABANK","amount":30.0,)"
                             R"("reference":"tx-42","notes":null})"));
    const QList<SyncQueueEntity> status = queued(SyncEntity::orderStatus);
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.first().clientId(), QStringLiteral("ord_srv_7"));
    EXPECT_EQ(status.first().payload(), QStringLiteral(R"({"status":"PAID"})"));

    const PaymentEntity row = paymentsOf(made.id()).first();
    EXPECT_EQ(row.id(), QStringLiteral("pay-1"));
    EXPECT_EQ(row.clientPaymentId(), QStringLiteral("pay-1"));
    EXPECT_EQ(row.orderId(), made.id()); // the local id, whatever the server calls it
    EXPECT_EQ(row.reference(), QStringLiteral("tx-42"));
    EXPECT_EQ(row.currency(), QStringLiteral("AZN"));
}

TEST_F(AddPayment, ARetryWithTheSamePaymentIdWritesNothingAgain)
{
    const OrderEntity made = openOrder(30.0);
    ASSERT_TRUE(pay(QStringLiteral("pay-1"), made.id(), 10.0));
    // Counts the whole queue, so an extra entry of either kind would show below.
    const int entries = int(rows().size());

    ASSERT_TRUE(pay(QStringLiteral("pay-1"), made.id(), 10.0));
    // Taken as a new payment, this 20 would bring the order to 30 and close it. The 10.0 and
    // "OPEN" expected below therefore show that the id alone decides, not the amount.
    ASSERT_TRUE(pay(QStringLiteral("pay-1"), made.id(), 20.0)); // whatever the retry says

    EXPECT_EQ(paymentsOf(made.id()).size(), 1);
    EXPECT_DOUBLE_EQ(order(made.id()).paidAmount(), 10.0);
    EXPECT_EQ(order(made.id()).status(), QStringLiteral("OPEN"));
    EXPECT_EQ(rows().size(), entries);
}

TEST_F(AddPayment, APaidOrderFreesItsTableOnlyWhenNoOtherOpenOrderIsThere)
{
    const OrderEntity first = openOrder(30.0);
    const OrderEntity second = openOrder(30.0); // the same table

    ASSERT_TRUE(pay(QStringLiteral("pay-1"), first.id(), 30.0));
    EXPECT_EQ(order(first.id()).status(), QStringLiteral("PAID"));
    // The first order is settled, but the second still holds the table.
    EXPECT_EQ(tableStatus(QStringLiteral("tbl_1")), QStringLiteral("OCCUPIED"));

    ASSERT_TRUE(pay(QStringLiteral("pay-2"), second.id(), 30.0));
    EXPECT_EQ(tableStatus(QStringLiteral("tbl_1")), QStringLiteral("FREE"));
}

TEST_F(AddPayment, APaymentOnAnOrderThatIsNotStoredLeavesNothingBehind)
{
    // The counts before and after show that the failure came before anything was queued, or that
    // what was written was rolled back with it.
    const int entries = int(rows().size());
    const Result<> result = pay(QStringLiteral("pay-1"), QStringLiteral("no-such-order"), 10.0);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.failure().message, t(tr::ordersOrderNotFound));
    EXPECT_EQ(count("payments"), 0);
    EXPECT_EQ(rows().size(), entries);
}

} // namespace
