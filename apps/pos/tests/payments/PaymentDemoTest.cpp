// A payment and its tips pushed twice reach the demo back end once, and a
// refund goes through only for a manager and a payment the server knows.
#include "fixtures/DemoOrdersTest.h"
#include "fixtures/ProgramServices.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Adds the order service to the demo terminal, on the terminal's own store, sync service and API
// client, so that its refunds reach the running demo back end.
class PaymentDemo : public DemoOrdersTest
{
protected:
    void SetUp() override
    {
        // Has to come first: the service below is built from the m_terminal of the base class.
        DemoOrdersTest::SetUp();
        m_orders = std::make_unique<PrintingOrderService>(m_terminal->db, *m_terminal->service,
                                                          m_terminal->api, m_tones,
                                                          programPrintPeers());
    }

    // Asks the back end itself, so a check on the result does not depend on what the terminal has
    // stored.
    QJsonObject serverOrder(const QString &id)
    {
        const DemoBackendProcess::Reply reply =
                demo.request("GET", QStringLiteral("/orders/") + id, {}, token);
        EXPECT_EQ(reply.status, 200);
        return reply.body.toObject().value("data").toObject();
    }
    // Sets accepted entries back to pending under the same client ids, so the next push sends the
    // server ids it has already seen.
    void sendAgain(const QStringList &clientIds)
    {
        for (const QString &id : clientIds)
            waitOrThrow(m_terminal->db.syncQueue().update(
                    SyncQueueCompanion{.status = QStringLiteral("pending")},
                    m_terminal->db.syncQueue().col("client_id").eq(id)));
    }
};

// Follows one order of 3.00 through sale, repeated payment, three refund attempts and the final
// note. The steps build on each other: the counts expected from pushPending() hold only if each
// push before has emptied the queue.
TEST_F(PaymentDemo, APaymentAndItsTipsPushedTwiceAreAppliedOnceAndOnlyAKnownPaymentIsRefunded)
{
    SyncService &sync = *m_terminal->service;
    OrderService &orders = *m_orders;
    CartItem tea;
    tea.product = CartProduct{.id = QStringLiteral("prd_tea"),
                              .tenantId = QStringLiteral("tnt_demo_0001"),
                              .categoryId = QStringLiteral("cat_drinks"),
                              .name = QStringLiteral("Çay"),
                              .price = 1.5};
    tea.quantity = 2;
    CartState cart;
    cart.items = {tea};
    cart.tableId = QStringLiteral("tbl_salon_1");
    const Result<OrderEntity> created =
            waitOrThrow(orders.createOrder(cart, "usr", "tnt_demo_0001", "usr", "Orxan", 0));
    ASSERT_TRUE(created);
    const OrderEntity order = created.value();
    // The order goes out alone first, so the next push counts only what the payment and the tips
    // add.
    ASSERT_EQ(waitOrThrow(sync.pushPending()), 1);

    const QString paymentId = newUuid();
    // Derived from the order, so the tips of one order keep one id, whereas the payment's random
    // id has to be held for the retry.
    const QString tipId = tipClientId(order.id());
    const QList<TipSplit> tips = {{"usr_demo_waiter", 0.5, "CASH"},
                                  {"usr_demo_cashier", 0.5, "CASH"}};
    for (int press = 0; press < 2; ++press) { // the dialog's retry after a lost answer
        ASSERT_TRUE(waitOrThrow(orders.addPayment(paymentId, "CASH", order.id(), {}, 3.0)));
        ASSERT_TRUE(waitOrThrow(orders.queueTips(tipId, order, tips)));
    }
    // Four calls leave three entries: the first press queues the payment, "PAID" and the tips, the
    // second nothing.
    ASSERT_EQ(waitOrThrow(sync.pushPending()), 3) << "payment, status and tips";
    sendAgain({paymentId, tipId}); // the answer was lost: both go out again
    ASSERT_EQ(waitOrThrow(sync.pushPending()), 2);
    ASSERT_EQ(waitOrThrow(sync.pushPending()), 0) << "every entry was accepted";

    // `order` was copied before the push and has no server id yet, so it is read from the store
    // again.
    const QString serverId = *waitOrThrow(orders.getOrderById(order.id())).value()->serverId();
    QJsonObject stored = serverOrder(serverId);
    EXPECT_EQ(stored.value("status").toString(), QStringLiteral("PAID"));
    EXPECT_DOUBLE_EQ(stored.value("paidAmount").toDouble(), 3.0);
    // Sent twice, held once: the server recognises the payment by its clientPaymentId.
    ASSERT_EQ(stored.value("payments").toArray().size(), 1);
    EXPECT_EQ(stored.value("payments").toArray().first().toObject().value("clientPaymentId"),
              paymentId);
    EXPECT_EQ(stored.value("tips").toArray().size(), 1);
    // 0.5 for each of the two, counted once; applied twice, the tips would come to 2.0.
    EXPECT_DOUBLE_EQ(stored.value("tipAmount").toDouble(), 1.0);

    // Refunds are the managers': the waiter's is refused and changes nothing.
    const Result<OrderEntity> byWaiter = waitOrThrow(
            orders.refundOrderPayments(order.id(), {paymentId}, QStringLiteral("Səhv")));
    // Both sides are checked after the refusal: the server still has the 3.0 as paid, and the
    // terminal still has the order as "PAID".
    ASSERT_FALSE(byWaiter);
    EXPECT_EQ(serverOrder(serverId).value("paidAmount").toDouble(), 3.0);
    EXPECT_EQ(waitOrThrow(orders.getOrderById(order.id())).value()->status(),
              QStringLiteral("PAID"));
    // The terminal is signed in again as a manager.
    QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken,
                                                demo.signIn(QStringLiteral("2222"))));

    // A payment the server does not know: nothing changes here.
    const Result<OrderEntity> unknown = waitOrThrow(orders.refundOrderPayments(
            order.id(), {QStringLiteral("pay-unknown")}, QStringLiteral("Səhv")));
    ASSERT_FALSE(unknown);
    // The kind tells a refusal by the server from other failures, such as a lost connection.
    EXPECT_EQ(unknown.failure().kind, FailureKind::refused);
    EXPECT_EQ(waitOrThrow(orders.getOrderById(order.id())).value()->status(),
              QStringLiteral("PAID"));

    const Result<OrderEntity> refunded = waitOrThrow(
            orders.refundOrderPayments(order.id(), {paymentId}, QStringLiteral("Səhv")));
    ASSERT_TRUE(refunded) << refunded.failure().message.toStdString();
    // The order goes back to "SERVED", not to the "OPEN" of an order that was never paid.
    EXPECT_EQ(refunded.value().status(), QStringLiteral("SERVED"));
    // The server reopened the order with the refund; only the note is left to send.
    stored = serverOrder(serverId);
    // Read before the next push, so the refund must have reached the server directly and not
    // through the queue.
    EXPECT_EQ(stored.value("status").toString(), QStringLiteral("SERVED"));
    EXPECT_DOUBLE_EQ(stored.value("paidAmount").toDouble(), 0.0);
    ASSERT_EQ(waitOrThrow(sync.pushPending()), 1) << "the note";
    // Fetched once more, because the reason for the refund gets there only with the push above.
    stored = serverOrder(serverId);
    EXPECT_TRUE(stored.value("notes").toString().contains(QStringLiteral("Səhv")));
}

} // namespace
