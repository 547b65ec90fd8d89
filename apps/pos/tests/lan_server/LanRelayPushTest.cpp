// Another terminal's queue entries handed to the master: applied to its store
// and queued for the server once each, or refused whole.
#include "LanServerFixture.h"

#include "core/sync/SyncJson.h"

#include "fixtures/CatalogSeed.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

// Has to equal the device id that makeClient() signs with: the master compares a body's deviceId
// with the signer and answers 403 when they differ.
const QString kRelaySlave = QStringLiteral("pos-slave");
// The table orderCreate() puts its orders on by default and tableStatus() reads. orderCreate()
// spells the id out as JSON text, so a change here has to be made there as well.
const QString kRelayTable = QStringLiteral("tbl_salon_1");

// One push item as a slave's queue sends it.
struct RelayItem
{
    QString clientId;
    QString entityType;
    QString operation;
    // JSON text that text() splices in unquoted, so it has to be valid JSON by itself. The
    // master's queue row is later compared with these very bytes.
    QByteArray payload;
    // Tells one queue entry from another, which clientId cannot do: an order's create, update and
    // status entries all carry the order's id. A key already applied is answered again without
    // being applied again.
    QString relayKey;
    // Comes last and has a default, so the brace lists in the tests can stop at the relay key.
    QString timestamp = QStringLiteral("2026-03-01T09:10:00.000");

    // Joined by hand so that the payload keeps its key order and number format. Passing it through
    // QJsonObject would sort the keys and write 37.0 as 37, and the byte comparison with the
    // stored queue row would no longer hold.
    QByteArray text() const
    {
        return "{\"clientId\":" + SyncJson::quoted(clientId) + ",\"entityType\":"
                + SyncJson::quoted(entityType) + ",\"operation\":" + SyncJson::quoted(operation)
                + ",\"payload\":" + payload + ",\"timestamp\":" + SyncJson::quoted(timestamp)
                + ",\"relayKey\":" + SyncJson::quoted(relayKey) + '}';
    }
};

// The deviceId written here is independent of the identity the client signs with, so a test can
// make the two disagree.
QByteArray relayBody(const QList<RelayItem> &items, const QString &deviceId = kRelaySlave)
{
    QByteArrayList texts;
    for (const RelayItem &item : items)
        texts << item.text();
    return "{\"deviceId\":" + SyncJson::quoted(deviceId) + ",\"items\":[" + texts.join(',') + "]}";
}

// An order created on a slave, as its order service queues it.
RelayItem orderCreate(const QString &orderId, const QString &key,
                      const QByteArray &tableId = "\"tbl_salon_1\"")
{
    // tableId is JSON text, quotes included: "\"tbl_salon_1\"", "null", or a bare "5" for a value
    // of the wrong type. The first line's id is built from the order id ("l1-o-1" for o-1), so
    // lines of different orders do not collide. The second line has neither "id" nor
    // "clientItemId", so an order made here ends up with one stored line, and the total of 37.0
    // covers that one alone.
    return {orderId, QStringLiteral("order"), QStringLiteral("create"),
            R"({"orderType":"DINE_IN","tableId":)" + tableId
                    + R"(,"customerId":null,"guestCount":2,"subtotal":37.0,"totalAmount":37.0,)"
                      R"("notes":null,"items":[)"
                      R"({"clientItemId":"l1-)"
                    + orderId.toUtf8()
                    + R"(","productId":"prd_plov","quantity":2.0,)"
                      R"("discountPercent":0.0,"modifiers":[],"notes":null},)"
                      R"({"productId":"prd_dolma","quantity":1.0,"discountPercent":0.0,)"
                      R"("modifiers":[],"notes":null}]})",
            key};
}

} // namespace

// Starts each test with a seeded store, a running master, a signing client and that client's
// terminal already heard by discovery, which is what the master asks for before it takes a push.
class LanRelayTest : public LanServerTest
{
protected:
    // The order matters. The callback has to be in the options before they are moved into the
    // server, makeClient() reads the port of a running server, and hearPeer() needs the discovery
    // that the base SetUp started. Without the last step each push would be answered 403.
    void SetUp() override
    {
        LanServerTest::SetUp();
        // The pushed lines name products by id and carry no name or price, so the names and prices
        // the tests expect have to be in the master's store beforehand.
        CatalogSeed::loadInto(db());
        LanServer::Options options = serverOptions();
        // What the sync service is told finds the entries committed.
        options.entriesQueued = [this] { queuedWhenTold << rows(QStringLiteral("sync_queue")); };
        startServer(std::move(options));
        makeClient();
        hearPeer(kRelaySlave, QStringLiteral("10.0.0.7"), 1);
    }

    // Signs with whatever identity the client has at that moment, so a test changes the sender
    // through setIdentity(). A refusal such as 400 or 403 comes back as a reply with its status
    // and does not throw.
    LanReply push(const QByteArray &body)
    {
        return waitOrThrow(
                client->request(QByteArrayLiteral("POST"), QStringLiteral("/sync/push"), body));
    }
    // The results of a push answered 200.
    QJsonArray pushed(const QList<RelayItem> &items)
    {
        const LanReply reply = push(relayBody(items));
        // Only notes the failure and goes on. An answer without a "data" array then gives an empty
        // list, so the caller's size check fails too.
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("data")).toArray();
    }

    // Asks for no order, so rows are read by position only where a test has first made sure there
    // is just one.
    QList<SyncQueueEntity> queued() { return wait(db().syncQueue().select()); }
    // Gives nullopt for an unknown id, which is how the tests show that a failed order left no
    // row.
    std::optional<OrderEntity> order(const QString &id)
    {
        return wait(db().orders().getSingleOrNull(db().orders().col(QStringLiteral("id")).eq(id)));
    }
    // Gives an empty string when there is no such table, so a comparison with "FREE" or "OCCUPIED"
    // fails plainly instead of reading through an empty optional.
    QString tableStatus(const QString &id = kRelayTable)
    {
        const auto table = wait(db().restaurantTables().getSingleOrNull(
                db().restaurantTables().col(QStringLiteral("id")).eq(id)));
        return table ? table->status() : QString();
    }
    // Gets one number for each call of entriesQueued: the rows in sync_queue as seen at that
    // moment. {1} means one call that already found the entry, and an empty list means no call at
    // all.
    QList<int> queuedWhenTold;

    // The table name goes into the SQL as it is, so pass literal names only. first() holds on an
    // empty table too, since COUNT(*) without grouping gives one row.
    int rows(const QString &table)
    {
        return wait(db().customSelect(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table))
                .first()
                .value(QStringLiteral("n"))
                .toInt();
    }
};

// The payload carries no tenant, product name or unit price. The tenant has to come from the
// restaurant the master serves and the rest from its own catalogue: 2 plov at 18.5 make a line of
// 37.0.
TEST_F(LanRelayTest, AnOrderIsStoredUnderThisRestaurantWithPricedLinesAndQueuedAsSent)
{
    const RelayItem create = orderCreate(QStringLiteral("o-1"), QStringLiteral("pos-slave/7/1"));
    const QJsonArray results = pushed({create});
    ASSERT_EQ(results.size(), 1);
    // Compares the whole object, so an extra field would fail it. The keys stand in alphabetical
    // order because QJsonObject writes them so, whatever order the master used.
    EXPECT_EQ(QJsonDocument(results.first().toObject()).toJson(QJsonDocument::Compact),
              R"({"clientId":"o-1","relayKey":"pos-slave/7/1","status":"success"})");

    const std::optional<OrderEntity> stored = order(QStringLiteral("o-1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->tenantId(), kMasterTenant);
    EXPECT_EQ(stored->status(), QStringLiteral("OPEN"));
    EXPECT_EQ(stored->guestCount(), 2);
    EXPECT_DOUBLE_EQ(stored->totalAmount(), 37.0);
    EXPECT_EQ(tableStatus(), QStringLiteral("OCCUPIED"));
    // A line without "id" is stored under its "clientItemId"; one with neither is skipped.
    const QList<OrderItemEntity> lines = wait(db().getOrderItems(QStringLiteral("o-1")));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().id(), QStringLiteral("l1-o-1"));
    EXPECT_EQ(lines.first().productName(), QStringLiteral("Şah plov"));
    EXPECT_DOUBLE_EQ(lines.first().unitPrice(), 18.5);
    EXPECT_DOUBLE_EQ(lines.first().totalAmount(), 37.0);

    // The server gets the entry as the slave queued it: payload text and time.
    const QList<SyncQueueEntity> queue = queued();
    ASSERT_EQ(queue.size(), 1);
    EXPECT_EQ(queue.first().clientId(), QStringLiteral("o-1"));
    // Compared byte for byte, so a payload that had been parsed and written out again would not
    // pass.
    EXPECT_EQ(queue.first().payload().toUtf8(), create.payload);
    // The slave's 09:10:00.000 and not the master's clock, which stands at 09:15:02.120.
    EXPECT_EQ(queue.first().createdAt(),
              QDateTime::fromString(create.timestamp, Qt::ISODateWithMs));
    EXPECT_EQ(queue.first().status(), QStringLiteral("pending"));
    // One call for the push, and the row could already be read when it came.
    EXPECT_EQ(queuedWhenTold, QList<int>{1});
}

// Hands the same relay key over three times in two bodies. Each time gets a result, but orders,
// lines, queue and keys all stay at one row.
TEST_F(LanRelayTest, AnEntryHandedOverAgainIsAnsweredAndWritesNothing)
{
    const RelayItem create = orderCreate(QStringLiteral("o-1"), QStringLiteral("pos-slave/7/1"));
    // Twice in one body, and again in a later one (its answer was lost).
    EXPECT_EQ(pushed({create, create}).size(), 2);
    // The repeat is answered "success" like the first time, so a sender that lost the earlier
    // answer can take the entry as done without special handling.
    const QJsonArray again = pushed({create});
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.first().toObject().value(QStringLiteral("status")).toString(),
              QStringLiteral("success"));
    EXPECT_EQ(rows(QStringLiteral("orders")), 1);
    // One and not two, because the order's second line has no id to be stored under.
    EXPECT_EQ(rows(QStringLiteral("order_items")), 1);
    EXPECT_EQ(queued().size(), 1);
    // One row for each key applied, not for each hand-over.
    EXPECT_EQ(rows(QStringLiteral("relay_keys")), 1);
}

// Takes o-1 from creation to PAID while o-2 shares its table. The entries build on each other in
// list order: the payment of 44.0 matches the total only once add-1 has been applied, and the
// status comes last.
TEST_F(LanRelayTest, EachKindChangesTheMastersCopyAsTheSlaveChangedItsOwn)
{
    ASSERT_EQ(pushed({orderCreate(QStringLiteral("o-1"), QStringLiteral("k1")),
                      orderCreate(QStringLiteral("o-2"), QStringLiteral("k2"))})
                      .size(),
              2);
    // Both the update and the status entry have clientId "o-1", as the create had. Only their own
    // relay keys k5 and k7 keep them from being taken for repeats.
    const QJsonArray results = pushed({
            {QStringLiteral("add-1"), QStringLiteral("order_items"), QStringLiteral("add"),
             R"({"orderId":"o-1","items":[{"clientItemId":"l9","productId":"prd_kebab",)"
             R"("quantity":1.0,"discountPercent":50.0,"modifiers":[{"id":"m1","name":"Sous",)"
             R"("price":"2"}],"notes":null}]})",
             QStringLiteral("k3")},
            {QStringLiteral("pay-1"), QStringLiteral("payment"), QStringLiteral("create"),
             R"({"orderId":"o-1","method":"CASH","amount":44.0,"reference":null,"notes":null})",
             QStringLiteral("k4")},
            {QStringLiteral("o-1"), QStringLiteral("order"), QStringLiteral("update"),
             R"({"notes":"pəncərə yanı"})", QStringLiteral("k5")},
            {QStringLiteral("tip-1"), QStringLiteral("tip"), QStringLiteral("create"),
             R"({"orderId":"o-1","amount":3.0})", QStringLiteral("k6")},
            {QStringLiteral("o-1"), QStringLiteral("order_status"), QStringLiteral("update"),
             R"({"status":"PAID"})", QStringLiteral("k7")},
    });
    ASSERT_EQ(results.size(), 5);
    for (const QJsonValue &result : results)
        EXPECT_EQ(result.toObject().value(QStringLiteral("status")).toString(),
                  QStringLiteral("success"))
                << result.toObject().value(QStringLiteral("clientId")).toString().toStdString();

    const std::optional<OrderEntity> paid = order(QStringLiteral("o-1"));
    ASSERT_TRUE(paid);
    // 37 + (12 + 2) at half price.
    EXPECT_DOUBLE_EQ(paid->subtotal(), 51.0);
    // Half of the added line's 14, in which the modifier counts 2 although its price arrives as
    // the string "2". 51 - 7 leaves the 44.0 checked next.
    EXPECT_DOUBLE_EQ(paid->discountAmount(), 7.0);
    EXPECT_DOUBLE_EQ(paid->totalAmount(), 44.0);
    // The tip of 3.0 was pushed for the same order and is not counted as paid: 44.0 and not 47.0.
    EXPECT_DOUBLE_EQ(paid->paidAmount(), 44.0);
    EXPECT_EQ(paid->status(), QStringLiteral("PAID"));
    EXPECT_EQ(paid->notes(), QStringLiteral("pəncərə yanı"));
    const auto payment = wait(db().payments().getSingleOrNull(
            db().payments().col(QStringLiteral("id")).eq(QStringLiteral("pay-1"))));
    ASSERT_TRUE(payment) << "a payment without an id is kept under its client id";
    EXPECT_EQ(payment->orderId(), QStringLiteral("o-1"));
    // o-2 still sits at the table.
    EXPECT_EQ(tableStatus(), QStringLiteral("OCCUPIED"));

    // The payload names no table, so the one to free is found through the stored order. With o-1
    // paid, o-2 is the last order holding it.
    ASSERT_EQ(pushed({{QStringLiteral("o-2"), QStringLiteral("order_status"),
                       QStringLiteral("update"), R"({"status":"VOID","voidReason":"test"})",
                       QStringLiteral("k8")}})
                      .size(),
              1);
    EXPECT_EQ(tableStatus(), QStringLiteral("FREE"));
    EXPECT_EQ(order(QStringLiteral("o-2"))->voidReason(), QStringLiteral("test"));
    // 2 creates, 5 entries on o-1 and 1 void: each applied entry is queued for the server,
    // whatever its kind.
    EXPECT_EQ(queued().size(), 8);
}

// Each round makes an order of its own without a table and then sends it one status entry, so a
// change of the table's status can come only from that entry's payload.
TEST_F(LanRelayTest, StatusEntriesFollowTheirRules)
{
    struct Case
    {
        const char *name;
        QByteArray payload;
        QString status;
        // Status expected of kRelayTable after the entry, not of a table belonging to the order,
        // which has none.
        QString table;
    };
    const QList<Case> cases{
            {"no status opens", R"({})", QStringLiteral("OPEN"), QStringLiteral("OCCUPIED")},
            {"PAID of an order without a table frees the table named",
             R"({"status":"PAID","tableId":"tbl_salon_1"})", QStringLiteral("PAID"),
             QStringLiteral("FREE")},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        // The rounds share one store, so each puts the table back to OCCUPIED. Otherwise one
        // round's result would be the next one's starting point.
        wait(db().restaurantTables().update(
                RestaurantTablesCompanion{.status = QStringLiteral("OCCUPIED")},
                db().restaurantTables().col(QStringLiteral("id")).eq(kRelayTable)));
        const QString id = QStringLiteral("o-%1").arg(round);
        const QString key = QStringLiteral("s%1").arg(round);
        // "null" is JSON text for no table. The keys "s1a" and "s1b", then "s2a" and "s2b", differ
        // for each entry because a key used in an earlier round would be answered as a repeat.
        ASSERT_EQ(pushed({orderCreate(id, key + QStringLiteral("a"), "null"),
                          {id, QStringLiteral("order_status"), QStringLiteral("update"), c.payload,
                           key + QStringLiteral("b")}})
                          .size(),
                  2);
        EXPECT_EQ(order(id)->status(), c.status);
        EXPECT_EQ(tableStatus(), c.table);
    }
}

// Entries of one body succeed or fail one by one, unlike a malformed body, which is refused whole.
TEST_F(LanRelayTest, AFailingEntryIsUndoneAloneAndCanBeSentAgain)
{
    // The second order has the number 5 as its table id, and the third entry asks for a delete.
    // Both are well-formed items, so the body passes, and the good entry after them shows that a
    // failure does not stop the list.
    const QJsonArray results =
            pushed({orderCreate(QStringLiteral("o-1"), QStringLiteral("k1")),
                    orderCreate(QStringLiteral("o-2"), QStringLiteral("k2"), "5"),
                    {QStringLiteral("del-1"), QStringLiteral("order_items"),
                     QStringLiteral("delete"), R"({"orderId":"o-1"})", QStringLiteral("k3")},
                    orderCreate(QStringLiteral("o-3"), QStringLiteral("k4"))});
    ASSERT_EQ(results.size(), 4);
    QStringList statuses;
    for (const QJsonValue &result : results)
        statuses << result.toObject().value(QStringLiteral("status")).toString();
    // Results keep the order of the items, so a sender can match them by position.
    EXPECT_EQ(statuses, (QStringList{"success", "error", "error", "success"}));
    EXPECT_FALSE(results.at(1).toObject().value(QStringLiteral("error")).toString().isEmpty());
    EXPECT_FALSE(order(QStringLiteral("o-2")));
    // Four entries handed over and two rows: what failed is not queued for the server either.
    EXPECT_EQ(queued().size(), 2);

    // Uses k2 again, now with a valid table. Had the failed try left its key behind, this would be
    // answered as a repeat and o-2 would never be stored.
    const QJsonArray retried = pushed({orderCreate(QStringLiteral("o-2"), QStringLiteral("k2"))});
    EXPECT_EQ(retried.first().toObject().value(QStringLiteral("status")).toString(),
              QStringLiteral("success"));
    EXPECT_TRUE(order(QStringLiteral("o-2")));
    EXPECT_EQ(queued().size(), 3);
}

// The whole body is checked before the first item is applied. In the cases with a third item two
// good orders come before the bad one, so a master that applied items while reading would leave
// o-1 and o-2 behind.
TEST_F(LanRelayTest, ABodyWithAnyFaultOrFromAStrangerAppliesNothing)
{
    const RelayItem good = orderCreate(QStringLiteral("o-1"), QStringLiteral("k1"));
    // Without a key a second hand-over could not be told from a new entry, so the item is refused.
    RelayItem keyless = orderCreate(QStringLiteral("o-3"), QString());
    RelayItem badTime = orderCreate(QStringLiteral("o-3"), QStringLiteral("k3"));
    badTime.timestamp = QStringLiteral("yesterday");
    const QByteArray twoGood =
            good.text() + ',' + orderCreate(QStringLiteral("o-2"), QStringLiteral("k2")).text();
    struct Case
    {
        const char *name;
        QByteArray body;
        int status;
    };
    // 400 is for a body of the wrong shape. 403 is for a well-formed one whose deviceId is not the
    // terminal that signed it.
    const QList<Case> cases{
            {"not an object", "[]", 400},
            {"items not a list", R"({"deviceId":"pos-slave","items":{}})", 400},
            {"no device id", R"({"items":[]})", 400},
            {"a third item not an object",
             R"({"deviceId":"pos-slave","items":[)" + twoGood + ",7]}", 400},
            {"a third item without relay key",
             R"({"deviceId":"pos-slave","items":[)" + twoGood + ',' + keyless.text() + "]}", 400},
            {"a third item with an unreadable time",
             R"({"deviceId":"pos-slave","items":[)" + twoGood + ',' + badTime.text() + "]}", 400},
            {"a third item whose payload is a list",
             R"({"deviceId":"pos-slave","items":[)" + twoGood
                     + R"(,{"clientId":"x","entityType":"tip","operation":"create",)"
                       R"("payload":[],"relayKey":"k9"}]})",
             400},
            {"another terminal's device id", relayBody({good}, QStringLiteral("pos-other")), 403},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LanReply reply = push(c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        EXPECT_TRUE(QJsonDocument::fromJson(reply.body).object().contains(QStringLiteral("error")));
    }
    // Checked once after all the cases, since a row left by any of them would still be here.
    EXPECT_EQ(rows(QStringLiteral("orders")), 0);
    EXPECT_EQ(queued().size(), 0);
    EXPECT_EQ(rows(QStringLiteral("relay_keys")), 0);
    // The sync service is not woken for a body that was refused.
    EXPECT_TRUE(queuedWhenTold.isEmpty());

    // A signer the master does not hear, though it names itself.
    client->setIdentity(LanKey::fromTenantId(kMasterTenant), QStringLiteral("pos-unheard"));
    // Signer and deviceId agree and the key is the restaurant's, so the one thing left to refuse
    // is that discovery has not heard this terminal.
    EXPECT_EQ(push(relayBody({good}, QStringLiteral("pos-unheard"))).status, 403);
    EXPECT_EQ(rows(QStringLiteral("orders")), 0);

    // Nothing to take.
    client->setIdentity(LanKey::fromTenantId(kMasterTenant), kRelaySlave);
    for (const QByteArray &body : {QByteArray(R"({"deviceId":"pos-slave"})"),
                                   QByteArray(R"({"deviceId":"pos-slave","items":null})"),
                                   QByteArray(R"({"deviceId":"pos-slave","items":[]})")}) {
        // A missing, null or empty list all count as nothing to do, while an "items" of another
        // type was refused with 400 above. The deviceId is still required.
        const LanReply reply = push(body);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, QByteArray(R"({"data":[]})"));
    }
}
