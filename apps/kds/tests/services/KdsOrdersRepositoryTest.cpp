/*
 * Checks how the orders repository turns server answers into orders and kitchens, and which
 * requests it sends for them. Parsing is tested alone with JSON texts, the rest through the fake
 * backend with its recorded requests. Loading active orders falls back to a second address after a
 * 400, while other failures reach the caller; loading kitchens instead swallows its failures into
 * an empty list. The fixture's clock, now, fixes the time window that is asked for.
 */
#include "fixtures/KdsServicesFixture.h"

#include "core/orders/OrdersRepository.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace velmora::orders;

namespace {

using velmora::kds::KdsOrder;

class KdsOrdersTest : public KdsServicesTest
{
protected:
    velmora::kds::OrdersRepository &orders() { return services->orders(); }

    // Only a JSON object comes through: a text whose top level is a list would turn into an empty
    // object here.
    static QJsonValue body(const char *text) { return QJsonDocument::fromJson(text).object(); }
    static QStringList idsOf(const QList<KdsOrder> &list)
    {
        QStringList ids;
        for (const KdsOrder &order : list)
            ids.append(order.id);
        return ids;
    }
};

TEST_F(KdsOrdersTest, ReadsBothListShapesSkippingWhatIsNotAnOrder)
{
    struct Case
    {
        const char *name;
        const char *body;
        QStringList ids;
    };
    // Orders come out oldest first: b opened at 11:30 and a at 11:00 give a, b. Entries that are
    // not objects or have no status are dropped one by one and the others stay. A list outside
    // "data" is not read at all.
    const Case cases[] = {
            {"items",
             R"({"data":{"items":[
                {"id":"b","status":"OPEN","openedAt":"2026-03-04T11:30:00Z"},
                {"id":"a","status":"OPEN","openedAt":"2026-03-04T11:00:00Z"}]}})",
             {"a", "b"}},
            {"bare list", R"({"data":[{"id":"a","status":"READY"},5,"x"]})", {"a"}},
            {"one without status",
             R"({"data":[
                {"id":"c","status":"OPEN","openedAt":"2026-03-04T11:50:00Z"},
                {"id":"bad","openedAt":"2026-03-04T10:00:00Z"},
                {"id":"a","status":"OPEN","openedAt":"2026-03-04T09:00:00Z"}]})",
             {"a", "c"}},
            {"items null", R"({"data":{"items":null}})", {}},
            {"items not a list", R"({"data":{"items":{"id":"a"}}})", {}},
            {"no data", R"({"items":[{"id":"a","status":"OPEN"}]})", {}},
            {"data a text", R"({"data":"none"})", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsOf(velmora::kds::OrdersRepository::parseOrdersPayload(body(c.body), now)),
                  c.ids);
    }
    EXPECT_TRUE(velmora::kds::OrdersRepository::parseOrdersPayload(QJsonArray{}, now).isEmpty());
}

TEST_F(KdsOrdersTest, AsksForTheActiveOrdersOfTheLastEightHours)
{
    // The local time is four hours ahead of UTC, so 14:30:15.250 is 10:30:15.250 UTC, and eight
    // hours earlier gives the fromDate 02:30:15.250Z below. A window computed in local time but
    // marked as UTC would be four hours off.
    now = QDateTime(QDate(2026, 3, 4), QTime(14, 30, 15, 250), QTimeZone(4 * 3600));
    backend.onJson("GET", path("/orders"), 200,
                   body(R"({"data":{"items":[{"id":"a","status":"OPEN"}]}})"));
    EXPECT_EQ(idsOf(waitOrThrow(orders().fetchActive())), QStringList{"a"});
    const RecordedRequest request = backend.requestsTo(path("/orders")).value(0);
    const QList<QPair<QString, QString>> expected{
            {"status", "OPEN,PREPARING,READY,SERVED"},
            {"limit", "200"},
            {"includeItems", "true"},
            {"fromDate", "2026-03-04T02:30:15.250Z"},
            {"excludePendingAccept", "true"},
            {"includePaidInKitchen", "true"},
    };
    EXPECT_EQ(request.query.queryItems(QUrl::FullyDecoded), expected);
    EXPECT_EQ(backend.countOf("GET", path("/orders/open")), 0);
}

TEST_F(KdsOrdersTest, AServerRefusingTheParametersIsAskedForItsOpenOrdersEveryTime)
{
    backend.onJson("GET", path("/orders"), 400, QJsonObject{{"message", "fromDate"}});
    backend.onJson("GET", path("/orders/open"), 200,
                   body(R"({"data":[{"id":"p","status":"OPEN","pendingAccept":true}]})"));
    // The second load shows that the refusal is not remembered: the full query is tried first
    // again, and its 400 leads to the open orders once more.
    for (int load = 1; load <= 2; ++load) {
        const QList<KdsOrder> list = waitOrThrow(orders().fetchActive());
        ASSERT_EQ(list.size(), 1);
        EXPECT_TRUE(list[0].pendingAccept) << "the fallback list is taken as it is";
        EXPECT_EQ(backend.countOf("GET", path("/orders/open")), load);
        EXPECT_TRUE(backend.requestsTo(path("/orders/open")).value(0).query.isEmpty());
    }
    backend.onJson("GET", path("/orders/open"), 500, QJsonObject{});
    // When the fallback fails too, the caller gets its status, 500, and not the 400 that led
    // there.
    EXPECT_EQ(failureOf(orders().fetchActive()).status(), 500);
}

TEST_F(KdsOrdersTest, OtherFailuresOfTheListReachTheCaller)
{
    // Only a 400 means that the parameters were refused. The 401 comes straight back because this
    // test stores no refresh token to renew with.
    for (int status : {401, 403, 404, 500}) {
        SCOPED_TRACE(status);
        backend.onJson("GET", path("/orders"), status, QJsonObject{});
        EXPECT_EQ(failureOf(orders().fetchActive()).status(), status);
    }
    EXPECT_EQ(backend.countOf("GET", path("/orders/open")), 0);
}

TEST_F(KdsOrdersTest, KitchensFailQuietlyIntoAnEmptyList)
{
    struct Case
    {
        const char *name;
        FakeResponse answer;
        QStringList names;
    };
    // A kitchen without a name is kept and shown as a dash, and the number 3 is skipped. A single
    // kitchen without an id, however, empties the whole list, even though the other one is
    // complete.
    const Case cases[] = {
            {"list",
             FakeResponse::json(200, body(R"({"data":[{"id":"k","name":"Mətbəx"},{"id":"b"},3]})")),
             {"Mətbəx", "—"}},
            {"not a list", FakeResponse::json(200, body(R"({"data":{"id":"k"}})")), {}},
            {"one without id",
             FakeResponse::json(200, body(R"({"data":[{"id":"k"},{"name":"x"}]})")),
             {}},
            {"server error", FakeResponse::json(500, QJsonObject{}), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.on("GET", path("/menu/kitchens"), c.answer);
        QStringList names;
        for (const velmora::kds::Kitchen &kitchen : waitOrThrow(orders().fetchKitchens()))
            names.append(kitchen.name);
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(KdsOrdersTest, AStatusChangeSendsTheIdAsOneSegmentAndReadsTheAnswer)
{
    // The route is registered with the decoded path, where the slash in the id looks like a
    // separator. The encoded path checked below is what shows that "a/b" travelled as one segment,
    // a%2Fb.
    backend.on("PATCH", path("/orders/a/b/status"), [](const RecordedRequest &) {
        return FakeResponse::json(
                200,
                QJsonDocument::fromJson(R"({"data":{"id":"a/b","status":"PREPARING"}})").object());
    });
    const std::optional<KdsOrder> answered =
            waitOrThrow(orders().updateStatus("a/b", OrderStatus::preparing));
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, OrderStatus::preparing);
    const RecordedRequest request = backend.requests().value(0);
    EXPECT_EQ(request.encodedPath, path("/orders/a%2Fb/status"));
    EXPECT_EQ(request.json(), (QJsonObject{{"status", "PREPARING"}}));

    // A successful answer that holds no order gives an empty result and no error, so callers must
    // check it before use.
    backend.onJson("PATCH", path("/orders/o1/status"), 200, QJsonObject{{"ok", true}});
    EXPECT_FALSE(waitOrThrow(orders().updateStatus("o1", OrderStatus::ready)));
    backend.onJson("PATCH", path("/orders/o1/status"), 409, QJsonObject{});
    EXPECT_EQ(failureOf(orders().updateStatus("o1", OrderStatus::ready)).status(), 409);
    // Percent-encoding leaves dots as they are, and ".." as a path segment means one level up, so
    // such an id is refused with a parse error.
    EXPECT_THROW(waitOrThrow(orders().updateStatus("..", OrderStatus::ready)),
                 velmora::kds::OrderParseError);
}

} // namespace
