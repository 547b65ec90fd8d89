#include "fixtures/DemoOrdersTest.h"

#include "core/orders/OrderService.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

// The server takes a sale's stock by recipe; the terminal only pushes. A push
// the server applied but whose answer never came is pushed again by the next
// cycle, and the stock is still taken once.
namespace {

using RecipeSaleOnce = DemoOrdersTest;

CartState twoTeas()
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
    return cart;
}

double sugarOnServer(DemoBackendProcess &demo, const QString &token)
{
    const DemoBackendProcess::Reply reply = demo.request("GET", "/inventory/stock", {}, token);
    for (const QJsonValue &item : reply.body.toObject().value("data").toArray())
        if (item.toObject().value("id").toString() == QStringLiteral("stk_sugar"))
            return item.toObject().value("stockQuantity").toDouble();
    return -1;
}

TEST_F(RecipeSaleOnce, APushWhoseAnswerWasLostTakesTheStockOnce)
{
    const QString manager = demo.signIn(QStringLiteral("2222"));
    const QJsonObject recipe{
            {"productId", "prd_tea"},
            {"yieldQuantity", 1.0},
            {"ingredients",
             QJsonArray{QJsonObject{{"productId", "stk_sugar"}, {"quantity", 0.018}}}}};
    ASSERT_EQ(demo.request("POST", "/inventory/recipes", recipe, manager).status, 201);
    const double before = sugarOnServer(demo, manager);

    SyncService &sync = *m_terminal->service;
    const Result<OrderEntity> created = waitOrThrow(
            m_orders->createOrder(twoTeas(), "usr", "tnt_demo_0001", "usr", "Orxan", 0));
    ASSERT_TRUE(created);
    ASSERT_TRUE(waitOrThrow(m_orders->updateStatus(created.value().id(), OrderStatus::paid)));

    ASSERT_EQ(demo.request("POST", "/control/sync/drop-next-answer").status, 200);
    // The client may repeat the lost request at once or fail this push and
    // leave the entries for the next: either way they reach the server twice.
    try {
        waitOrThrow(sync.pushPending());
    } catch (const std::exception &) {
    }
    for (int cycle = 0; cycle < 3 && waitOrThrow(sync.pushPending()) > 0; ++cycle) { }
    ASSERT_EQ(waitOrThrow(sync.pushPending()), 0) << "every entry was accepted";
    int orderCreates = 0;
    for (const QJsonValue &item : demo.received())
        if (item.toObject().value("entityType").toString() == QStringLiteral("order")
            && item.toObject().value("operation").toString() == QStringLiteral("create"))
            ++orderCreates;
    EXPECT_EQ(orderCreates, 2) << "the push whose answer was lost was sent again";
    EXPECT_EQ(qRound((before - sugarOnServer(demo, manager)) * 1000), 36);

    const DemoBackendProcess::Reply sales =
            demo.request("GET", "/inventory/stock/movements?type=SALE", {}, manager);
    const QJsonArray movements = sales.body.toObject().value("data").toArray();
    ASSERT_EQ(movements.size(), 1);
    const std::optional<OrderEntity> stored =
            waitOrThrow(m_orders->getOrderById(created.value().id())).value();
    ASSERT_TRUE(stored && stored->serverId());
    EXPECT_EQ(movements.at(0).toObject().value("referenceId").toString(), *stored->serverId());
    EXPECT_EQ(movements.at(0).toObject().value("quantity").toDouble(), 0.036);
}

} // namespace
