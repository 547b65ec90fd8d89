/*
 * Pushes order changes from a terminal to a running demo server and reads the orders back over
 * HTTP. One order is pushed before it is changed and the other only afterwards, so both ways of
 * naming an order in the queue are covered. Both go through the same changes, then one is paid and
 * the other voided. The server's copies and the terminal's own tables are checked at the end.
 */
#include "fixtures/DemoOrdersTest.h"

#include "core/orders/OrderService.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

// Status, table, type and note changes made on the terminal reach the server's
// copy of the order, whether the order was known to the server by then or not.
namespace {

using OrderStatusSync = DemoOrdersTest;

// A cart with a single tea line, enough to create an order at the given table.
CartState teaAt(const QString &tableId)
{
    CartItem tea;
    tea.product = CartProduct{.id = QStringLiteral("prd_tea"),
                              .tenantId = QStringLiteral("tnt_demo_0001"),
                              .categoryId = QStringLiteral("cat_drinks"),
                              .name = QStringLiteral("Çay"),
                              .price = 1.5};
    CartState cart;
    cart.items = {tea};
    cart.tableId = tableId;
    return cart;
}

TEST_F(OrderStatusSync, ChangesPushedToTheServerShowOnItsOrder)
{
    DemoSync &terminal = *m_terminal;
    SyncService &sync = *terminal.service;
    OrderService &orders = *m_orders;

    const auto create = [&](const QString &tableId) {
        // EXPECT is used here because ASSERT returns without a value, which a lambda returning an
        // id cannot do. A failed create gives an empty id.
        const Result<OrderEntity> created = waitOrThrow(
                orders.createOrder(teaAt(tableId), "usr", "tnt_demo_0001", "usr", "Orxan", 0));
        EXPECT_TRUE(created);
        return created ? created.value().id() : QString();
    };
    // Known to the server before it changes: its status entries name the server id.
    const QString pushedFirst = create(QStringLiteral("tbl_salon_1"));
    // This push has to come before the second order is created, otherwise both orders would go out
    // together and neither would be changed after the server knew it.
    ASSERT_EQ(waitOrThrow(sync.pushPending()), 1);
    // Changed before the server ever saw it: every entry names the local id.
    const QString neverPushed = create(QStringLiteral("tbl_salon_10"));

    for (const QString &id : {pushedFirst, neverPushed}) {
        ASSERT_TRUE(waitOrThrow(orders.updateStatus(id, OrderStatus::preparing)));
        // The blanks around the text are deliberate input: the server is expected to show the note
        // without them.
        ASSERT_TRUE(waitOrThrow(orders.appendOrderNote(id, QStringLiteral(" Ad günü "))));
        ASSERT_TRUE(waitOrThrow(orders.transferOrderToTable(id, QStringLiteral("tbl_terrace_2"))));
        ASSERT_TRUE(waitOrThrow(orders.updateStatus(id, OrderStatus::served)));
    }
    ASSERT_TRUE(waitOrThrow(orders.updateStatus(pushedFirst, OrderStatus::paid)));
    ASSERT_TRUE(waitOrThrow(orders.voidOrder("usr", neverPushed, QStringLiteral("Səhv sifariş"))));
    // Four changes for each of the two orders make 8, the payment and the void make 10, and the
    // create of the second order, still waiting, makes 11.
    ASSERT_EQ(waitOrThrow(sync.pushPending()), 11);
    ASSERT_EQ(waitOrThrow(sync.pushPending()), 0) << "every entry was accepted";

    // The server id is written to the local row by the push, so the order has to be read again to
    // get it.
    const std::optional<OrderEntity> stored = waitOrThrow(orders.getOrderById(pushedFirst)).value();
    ASSERT_TRUE(stored && stored->serverId());
    struct Case
    {
        // The id put in the request: the server's own for the first order, the terminal's for the
        // second, so the server must find an order by either.
        QString askedBy;
        QString status;
        QString voidReason;
    };
    const QList<Case> cases = {
            {*stored->serverId(), QStringLiteral("PAID"), QString()},
            {neverPushed, QStringLiteral("VOID"), QStringLiteral("Səhv sifariş")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        const DemoBackendProcess::Reply reply =
                demo.request("GET", QStringLiteral("/orders/") + c.askedBy, {}, token);
        ASSERT_EQ(reply.status, 200);
        const QJsonObject order = reply.body.toObject().value("data").toObject();
        EXPECT_EQ(order.value("status").toString(), c.status);
        // A missing or null field reads as an empty string, so the paid order passes without a
        // void reason.
        EXPECT_EQ(order.value("voidReason").toString(), c.voidReason);
        EXPECT_EQ(order.value("notes").toString(), QStringLiteral("Ad günü"));
        EXPECT_EQ(order.value("tableId").toString(), QStringLiteral("tbl_terrace_2"));
        EXPECT_EQ(order.value("table").toObject().value("number").toString(), QStringLiteral("T2"));
    }
    // Both tables the orders started at and the one they moved to are free again.
    for (const QString &table : {"tbl_salon_1", "tbl_salon_10", "tbl_terrace_2"})
        EXPECT_EQ(waitOrThrow(terminal.db.restaurantTables().getSingleOrNull(
                                      terminal.db.restaurantTables().col("id").eq(table)))
                          ->status(),
                  QStringLiteral("FREE"))
                << table.toStdString();
}

} // namespace
