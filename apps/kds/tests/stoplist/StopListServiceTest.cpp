/*
 * Checks the stop list service from the HTTP answer up to the typed result, and from an edit down
 * to the request sent. Loads are tested for the list shapes they accept, the query they build, and
 * what happens when a newer load overtakes an older one. Edits are tested for path encoding, for
 * going out one at a time per product, and for the value kept after a refusal. Held answers in the
 * fake back end fix the order of events. The last test reads typed text as a limit and needs no
 * services.
 */
#include "core/stoplist/StopListService.h"

#include "fixtures/KdsServicesFixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace velmora::platform;

using velmora::kds::StopListService;
using velmora::kds::stoplist::LimitInput;
using velmora::kds::stoplist::StopProduct;

namespace {

// The one message expected for an answer whose shape or field types cannot be read, whichever
// field is at fault.
const QString kMalformed = QStringLiteral("Exception: Server cavabı düzgün deyil");

// Builds one well-formed entry, so a case varies only the id and the limit. The kitchen is null on
// purpose: a null there is accepted, while a number is refused.
QJsonObject product(const QString &id, const QJsonValue &limit = QJsonValue::Null)
{
    return {{"id", id},
            {"name", "Plov"},
            {"categoryName", "İsti"},
            {"kitchenName", QJsonValue::Null},
            {"stopLimit", limit}};
}

class StopListServiceTest : public KdsServicesTest
{
protected:
    StopListService &stopList() { return services->stopList(); }
    // An empty optional means the load was overtaken by a newer one and has no outcome to show. A
    // failure is different: it arrives as a Result that is not ok.
    std::optional<Result<QList<StopProduct>>> load(StopListService::Filter filter = {})
    {
        return waitOrThrow(stopList().loadProducts(std::move(filter)));
    }
    static QString productsPath() { return path("/menu/products/stop-list"); }
};

TEST_F(StopListServiceTest, ListAnswersAreReadOneWay)
{
    struct Case
    {
        const char *name;
        // Sent with status 200 in each case, so a failure here comes from reading the body and not
        // from the HTTP status.
        QJsonValue answer;
        QStringList ids;      // when read
        QString failure = {}; // else
        // Compared only for the first product, and only when the list is not empty. No value means
        // the product has no limit, which differs from a limit of 0.
        std::optional<qint64> firstLimit = std::nullopt;
        QString firstName = QStringLiteral("Plov");
    };
    // The same two entries are wrapped in different ways, so the first cases differ only in where
    // the list sits. A null "data" falls through to "items", but a "data" that is an object is an
    // error even if it holds a list itself. With neither key the result is an empty list, not a
    // failure. Fractions are cut toward zero: 3.7 gives 3 and -2.9 gives -2, where rounding down
    // would give -3. The value 1e300 does not fit a qint64 and makes the answer malformed.
    const QJsonArray two{product("p1"), product("p2")};
    const Case cases[] = {
            {"a bare array", two, {"p1", "p2"}},
            {"data", QJsonObject{{"data", two}}, {"p1", "p2"}},
            {"data null, items",
             QJsonObject{{"data", QJsonValue::Null}, {"items", two}},
             {"p1", "p2"}},
            {"neither", QJsonObject{{"total", 3}}, {}},
            {"a text", QJsonValue(QStringLiteral("no")), {}},
            {"data no list", QJsonObject{{"data", QJsonObject{{"items", two}}}}, {}, kMalformed},
            {"items no list", QJsonObject{{"items", 3}}, {}, kMalformed},
            {"entries that are no objects skipped",
             QJsonArray{1, "x", product("p1"), QJsonValue::Null},
             {"p1"}},
            {"a fraction cut", QJsonArray{product("p1", 3.7)}, {"p1"}, {}, 3},
            {"a negative fraction cut", QJsonArray{product("p1", -2.9)}, {"p1"}, {}, -2},
            {"a missing name",
             QJsonArray{QJsonObject{{"id", "p1"}}},
             {"p1"},
             {},
             std::nullopt,
             "—"},
            {"a number id", QJsonArray{QJsonObject{{"id", 7}}}, {}, kMalformed},
            {"a number name", QJsonArray{QJsonObject{{"id", "p1"}, {"name", 7}}}, {}, kMalformed},
            {"a text limit", QJsonArray{product("p1", "5")}, {}, kMalformed},
            {"a limit no double holds", QJsonArray{product("p1", 1e300)}, {}, kMalformed},
            {"a number kitchen",
             QJsonArray{QJsonObject{{"id", "p1"}, {"kitchenName", 1}}},
             {},
             kMalformed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.onJson("GET", productsPath(), 200, c.answer);
        const auto answer = load();
        ASSERT_TRUE(answer.has_value());
        if (!c.failure.isEmpty()) {
            ASSERT_FALSE(answer->ok());
            EXPECT_EQ(answer->failure().message, c.failure);
            // A failed answer has no value to read, so the checks on the list below must not run.
            continue;
        }
        ASSERT_TRUE(answer->ok()) << answer->failure().message.toStdString();
        QStringList ids;
        for (const StopProduct &p : answer->value())
            ids.append(p.id);
        EXPECT_EQ(ids, c.ids);
        if (!ids.isEmpty()) {
            EXPECT_EQ(answer->value().first().stopLimit, c.firstLimit);
            EXPECT_EQ(answer->value().first().name, c.firstName);
        }
    }
}

TEST_F(StopListServiceTest, QueryCarriesOnlyWhatIsChosen)
{
    backend.onJson("GET", productsPath(), 200, QJsonArray{});
    struct Case
    {
        const char *name;
        StopListService::Filter filter;
        QString query;
    };
    const Case cases[] = {
            {"nothing", {}, ""},
            {"blanks only", {.search = "   "}, ""},
            {"trimmed search", {.search = " plov "}, "search=plov"},
            {"all three",
             {.search = "a", .categoryId = "cat_hot", .kitchenId = "bar"},
             "search=a&categoryId=cat_hot&kitchenId=bar"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The requests of earlier cases would otherwise add to the count, which must be exactly
        // one for this case.
        backend.clearRequests();
        ASSERT_TRUE(load(c.filter).has_value());
        ASSERT_EQ(backend.requestsTo(productsPath()).size(), 1);
        // Blank filters leave no trace: a search of three spaces gives an empty query, not
        // "search=". The order search, categoryId, kitchenId is part of what is compared.
        EXPECT_EQ(backend.requestsTo(productsPath()).first().query.toString(), c.query);
    }
}

TEST_F(StopListServiceTest, AnOlderLoadAnsweredLastIsDropped)
{
    int asked = 0;
    backend.on("GET", productsPath(), [&asked](const RecordedRequest &) {
        FakeResponse answer = FakeResponse::json(
                200,
                QJsonArray{product(asked == 0 ? QStringLiteral("old") : QStringLiteral("new"))});
        // Only the first request is held. The counter goes up after the comparison, and after the
        // id above was chosen, so request one is "old" and held and later ones are "new" and
        // answered at once.
        answer.held = asked++ == 0;
        return answer;
    });
    // The outer optional tells whether the older load has finished, and the inner one is what it
    // returned. Both are needed, because finishing with an empty result is the outcome under test.
    std::optional<std::optional<Result<QList<StopProduct>>>> older;
    QCoro::connect(stopList().loadProducts({}), &backend,
                   [&older](auto answer) { older = answer; });
    // Waiting until the first request has reached the back end fixes the order. Otherwise the
    // newer load might be the one that is held.
    ASSERT_TRUE(QTest::qWaitFor([this] { return backend.heldCount() == 1; }, 5000));
    const auto newer = load();
    ASSERT_TRUE(newer.has_value() && newer->ok());
    EXPECT_EQ(newer->value().first().id, "new");
    backend.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&older] { return older.has_value(); }, 5000));
    // The older load does finish, but with an empty optional, so its caller cannot show "old" over
    // "new".
    EXPECT_FALSE(older->has_value());
}

TEST_F(StopListServiceTest, ChoicesThatCannotBeReadGiveNone)
{
    const QString categories = path("/menu/categories");
    // The list has one object without a name and one plain number. The number is skipped and the
    // missing name is shown as a dash, which leaves a single category.
    backend.onJson("GET", categories, 200,
                   QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "c1"}}, 5}}});
    const auto read = waitOrThrow(stopList().loadCategories());
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 1);
    EXPECT_EQ(read->first().name, "—");
    // A "data" that is no list and a name that is no text each give no choices at all, rather than
    // a shortened list.
    for (const QJsonValue &bad : {QJsonValue(QJsonObject{{"data", 3}}),
                                  QJsonValue(QJsonArray{QJsonObject{{"id", "k"}, {"name", 2}}})}) {
        backend.onJson("GET", path("/menu/kitchens"), 200, bad);
        EXPECT_FALSE(waitOrThrow(stopList().loadKitchens()).has_value());
    }
    backend.onJson("GET", categories, 500, QJsonObject{});
    EXPECT_FALSE(waitOrThrow(stopList().loadCategories()).has_value());
}

TEST_F(StopListServiceTest, HostileIdsStayOneSegmentOrAreNotSent)
{
    // The fake back end is given the plain id, while the check below looks at the path as sent.
    // The slash, question mark, hash and percent sign must travel as %2F, %3F, %23 and %25, or the
    // id would be split into more segments, a query or a fragment.
    backend.onJson("PATCH", path("/menu/products/a/b?c#%"), 200, QJsonObject{});
    const auto sent = waitOrThrow(stopList().setLimit(QStringLiteral("a/b?c#%"), 4));
    EXPECT_TRUE(sent.result.ok());
    ASSERT_EQ(backend.requests().size(), 1);
    EXPECT_EQ(backend.requests().first().encodedPath, path("/menu/products/a%2Fb%3Fc%23%25"));
    EXPECT_EQ(backend.requests().first().method, "PATCH");
    // Encoding cannot help with these: dot segments are resolved away in a URL, and an empty id
    // would address the collection. They are refused locally, which is why the request count below
    // stays at 1.
    for (const QString &id : {QStringLiteral(".."), QStringLiteral("."), QString()}) {
        SCOPED_TRACE(id.toStdString());
        const auto refused = waitOrThrow(stopList().setLimit(id, 4));
        EXPECT_FALSE(refused.result.ok());
    }
    EXPECT_EQ(backend.requests().size(), 1);
}

TEST_F(StopListServiceTest, EditsOfOneProductGoOutInOrderAndARefusalKeepsTheServersValue)
{
    backend.onJson("GET", productsPath(), 200, QJsonArray{product("p1", 9)});
    // Loading first tells the service that the server's value is 9, so there is a known value
    // before the edits begin.
    ASSERT_TRUE(load().has_value());
    const QString p1 = path("/menu/products/p1");
    QList<QJsonValue> received;
    backend.on("PATCH", p1, [&received](const RecordedRequest &request) {
        received.append(request.json().value("stopLimit"));
        FakeResponse answer = request.json().value("stopLimit").toInt() == -3
                ? FakeResponse::json(400, QJsonObject{{"message", "stopLimit must be 0 or more"}})
                : FakeResponse::json(200, QJsonObject{});
        // The value was appended above, so a size of 1 means this is the first edit. Only that one
        // is held.
        answer.held = received.size() == 1;
        return answer;
    });
    std::optional<StopListService::LimitAnswer> first;
    std::optional<StopListService::LimitAnswer> second;
    QCoro::connect(stopList().setLimit("p1", 1), &backend, [&first](auto a) { first = a; });
    QCoro::connect(stopList().setLimit("p1", 12), &backend, [&second](auto a) { second = a; });
    ASSERT_TRUE(QTest::qWaitFor([this] { return backend.heldCount() == 1; }, 5000));
    // Gives a second request time to arrive if it were sent too early. Without this pause the next
    // check could pass just because it ran first.
    QTest::qWait(100);
    // The second waits for the first's answer.
    EXPECT_EQ(received.size(), 1);
    backend.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first && second; }, 5000));
    EXPECT_EQ(received, (QList<QJsonValue>{1, 12}));
    EXPECT_TRUE(second->result.ok());

    const auto refused = waitOrThrow(stopList().setLimit("p1", -3));
    ASSERT_FALSE(refused.result.ok());
    EXPECT_TRUE(refused.result.failure().message.startsWith("Limit yenilənmədi: "));
    // The value kept is 12, the last edit the server accepted. It is neither the 9 that was loaded
    // nor the refused -3.
    EXPECT_EQ(refused.kept, 12);

    const auto cleared = waitOrThrow(stopList().setLimit("p1", std::nullopt));
    EXPECT_TRUE(cleared.result.ok());
    // Clearing a limit sends an explicit null. If the key were left out, value() would give
    // Undefined, for which isNull() is false.
    EXPECT_TRUE(received.last().isNull());
}

TEST(StopLimitInput, TypedTextReadsAsALimit)
{
    using Kind = LimitInput::Kind;
    struct Case
    {
        QString text;
        Kind kind;
        qint64 value = 0;
    };
    // Spaces around a number are ignored, and a sign is allowed. Text that is not a whole number
    // clears the limit, including "1.5" and "1 2". A whole number outside the signed 32-bit range
    // is kept apart from that: 2147483647 is a value and 2147483648 is outOfRange, as is a number
    // too long for 64 bits.
    const Case cases[] = {
            {"5", Kind::value, 5},
            {" 07 ", Kind::value, 7},
            {"-3", Kind::value, -3},
            {"+4", Kind::value, 4},
            {"0", Kind::value, 0},
            {"", Kind::clear},
            {"  ", Kind::clear},
            {"abc", Kind::clear},
            {"1.5", Kind::clear},
            {"1 2", Kind::clear},
            {"2147483647", Kind::value, 2147483647},
            {"2147483648", Kind::outOfRange},
            {"-2147483649", Kind::outOfRange},
            {"99999999999999999999999", Kind::outOfRange},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const LimitInput read = LimitInput::parse(c.text);
        EXPECT_EQ(read.kind, c.kind);
        // For the other kinds the value has no meaning, so it is not compared.
        if (c.kind == Kind::value)
            EXPECT_EQ(read.value, c.value);
    }
}

} // namespace
