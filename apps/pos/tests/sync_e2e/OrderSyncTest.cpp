/*
 * Follows orders from the cart through the sync queue to the demo server and compares what the
 * server shows with what the terminal stored. The first test creates an order, extends it twice,
 * then marks its accepted entries as pending and pushes them again, expecting the same lines as
 * before. The second rewrites the opening time in a queued entry before its first push and expects
 * the server to keep that time. Both use the fixture's terminal, order service and server.
 */
#include "fixtures/DemoOrdersTest.h"

#include "core/sync/OrderPayloads.h"
#include "core/orders/OrderService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// An order taken on the terminal and extended reaches the server through the
// sync cycle's push with every line once, also when the entries go again.
namespace {

using OrderSync = DemoOrdersTest;

// Builds a cart line from the values given; tenant and VAT rate are the same for each.
CartItem seeded(const QString &productId, const QString &name, double price, double quantity,
                const QString &categoryId)
{
    CartItem item;
    item.product = CartProduct{.id = productId,
                               .tenantId = QStringLiteral("tnt_demo_0001"),
                               .categoryId = categoryId,
                               .name = name,
                               .price = price,
                               .vatRate = 18};
    item.quantity = quantity;
    return item;
}

TEST_F(OrderSync, CreatedAndExtendedOrderShowsEveryLineOnceOnTheServer)
{
    DemoSync &terminal = *m_terminal;
    SyncService &sync = *terminal.service;
    OrderService &orders = *m_orders;

    CartState cart;
    cart.tableId = QStringLiteral("tbl_salon_1");
    cart.notes = QStringLiteral("window");
    CartItem kebab = seeded("prd_kebab", "Lülə kabab", 12, 2, "cat_hot");
    kebab.modifiers = {{QStringLiteral("mod_spicy"), QStringLiteral("Acı"), 0.5}};
    // The "combo:" prefix marks the product as a combo, which the server is expected to show as
    // its component lines.
    CartItem lunch = seeded("combo:cmb_business_lunch", "Biznes nahar", 17, 1, "cmbcat_lunch");
    cart.items = {kebab, seeded("prd_tea", "Çay (armudu stəkan)", 1.5, 1, "cat_drinks"), lunch};
    const Result<OrderEntity> created =
            waitOrThrow(orders.createOrder(cart, "usr", "tnt_demo_0001", "usr", "Orxan", 0));
    ASSERT_TRUE(created) << created.failure().message.toStdString();
    // The three cart lines travel inside the one create entry, so the count is 1.
    ASSERT_EQ(waitOrThrow(sync.pushPending()), 1);

    const std::optional<OrderEntity> pushed =
            waitOrThrow(orders.getOrderById(created.value().id())).value();
    ASSERT_TRUE(pushed && pushed->serverId());
    const QString serverId = *pushed->serverId();

    // Both additions are given the copy of the order read before either of them. The count of 3
    // below shows that the second addition does not queue another status entry, although that copy
    // still has the old status.
    CartState more;
    more.items = {seeded("prd_ayran", "Ayran", 2, 3, "cat_drinks")};
    ASSERT_TRUE(waitOrThrow(orders.addItemsToOrder(more, *pushed)));
    // Tea is already on the order, so this covers adding a product a second time.
    more.items = {seeded("prd_tea", "Çay (armudu stəkan)", 1.5, 1, "cat_drinks")};
    ASSERT_TRUE(waitOrThrow(orders.addItemsToOrder(more, *pushed)));
    // Both additions, and the status the first one started.
    ASSERT_EQ(waitOrThrow(sync.pushPending()), 3);

    // Expected lines are taken from the terminal's rows as "line id, product id". The lists are
    // compared unsorted, so the server must also keep the order of the lines.
    QStringList expected;
    for (const OrderItemEntity &line : waitOrThrow(terminal.db.getOrderItems(pushed->id()))) {
        if (!OrderPayloads::isComboProductId(line.productId())) {
            expected << line.id() + QLatin1Char(' ') + line.productId();
            continue;
        }
        // A combo line is replaced by its three parts, and its own id is not expected on the
        // server. The index goes into each part's id, so the sequence here must match the
        // server's: part 0 is prd_kebab, part 2 is prd_ayran.
        const QStringList parts{"prd_kebab", "prd_shepherd", "prd_ayran"};
        for (int i = 0; i < parts.size(); ++i)
            expected << OrderPayloads::comboComponentItemId(line.id(), i) + QLatin1Char(' ')
                            + parts.at(i);
    }
    // Asks the server afresh at each call, so the same checks run before and after the entries are
    // sent again.
    const auto serverLines = [&] {
        const DemoBackendProcess::Reply reply =
                demo.request("GET", QStringLiteral("/orders/") + serverId, {}, token);
        EXPECT_EQ(reply.status, 200);
        const QJsonObject order = reply.body.toObject().value("data").toObject();
        // The order was created with the name "Orxan", so the name expected here is not the text
        // the terminal passed.
        EXPECT_EQ(order.value("waiterName").toString(), QStringLiteral("Orxan Waiter"));
        EXPECT_EQ(order.value("table").toObject().value("number").toString(), QStringLiteral("1"));
        EXPECT_EQ(order.value("notes").toString(), QStringLiteral("window"));
        QStringList lines;
        for (const QJsonValue &item : order.value("items").toArray())
            lines << item.toObject().value("clientItemId").toString() + QLatin1Char(' ')
                            + item.toObject().value("productId").toString();
        return lines;
    };
    EXPECT_EQ(serverLines(), expected);

    // The same entries once more, as after a lost answer.
    waitOrThrow(terminal.db.syncQueue().update(
            SyncQueueCompanion{.status = QStringLiteral("pending")}, Expr()));
    // The create and the three later entries go again, 4 in all.
    ASSERT_EQ(waitOrThrow(sync.pushPending()), 4);
    // 4 entries from the first pushes and 4 repeats: the server really got them twice, so the
    // unchanged lines below are not due to a push that sent nothing.
    EXPECT_EQ(demo.received().size(), 8);
    EXPECT_EQ(serverLines(), expected);
}

} // namespace

namespace {

// An order kept offline reaches the server with the time it was opened on the
// terminal, so the kitchen display counts its age from then.
TEST_F(OrderSync, AnOrderPushedLateKeepsItsOpeningTime)
{
    DemoSync &terminal = *m_terminal;
    CartState cart;
    cart.items = {seeded("prd_tea", "Çay (armudu stəkan)", 1.5, 1, "cat_drinks")};
    const Result<OrderEntity> created =
            waitOrThrow(m_orders->createOrder(cart, "usr", "tnt_demo_0001", "usr", "Orxan", 0));
    ASSERT_TRUE(created) << created.failure().message.toStdString();

    // Eight minutes without a connection: the entry waited that long.
    const QList<SyncQueueEntity> queued = waitOrThrow(terminal.db.syncQueue().select());
    // The update below has no filter and writes one payload to all rows, so there must be exactly
    // one.
    ASSERT_EQ(queued.size(), 1);
    QJsonObject payload = QJsonDocument::fromJson(queued.at(0).payload().toUtf8()).object();
    // Moves the time back by 8 * 60 = 480 seconds: an order opened at 12:08:00.250 becomes one
    // opened at 12:00:00.250.
    const QDateTime opened =
            QDateTime::fromString(payload.value("openedAt").toString(), Qt::ISODateWithMs)
                    .addSecs(-8 * 60);
    // Written in UTC with milliseconds, so that no part of the time is lost on the way and the
    // exact comparison at the end can hold.
    payload["openedAt"] = opened.toUTC().toString(Qt::ISODateWithMs);
    waitOrThrow(terminal.db.syncQueue().update(
            SyncQueueCompanion{.payload = QString::fromUtf8(
                                       QJsonDocument(payload).toJson(QJsonDocument::Compact))},
            Expr()));
    // The payload has to be rewritten before this push, since it is the queued entry that carries
    // the opening time to the server.
    ASSERT_EQ(waitOrThrow(m_terminal->service->pushPending()), 1);

    const std::optional<OrderEntity> pushed =
            waitOrThrow(m_orders->getOrderById(created.value().id())).value();
    ASSERT_TRUE(pushed && pushed->serverId());
    const DemoBackendProcess::Reply reply =
            demo.request("GET", QStringLiteral("/orders/") + *pushed->serverId(), {}, token);
    ASSERT_EQ(reply.status, 200);
    const QDateTime onServer = QDateTime::fromString(
            reply.body.toObject().value("data").toObject().value("openedAt").toString(),
            Qt::ISODateWithMs);
    // QDateTime compares moments, so the two would be equal even if written with different
    // offsets.
    EXPECT_EQ(onServer, opened);
}

} // namespace
