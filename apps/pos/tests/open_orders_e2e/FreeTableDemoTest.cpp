// Freeing a table against the demo back end: a cashier closes the bill as one
// cash payment, a waiter is refused, and an unreachable server frees nothing.
#include "fixtures/DemoOrdersTest.h"

#include "core/orders/OpenOrderActions.h"
#include "fixtures/ProgramServices.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Gives the tests an order that exists both in the terminal's store and on the demo server, and a
// way to read each side. The tests compare both after freeing, because the outcome's counts alone
// do not show what was stored.
class FreeTableDemo : public DemoOrdersTest
{
protected:
    OrderEntity pushedOrder(const QString &tableId)
    {
        CartItem tea;
        tea.product = CartProduct{.id = QStringLiteral("prd_tea"),
                                  .tenantId = QStringLiteral("tnt_demo_0001"),
                                  .categoryId = QStringLiteral("cat_drinks"),
                                  .name = QStringLiteral("Çay"),
                                  .price = 1.5};
        tea.quantity = 2;
        CartState cart;
        cart.items = {tea};
        cart.tableId = tableId;
        const Result<OrderEntity> created =
                waitOrThrow(m_orders->createOrder(cart, "usr", "tnt_demo_0001", "usr", "Orxan", 0));
        EXPECT_TRUE(created);
        // Creating the order must leave exactly one entry to push; any other number means the
        // queue held something else or the push failed.
        EXPECT_EQ(waitOrThrow(m_terminal->service->pushPending()), 1);
        // Read again from the store, because the result of createOrder dates from before the push
        // and the server id arrives with the push.
        return *waitOrThrow(m_orders->getOrderById(created.value().id())).value();
    }
    // Asks the server directly with the fixture's own token, so the reading does not depend on who
    // the terminal is signed in as.
    QJsonObject serverOrder(const QString &id)
    {
        return demo.request("GET", QStringLiteral("/orders/") + id, {}, token)
                .body.toObject()
                .value("data")
                .toObject();
    }
    // Replaces the access token in the program's secure storage, so the terminal's later requests
    // are made as the owner of this PIN.
    void signInAs(const QString &pin)
    {
        QCoro::waitFor(
                programSecureStorage().write(SecureStoreKeys::kAccessToken, demo.signIn(pin)));
    }
};

TEST_F(FreeTableDemo, AWaiterIsRefusedAndACashierClosesTheBillAsOneCashPayment)
{
    const OrderEntity order = pushedOrder(QStringLiteral("tbl_salon_1"));
    ASSERT_TRUE(order.serverId().has_value());
    const QString serverId = *order.serverId();

    // The fixture's terminal is signed in as the waiter.
    FreeTableOutcome outcome = waitOrThrow(
            freeTableOrders(m_terminal->db, m_terminal->api, *m_terminal->service, {order.id()}));
    EXPECT_EQ(outcome.freed, 0);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(serverOrder(serverId).value("status").toString(), QStringLiteral("OPEN"));

    // The same order is tried again, which also shows that the refusal left it in a state a
    // cashier can still close.
    signInAs(QStringLiteral("3333"));
    outcome = waitOrThrow(
            freeTableOrders(m_terminal->db, m_terminal->api, *m_terminal->service, {order.id()}));
    EXPECT_EQ(outcome.freed, 1);
    EXPECT_EQ(outcome.failed, 0);
    const QJsonObject stored = serverOrder(serverId);
    EXPECT_EQ(stored.value("status").toString(), QStringLiteral("PAID"));
    const QJsonArray payments = stored.value("payments").toArray();
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments.first().toObject().value("method").toString(), QStringLiteral("CASH"));
    // Compared with the server's own total instead of a fixed sum, so the test holds whatever the
    // server adds to two teas at 1.5.
    EXPECT_DOUBLE_EQ(payments.first().toObject().value("amount").toDouble(),
                     stored.value("totalAmount").toDouble());
    EXPECT_EQ(payments.first().toObject().value("paidByName").toString(),
              QStringLiteral("Leyla Cashier"));
    // The pull brought the result: the order is no longer open here.
    EXPECT_EQ(waitOrThrow(m_orders->getOrderById(order.id())).value()->status(),
              QStringLiteral("PAID"));
}

// Signs in as the cashier first, so that the failure can come only from the connection and not
// from the role.
TEST_F(FreeTableDemo, AServerThatDoesNotAnswerFreesNothing)
{
    const OrderEntity order = pushedOrder(QStringLiteral("tbl_salon_2"));
    signInAs(QStringLiteral("3333"));
    // Only this client points at an address without a back end. The order was pushed through the
    // terminal's own client, and serverOrder still reaches the demo server to prove that nothing
    // changed there.
    ApiClient unreachable(QStringLiteral("http://127.0.0.1:9/api/v1"), programSecureStorage());
    const FreeTableOutcome outcome = waitOrThrow(
            freeTableOrders(m_terminal->db, unreachable, *m_terminal->service, {order.id()}));
    EXPECT_EQ(outcome.freed, 0);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(serverOrder(*order.serverId()).value("status").toString(), QStringLiteral("OPEN"));
    EXPECT_EQ(waitOrThrow(m_orders->getOrderById(order.id())).value()->status(),
              QStringLiteral("OPEN"));
}

} // namespace
