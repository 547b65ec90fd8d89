/*
 * Follows one order from the cart through two station printers to the demo back end. The fixture
 * supplies a signed-in terminal that is offline and an order service on its store. The test
 * creates the order, sends its stored lines to the kitchen, and reads the raw bytes each fake
 * printer received. Only then does it push the queue and ask the server for the order, so printing
 * is shown to work before the server knows of the order.
 */
#include "fixtures/ProgramPrintPeers.h"
#include "fixtures/DemoOrdersTest.h"

#include "FakeRawPrinter.h"

#include "platform/async/Detached.h"
#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "orders/RestaurantSettings.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

// An order of the demo menu sent to the kitchen on a terminal whose hot food
// and drinks print on two stations: each station's printer gets one ticket
// with its own lines, and the server learns the order is being prepared and
// which lines the kitchen has.
namespace {

using KitchenSendDemo = DemoOrdersTest;

// Builds a cart line with the category given directly, since routing goes by category and not by
// product.
CartItem lineOf(const QString &productId, const QString &categoryId, const QString &name)
{
    CartItem item;
    item.product = CartProduct{.id = productId,
                               .tenantId = QStringLiteral("tnt_demo_0001"),
                               .categoryId = categoryId,
                               .name = name,
                               .price = 2.0};
    return item;
}

TEST_F(KitchenSendDemo, AnOrderForTwoStationsPrintsOneTicketOnEach)
{
    FakeRawPrinter kitchen, bar;
    HardwareConfig config;
    config.printerMode = PrinterMode::usb;
    // Keyed by the same station ids as the routing below. Each fake printer listens on a port of
    // its own, so the connection counts tell the stations apart.
    config.stationPrinters = {
            {"kitchen", QStringLiteral("network:127.0.0.1:%1").arg(kitchen.port())},
            {"bar", QStringLiteral("network:127.0.0.1:%1").arg(bar.port())}};
    PrintRoutingConfig routing;
    routing.stations = {{"kitchen", "Mətbəx"}, {"bar", "Bar"}};
    routing.categoryStation = {{"cat_hot", "kitchen"}, {"cat_drinks", "bar"}};

    CartState cart;
    // The two hot dishes stand on either side of the tea, so the kitchen ticket has to gather
    // lines that are not next to each other.
    cart.items = {lineOf("prd_plov", "cat_hot", "Plov"), lineOf("prd_tea", "cat_drinks", "Tea"),
                  lineOf("prd_kebab", "cat_hot", "Kebab")};
    cart.tableId = QStringLiteral("tbl_salon_1");
    const Result<OrderEntity> created =
            waitOrThrow(m_orders->createOrder(cart, "usr", "tnt_demo_0001", "usr", "Orxan", 0));
    ASSERT_TRUE(created);
    const OrderEntity order = created.value();
    // Read back from the store because the send works on stored lines, not on cart items.
    const QList<OrderItemEntity> lines = waitOrThrow(m_terminal->db.getOrderItems(order.id()));

    KitchenSend sends(m_terminal->db, *m_orders, programKitchenPeers());
    const Result<bool> sent = waitOrThrow(
            sends.sendToKitchen(config, lines, order, routing, RestaurantSettings{}, true));
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent.value());

    // Exactly one connection each: the two kitchen lines share a ticket. This is asserted before
    // first() is called, which needs a non-empty list.
    ASSERT_EQ(kitchen.connectionCount(), 1);
    ASSERT_EQ(bar.connectionCount(), 1);
    const QByteArray kitchenTicket = kitchen.connections().first();
    const QByteArray barTicket = bar.connections().first();
    EXPECT_TRUE(kitchenTicket.contains("Plov") && kitchenTicket.contains("Kebab"));
    EXPECT_FALSE(kitchenTicket.contains("Tea"));
    EXPECT_TRUE(barTicket.contains("Tea"));
    EXPECT_FALSE(barTicket.contains("Plov") || barTicket.contains("Kebab"));
    // Read again, as `lines` was fetched before the send and still holds the old statuses.
    for (const OrderItemEntity &line : waitOrThrow(m_terminal->db.getOrderItems(order.id())))
        EXPECT_EQ(line.status(), "SENT");

    // The order, its status, and each station's lines told sent.
    ASSERT_EQ(waitOrThrow(m_terminal->service->pushPending()), 4);
    // The push above counted 4 entries: one create, one status change and two line updates, one
    // per station. The reply must reflect all of them, or the order would lack its status or some
    // lines their "SENT".
    const DemoBackendProcess::Reply reply =
            demo.request("GET", QStringLiteral("/orders/") + order.id(), {}, token);
    ASSERT_EQ(reply.status, 200);
    const QJsonObject onServer = reply.body.toObject().value("data").toObject();
    EXPECT_EQ(onServer.value("status").toString(), "PREPARING");
    EXPECT_EQ(onServer.value("items").toArray().size(), 3);
    for (const QJsonValue &line : onServer.value("items").toArray())
        EXPECT_EQ(line.toObject().value("status").toString(), "SENT")
                << line.toObject().value("productName").toString().toStdString();
}

} // namespace
