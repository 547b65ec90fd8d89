// What the master serves to the signed terminals of its restaurant.
#include "LanServerFixture.h"

#include "fixtures/CatalogSeed.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

// Fills the master's store, starts the real server and compares what its routes answer over signed
// requests with what was stored. Most checks run on the reply's exact bytes, so key order, number
// format and nulls are part of what is pinned; idsOf() and rowText() pick the rows out of a body.
// Rows of this second tenant are planted beside the restaurant's own and must stay out of the
// replies. Time comes from the fixture's `now`, which the peers test moves by hand. Data is stored
// before startServer(), except where a test changes the store under a running server.
const QString kOtherTenant = QStringLiteral("tnt_other");

// Keeps the order of the rows, so comparing two of these lists checks the sequence as well as the
// content. A row without the key, or with a value that is no string, gives an empty string instead
// of being skipped.
QStringList idsOf(const QJsonArray &rows, const QString &key = QStringLiteral("id"))
{
    QStringList ids;
    for (const QJsonValue &row : rows)
        ids << row.toObject().value(key).toString();
    return ids;
}

// The text of the row whose "id" is `id` in a {"data": [...]} body, as sent.
QByteArray rowText(const QByteArray &body, const QByteArray &id)
{
    // Finds a row only if "id" is its first key and the JSON is compact. The closing quote belongs
    // to the search text, so looking for "tbl_salon_1" cannot stop at an id such as
    // "tbl_salon_10".
    const qsizetype start = body.indexOf("{\"id\":\"" + id + "\"");
    if (start < 0)
        return {};
    // The scan starts on the row's own opening brace, so depth is 1 after the first step and
    // returns to 0 at the matching close. Braces inside strings count too: the modifiers text of
    // "l-1" takes depth 1 to 2 and back to 1 before the row's last brace ends it.
    int depth = 0;
    for (qsizetype i = start; i < body.size(); ++i) {
        depth += body.at(i) == '{' ? 1 : body.at(i) == '}' ? -1 : 0;
        if (depth == 0)
            return body.mid(start, i - start + 1);
    }
    // Reached when the body ends before the row's braces close; like an id that was not found, it
    // gives an empty array, which fails the caller's comparison.
    return {};
}

TEST_F(LanServerTest, HealthNamesTheMasterAndItsClock)
{
    startServer();
    const LanReply reply = get(QStringLiteral("/health"));
    EXPECT_EQ(reply.status, 200);
    // The expected body is put together byte for byte, with `ts` as the milliseconds of the
    // fixture's clock and not of the system's.
    EXPECT_EQ(reply.body,
              QByteArray(R"({"ok":true,"deviceId":")") + kMasterId.toLatin1() + R"(","ts":)"
                      + QByteArray::number(now.toMSecsSinceEpoch()) + "}");
    EXPECT_TRUE(waitOrThrow(client->healthCheck(kMasterId)));
    // The server answers this request as well, but with kMasterId; the check is false because the
    // id asked for is another one.
    EXPECT_FALSE(waitOrThrow(client->healthCheck(QStringLiteral("pos-someone-else"))));

    // A second start keeps the first server and its device id; a stop of a
    // stopped server changes nothing.
    const quint16 port = server->port();
    // Started under another id on purpose: the unchanged port and the old id in /health show that
    // the call left the running server alone.
    waitOrThrow(server->start(QStringLiteral("pos-2"), restaurantOf(kMasterTenant)));
    EXPECT_EQ(server->port(), port);
    EXPECT_EQ(getJson(QStringLiteral("/health")).value(QStringLiteral("deviceId")).toString(),
              kMasterId);
    waitOrThrow(server->stop());
    EXPECT_FALSE(server->isListening());
    waitOrThrow(server->stop());
    EXPECT_FALSE(server->isStarted());
}

TEST_F(LanServerTest, OpenOrdersAreTheRestaurantsUnpaidOrdersWithTheirLines)
{
    // Built without a time zone, so it is local time; the reply below must show the same 09:00
    // with no offset.
    const QDateTime opened(QDate(2026, 3, 1), QTime(9, 0));
    wait(db().transaction([this, opened](Session &s) {
        const OrdersTable &orders = db().orders();
        orders.insert(s,
                      OrdersCompanion::insert("o-synced", kMasterTenant, "DINE_IN",
                                              {.serverId = QStringLiteral("srv-1"),
                                               .orderNumber = QStringLiteral("A-7"),
                                               .status = QStringLiteral("PREPARING"),
                                               .tableId = QStringLiteral("tbl_salon_1"),
                                               .waiterName = QStringLiteral("Aysel"),
                                               .subtotal = 37.0,
                                               .totalAmount = 37.0,
                                               .paidAmount = 10.5,
                                               .notes = QStringLiteral("pəncərə yanı"),
                                               .openedAt = opened,
                                               .isSynced = true}));
        // Sets nothing but the opening time, so its row in the reply shows the defaults: status
        // OPEN, sums of 0.0 and null texts.
        orders.insert(s,
                      OrdersCompanion::insert("o-local", kMasterTenant, "TAKEAWAY",
                                              {.openedAt = opened}));
        // This and the voided order below belong to the right restaurant, so their status alone
        // must keep them out.
        orders.insert(s,
                      OrdersCompanion::insert("o-paid", kMasterTenant, "DINE_IN",
                                              {.status = QStringLiteral("PAID")}));
        orders.insert(s,
                      OrdersCompanion::insert("o-void", kMasterTenant, "DINE_IN",
                                              {.status = QStringLiteral("VOID")}));
        // Left at the default status, which counts as open, so it is the tenant that has to keep
        // this order out.
        orders.insert(s, OrdersCompanion::insert("o-foreign", kOtherTenant, "DINE_IN"));
        const OrderItemsTable &items = db().orderItems();
        items.insert(
                s,
                OrderItemsCompanion::insert("l-1", "o-synced", "prd_plov", "Şah plov", 2, 18.5, 37,
                                            {.clientItemId = QStringLiteral("c-1"),
                                             .categoryName = QStringLiteral("İsti yeməklər"),
                                             .modifiersJson = QStringLiteral(R"([{"id":"m1"}])"),
                                             .status = QStringLiteral("SENT"),
                                             .kitchenId = QStringLiteral("kitchen")}));
        items.insert(s, OrderItemsCompanion::insert("l-2", "o-synced", "prd_tea", "Çay", 1, 0, 0));
        // A line of the paid order: it must turn up neither under "srv-1" nor in the empty item
        // list of "o-local".
        items.insert(s, OrderItemsCompanion::insert("l-3", "o-paid", "prd_tea", "Çay", 1, 2, 2));
    }));
    startServer();

    const LanReply reply = get(QStringLiteral("/orders/open"));
    ASSERT_EQ(reply.status, 200);
    const QJsonArray data =
            QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("data")).toArray();
    // Synced: the server's id and the local one; unsynced: the local id in both.
    EXPECT_EQ(idsOf(data), (QStringList{"srv-1", "o-local"}));
    EXPECT_EQ(idsOf(data, QStringLiteral("clientOrderId")), (QStringList{"o-synced", "o-local"}));
    // Compared as text because parsing would hide what a terminal receives: whole numbers written
    // as 0.0, absent values as null instead of left out, and an empty list for an order without
    // lines.
    EXPECT_EQ(rowText(reply.body, "o-local"),
              QByteArray(R"({"id":"o-local","clientOrderId":"o-local","tenantId":null,)"
                         R"("orderNumber":null,"orderType":"TAKEAWAY","status":"OPEN",)"
                         R"("tableId":null,"waiterId":null,"waiterName":null,"subtotal":0.0,)"
                         R"("discountAmount":0.0,"vatAmount":0.0,"serviceCharge":0.0,)"
                         R"("totalAmount":0.0,"paidAmount":0.0,"tipAmount":0.0,"notes":null,)"
                         R"("openedAt":"2026-03-01T09:00:00.000","items":[]})"));
    const QJsonObject synced = data.at(0).toObject();
    // The tenant was stored with the order, yet the reply carries null in its place.
    EXPECT_TRUE(synced.value(QStringLiteral("tenantId")).isNull());
    EXPECT_EQ(synced.value(QStringLiteral("paidAmount")).toDouble(), 10.5);
    EXPECT_EQ(synced.value(QStringLiteral("notes")).toString(), QStringLiteral("pəncərə yanı"));
    EXPECT_EQ(idsOf(synced.value(QStringLiteral("items")).toArray()), (QStringList{"l-1", "l-2"}));
    // The modifiers travel as a string holding JSON, with its quotes escaped, and not as a nested
    // array; a reader has to parse them a second time.
    EXPECT_EQ(rowText(reply.body, "l-1"),
              QByteArray(R"({"id":"l-1","clientItemId":"c-1","productId":"prd_plov",)"
                         R"("productName":"Şah plov","categoryName":"İsti yeməklər",)"
                         R"("quantity":2.0,"unitPrice":18.5,"discountPercent":0.0,)"
                         R"("discountAmount":0.0,"vatRate":0.0,"totalAmount":37.0,)"
                         R"("modifiers":"[{\"id\":\"m1\"}]","notes":null,"status":"SENT",)"
                         R"("kitchenId":"kitchen"})"));
    // Searching the whole body covers the nested lines too, where a check on single fields could
    // miss a tenant id.
    EXPECT_FALSE(reply.body.contains(kOtherTenant.toUtf8()));
    EXPECT_FALSE(reply.body.contains(kMasterTenant.toUtf8()));
}

TEST_F(LanServerTest, TablesAndMenuAreTheRestaurantsRowsInactiveIncluded)
{
    CatalogSeed::loadInto(db());
    // The foreign rows carry "foreign" in their ids, so one text search over each body at the end
    // of the test can show that none came through.
    wait(db().transaction([this](Session &s) {
        db().restaurantTables().insert(
                s, RestaurantTablesCompanion::insert("tbl_foreign", kOtherTenant, "99"));
        db().categories().insert(s,
                                 CategoriesCompanion::insert("cat_foreign", kOtherTenant, "Yad"));
        db().products().insert(s, ProductsCompanion::insert("prd_foreign", kOtherTenant, "Yad", 1));
    }));
    // The same seed that filled the store serves as the expected result, so the test needs no list
    // of ids of its own.
    const QJsonObject seed = CatalogSeed::read();
    startServer();

    const LanReply tables = get(QStringLiteral("/tables"));
    ASSERT_EQ(tables.status, 200);
    const QJsonArray tableRows =
            QJsonDocument::fromJson(tables.body).object().value(QStringLiteral("data")).toArray();
    // Equal lists mean that the rows come in the seed's order, with no inactive table dropped and
    // the foreign one absent.
    EXPECT_EQ(idsOf(tableRows), idsOf(seed.value(QStringLiteral("tables")).toArray()));
    EXPECT_EQ(rowText(tables.body, "tbl_salon_1"),
              QByteArray(R"({"id":"tbl_salon_1","tenantId":null,"number":"1","floor":"Salon",)"
                         R"("capacity":4,"status":"FREE","qrKey":null,"isActive":true})"));

    const LanReply menu = get(QStringLiteral("/menu"));
    ASSERT_EQ(menu.status, 200);
    // Unlike /tables, the menu's "data" is an object holding three lists, hence toObject() here.
    const QJsonObject data =
            QJsonDocument::fromJson(menu.body).object().value(QStringLiteral("data")).toObject();
    for (const char *list : {"categories", "products", "combos"}) {
        SCOPED_TRACE(list);
        EXPECT_EQ(idsOf(data.value(QLatin1String(list)).toArray()),
                  idsOf(seed.value(QLatin1String(list)).toArray()));
    }
    EXPECT_EQ(rowText(menu.body, "prd_plov"),
              QByteArray(R"({"id":"prd_plov","tenantId":null,"categoryId":"cat_hot",)"
                         R"("sku":"HOT-001","barcode":null,"name":"Şah plov","description":null,)"
                         R"("imageUrl":null,"price":18.5,"cost":7.2,"vatRate":18.0,"unit":null,)"
                         R"("trackStock":false,"stockQuantity":0.0,"reorderPoint":0.0,)"
                         R"("isActive":true,"modifiers":null})"));
    EXPECT_TRUE(rowText(menu.body, "cat_hot").startsWith(R"({"id":"cat_hot","tenantId":null,)"));
    // Checks the tail of the combo alone: the fields after its contents, ending in the sort order.
    EXPECT_TRUE(rowText(menu.body, "cmb_business_lunch")
                        .endsWith(R"(,"isActive":true,"sortOrder":1})"));

    // The seed's inactive rows are served, marked inactive.
    for (const auto &[body, list] : {std::pair{tables.body, QStringLiteral("tables")},
                                     std::pair{menu.body, QStringLiteral("products")}}) {
        SCOPED_TRACE(list.toStdString());
        for (const QJsonValue &row : seed.value(list).toArray()) {
            const QJsonObject seeded = row.toObject();
            // A seed row that does not mention isActive counts as active and is passed over.
            if (seeded.value(QStringLiteral("isActive")).toBool(true))
                continue;
            const QByteArray served =
                    rowText(body, seeded.value(QStringLiteral("id")).toString().toUtf8());
            // The two lists need different endings because a product still has "modifiers" after
            // "isActive", while a table ends with it. A row missing from the body gives an empty
            // text here and fails as well.
            EXPECT_TRUE(served.endsWith(list == QStringLiteral("tables")
                                                ? R"("isActive":false})"
                                                : R"("isActive":false,"modifiers":null})"))
                    << served.constData();
        }
    }
    for (const QByteArray &body : {tables.body, menu.body}) {
        EXPECT_FALSE(body.contains("foreign"));
        EXPECT_FALSE(body.contains(kMasterTenant.toUtf8()));
    }
}

TEST_F(LanServerTest, PeersListTheMasterThenEachPeerOnlineForFifteenWholeSeconds)
{
    startServer();
    // With no peer heard yet the master lists itself alone, under its own address and always as
    // the first entry the later checks step over.
    EXPECT_EQ(get(QStringLiteral("/sync/peers")).body,
              QByteArray(R"({"data":[{"deviceId":")") + kMasterId.toLatin1()
                      + R"(","ip":"10.0.0.1","role":"master","online":true}]})");

    hearPeer(QStringLiteral("pos-1700000000500"), QStringLiteral("10.0.0.7"), 1);
    // Each case sets the clock from this moment and not from the previous case, so the silences do
    // not add up.
    const QDateTime heard = now;
    struct Case
    {
        qint64 silentMs;
        bool online;
    };
    // The edge lies between 14999 ms, which is 14 whole seconds and still online, and 15000 ms,
    // which is 15 and offline.
    for (const Case &c : {Case{0, true}, Case{14000, true}, Case{14999, true}, Case{15000, false},
                          Case{15001, false}}) {
        SCOPED_TRACE(c.silentMs);
        now = heard.addMSecs(c.silentMs);
        const QJsonArray peers =
                getJson(QStringLiteral("/sync/peers")).value(QStringLiteral("data")).toArray();
        // Two entries are expected in the offline cases too: a silent peer stays in the list here
        // and changes its flag.
        ASSERT_EQ(peers.size(), 2);
        const QJsonObject peer = peers.at(1).toObject();
        EXPECT_EQ(peer.value(QStringLiteral("deviceId")).toString(),
                  QStringLiteral("pos-1700000000500"));
        EXPECT_EQ(peer.value(QStringLiteral("ip")).toString(), QStringLiteral("10.0.0.7"));
        EXPECT_EQ(peer.value(QStringLiteral("role")).toString(), QStringLiteral("slave"));
        EXPECT_EQ(peer.value(QStringLiteral("online")).toBool(), c.online);
    }
}

TEST_F(LanServerTest, AStoreThatCannotBeReadIsASignedServerErrorAndServingGoesOn)
{
    CatalogSeed::loadInto(db());
    wait(db().transaction([this](Session &s) {
        // Gives /orders/open an order whose lines it has to look up, so the case without
        // order_items has a read that can fail.
        db().orders().insert(s, OrdersCompanion::insert("o-open", kMasterTenant, "DINE_IN"));
    }));
    startServer();
    // /orders/open appears twice because it reads two tables, and losing either one must give the
    // same kind of answer.
    const struct
    {
        const char *path;
        const char *table; // the table its read needs
    } cases[] = {{"/orders/open", "order_items"},
                 {"/orders/open", "orders"},
                 {"/tables", "restaurant_tables"},
                 {"/menu", "combos"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " without " + c.table);
        const QString path = QString::fromLatin1(c.path);
        const QString table = QString::fromLatin1(c.table);
        // Renaming the table makes the route's query fail while the store stays open and the rows
        // survive. arg() fills both places of %1.
        rawExec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_away").arg(table));
        // Signed (the client takes nothing else), with the failure's text.
        const LanReply failed = get(path);
        EXPECT_EQ(failed.status, 500);
        const QJsonObject body = QJsonDocument::fromJson(failed.body).object();
        // The body holds the one key "error" and no partial data beside it.
        EXPECT_EQ(body.keys(), QStringList{QStringLiteral("error")});
        EXPECT_TRUE(body.value(QStringLiteral("error")).toString().contains(table))
                << failed.body.constData();
        // The message may name the table but must not carry the tenant id the query was made for.
        EXPECT_FALSE(failed.body.contains(kMasterTenant.toUtf8()));

        // The interface still answers, and the same route once the store reads again.
        EXPECT_EQ(get(QStringLiteral("/health")).status, 200);
        // Undone inside the loop, since the cases share one store and the next one needs the other
        // tables whole.
        rawExec(QStringLiteral("ALTER TABLE %1_away RENAME TO %1").arg(table));
        EXPECT_EQ(get(path).status, 200);
    }
}

TEST_F(LanServerTest, AnythingElseIsASignedNotFound)
{
    startServer();
    makeClient();
    // Two of the three paths exist but are asked for with another method; they get the same 404 as
    // an unknown path.
    for (const auto &[method, path] :
         {std::pair{QByteArrayLiteral("GET"), QStringLiteral("/nothing")},
          std::pair{QByteArrayLiteral("POST"), QStringLiteral("/orders/open")},
          std::pair{QByteArrayLiteral("DELETE"), QStringLiteral("/tables")}}) {
        SCOPED_TRACE(path.toStdString());
        const LanReply reply = waitOrThrow(client->request(method, path));
        EXPECT_EQ(reply.status, 404);
        // A plain text and not JSON, unlike the 500 answer, so a reader must look at the status
        // before parsing.
        EXPECT_EQ(reply.body, QByteArrayLiteral("Route not found"));
    }
}

} // namespace
