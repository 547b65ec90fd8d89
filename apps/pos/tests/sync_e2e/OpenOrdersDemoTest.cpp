/*
 * Sets up a terminal with its own temporary store beside a running demo back end and checks what
 * one open-orders pull changes in that store. Each test makes or alters an order on the server by
 * a direct request, calls pull() and then reads the local tables through the fixture's helpers.
 * The terminal's network is reported as absent, yet the pull is called on the service itself and
 * still has to reach the server. The tests also look at the sync queue, because a change that came
 * from the server must not be queued to go back.
 */
#include "fixtures/DemoSync.h"

#include "fixtures/CatalogSeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::pos;

// The open-orders pull against the demo back end: orders other devices make
// and close arrive and close here; an order this terminal made is recognised
// by its own id and takes the server's.
namespace {

class OpenOrdersDemo : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test dereferences a terminal that
    // was not built.
    void SetUp() override
    {
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        token = demo.signIn();
        ASSERT_FALSE(token.isEmpty());
        // The terminal needs the token of the sign-in above, which is why it is a pointer filled
        // here and not a plain member.
        terminal =
                std::make_unique<DemoSync>(demo.baseUrl(), token, dir.filePath("velmora.sqlite"));
        terminal->network.kinds = {"none"}; // entries wait for the test
        CatalogSeed::loadInto(terminal->db);
    }

    void pull() { waitOrThrow(terminal->service->pullOpenOrders()); }

    // Looks up by the local id. An order pulled from elsewhere has the server's id as its local
    // id, while one made here keeps its own. Empty when there is no such row.
    std::optional<OrderEntity> order(const QString &id)
    {
        return waitOrThrow(
                terminal->db.orders().getSingleOrNull(terminal->db.orders().col("id").eq(id)));
    }
    // The row is dereferenced unchecked, so the id must name a table that is in the store.
    QString tableStatus(const QString &id)
    {
        const RestaurantTablesTable &tables = terminal->db.restaurantTables();
        return waitOrThrow(tables.getSingleOrNull(tables.col("id").eq(id)))->status();
    }
    void setTable(const QString &id, const QString &status)
    {
        const RestaurantTablesTable &tables = terminal->db.restaurantTables();
        waitOrThrow(tables.update(RestaurantTablesCompanion{.status = status},
                                  tables.col("id").eq(id)));
    }
    // Gives each line as name and quantity, such as "Lülə kabab x2", sorted so that a comparison
    // does not depend on the order of the rows.
    QStringList lineNames(const QString &orderId)
    {
        QStringList names;
        for (const OrderItemEntity &line : waitOrThrow(terminal->db.getOrderItems(orderId)))
            names << line.productName() + QStringLiteral(" x") + QString::number(line.quantity());
        names.sort();
        return names;
    }

    // Members are destroyed in reverse: the terminal goes first, then the directory with its
    // database file, and the back end last.
    DemoBackendProcess demo;
    QString token;
    QTemporaryDir dir;
    std::unique_ptr<DemoSync> terminal;
};

TEST_F(OpenOrdersDemo, AnOrderMadeOnAnotherDeviceArrivesAndClosesHereWhenClosedThere)
{
    const DemoBackendProcess::Reply made = demo.request(
            "POST", "/control/orders",
            QJsonObject{{"tableId", "tbl_salon_2"},
                        {"waiterName", "Nigar"},
                        {"items",
                         QJsonArray{QJsonObject{{"productId", "prd_kebab"},
                                                {"quantity", 2},
                                                {"unitPrice", 12}},
                                    QJsonObject{{"productId", "prd_tea"},
                                                {"quantity", 1},
                                                {"unitPrice", 1.5}}}},
                        {"payments", QJsonArray{QJsonObject{{"method", "CARD"}, {"amount", 5}}}}});
    ASSERT_EQ(made.status, 200);
    const QString serverId = made.body.toObject().value("data").toObject().value("id").toString();

    pull();
    const std::optional<OrderEntity> arrived = order(serverId);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->serverId(), serverId);
    EXPECT_EQ(arrived->status(), "OPEN");
    EXPECT_EQ(arrived->tableId(), "tbl_salon_2");
    EXPECT_EQ(arrived->waiterName(), "Nigar");
    // 2 x 12 + 1 x 1.5 = 25.5. The request sent no total, so the figure has to come from the
    // lines.
    EXPECT_EQ(arrived->totalAmount(), 25.5);
    EXPECT_EQ(arrived->paidAmount(), 5);
    // The request named only product ids, so the names were filled in from a catalog. "L" sorts
    // before "Ç" because QString compares by code unit.
    EXPECT_EQ(lineNames(serverId), (QStringList{"Lülə kabab x2", "Çay (armudu stəkan) x1"}));
    const QList<PaymentEntity> payments = waitOrThrow(terminal->db.payments().select(
            Query{terminal->db.payments().col("order_id").eq(serverId)}));
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments.first().method(), "CARD");

    // Occupied by hand, so that the FREE expected below can only come from the second pull.
    setTable("tbl_salon_2", "OCCUPIED");
    ASSERT_EQ(demo.request("POST", "/control/orders/" + serverId + "/status",
                           QJsonObject{{"status", "VOID"}, {"voidReason", "Qonaq getdi"}})
                      .status,
              200);
    pull();
    // The closed order keeps its row and takes the server's final status and reason; it is not
    // removed from the store.
    const std::optional<OrderEntity> closed = order(serverId);
    EXPECT_EQ(closed->status(), "VOID");
    EXPECT_EQ(closed->voidReason(), "Qonaq getdi");
    EXPECT_TRUE(closed->voidedAt());
    EXPECT_EQ(tableStatus("tbl_salon_2"), "FREE");
    // The order was closed by the server, so nothing may be queued to tell the server about it.
    EXPECT_TRUE(waitOrThrow(terminal->db.syncQueue().select()).isEmpty());
}

// An order that is gone from the server is not taken for a closed one: there is no final status to
// copy, so it and its table stay as they are, and its id is noted instead.
TEST_F(OpenOrdersDemo, AnOrderTheServerForgotStaysOpenWithItsTable)
{
    const DemoBackendProcess::Reply made = demo.request(
            "POST", "/control/orders",
            QJsonObject{{"tableId", "tbl_salon_1"},
                        {"items",
                         QJsonArray{QJsonObject{{"productId", "prd_plov"}, {"quantity", 1}}}}});
    const QString serverId = made.body.toObject().value("data").toObject().value("id").toString();
    pull();
    setTable("tbl_salon_1", "OCCUPIED");
    ASSERT_EQ(demo.request("DELETE", "/control/orders/" + serverId).status, 200);

    pull();
    EXPECT_EQ(order(serverId)->status(), "OPEN");
    EXPECT_EQ(tableStatus("tbl_salon_1"), "OCCUPIED");
    EXPECT_TRUE(terminal->service->notFoundOrderIds().contains(serverId));
    // Counted over both pulls, so the first one, which found the order, must have reported
    // nothing.
    EXPECT_EQ(terminal->diagnostics.entries().size(), 1);
}

// The create reached the server by another way (the local-network master
// handed it over), so this terminal has the order without its server id.
TEST_F(OpenOrdersDemo, AnOrderMadeHereIsMatchedByItsOwnIdAndTakesTheServerId)
{
    const QString localId = newUuid();
    waitOrThrow(terminal->db.transaction(
            [&](Session &s) { writeOrder(s, terminal->db, *terminal->service, localId, 3); }));
    // The store is new, so this entry is the only one in the queue.
    const SyncQueueEntity entry = waitOrThrow(terminal->db.syncQueue().select()).first();
    // The queue keeps the payload as JSON text, but the push carries it as an object, so it is
    // parsed first.
    const QJsonObject item{{"clientId", entry.clientId()},
                           {"entityType", entry.entityType()},
                           {"operation", entry.operation()},
                           {"payload", QJsonDocument::fromJson(entry.payload().toUtf8()).object()}};
    const DemoBackendProcess::Reply pushed = demo.request(
            "POST", "/sync/push",
            QJsonObject{{"deviceId", "pos-master"}, {"items", QJsonArray{item}}}, token);
    ASSERT_EQ(pushed.status, 200);
    const QString serverId = pushed.body.toObject()
                                     .value("data")
                                     .toArray()
                                     .first()
                                     .toObject()
                                     .value("serverId")
                                     .toString();
    ASSERT_FALSE(serverId.isEmpty());
    const SyncQueueTable &queue = terminal->db.syncQueue();
    // Only the queue entry is marked. The order's own row still has no server id, which leaves the
    // pull nothing but the local id to match by.
    waitOrThrow(queue.update(SyncQueueCompanion{.status = QStringLiteral("processed")},
                             queue.col("id").eq(entry.id())));

    pull();
    const std::optional<OrderEntity> matched = order(localId);
    ASSERT_TRUE(matched);
    EXPECT_EQ(matched->serverId(), serverId);
    EXPECT_TRUE(matched->isSynced());
    EXPECT_FALSE(order(serverId)); // no second copy
    EXPECT_EQ(waitOrThrow(terminal->db.getOrderItems(localId)).size(), 3);

    pull(); // now matched by its server id; nothing new, nothing queued
    // One order and one queue entry after both pulls: neither match made a copy or queued a
    // change.
    EXPECT_EQ(waitOrThrow(terminal->db.orders().count()), 1);
    EXPECT_EQ(waitOrThrow(queue.count()), 1);
}

} // namespace
