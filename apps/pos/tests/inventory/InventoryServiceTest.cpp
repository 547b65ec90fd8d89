// The inventory service against a fake server: byte-exact bodies and queries,
// the manager check, ids in paths, what a failure's kind says, and the lists
// whose latest load wins.
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/PathIdCases.h"

#include "platform/api/ApiClient.h"
#include "core/inventory/InventoryLists.h"
#include "core/inventory/InventoryService.h"
#include "core/inventory/StockMovementSave.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/ops.h"
#include "platform/storage/AppSecureStorage.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QUrl>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// SetUp appends this same prefix to the fake server's base URL, so each path a test registers or
// compares has to start with it.
const QString kInventoryApi = QStringLiteral("/api/v1");
const QString kStock = kInventoryApi + QStringLiteral("/inventory/stock");

// Turns a literal into the JSON value a fake answer carries. A top-level array stays an array and
// anything else goes through object(), so text that does not parse becomes an empty object instead
// of failing the test here.
QJsonValue inventoryJson(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Amounts are written in thousandths to keep them whole numbers: qty(2500) is 2.5 and goes into a
// body as 2.5.
StockQuantity qty(qint64 thousandths)
{
    return StockQuantity::fromThousandths(thousandths);
}

// Fixed, in UTC and with a millisecond part, so the bodies below can spell out occurredAt in full
// as 2025-01-07T14:30:05.120Z whatever the machine's clock or time zone.
const QDateTime kWhen(QDate(2025, 1, 7), QTime(14, 30, 5, 120), Qt::UTC);

// Gives each test its own fake server, a real ApiClient pointed at it and the service on top, so
// what is checked is the HTTP request that really arrives. Tests register answers on backend, run
// a service call to its end with waitOrThrow, then look at the result and the recorded requests.
class InventoryServiceTest : public TempHomeTest
{
public:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Has to come before the client is built, since the client is handed
        // programSecureStorage() two lines down.
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + kInventoryApi,
                                          programSecureStorage());
        // The manager check is a callback that reads the flag when it is called, so a test can
        // change manager after SetUp and still affect the service.
        service = std::make_unique<InventoryService>(*api, [this] { return manager; });
    }
    void TearDown() override
    {
        // Torn down in reverse order of creation: the service was built on *api, so it goes before
        // the client.
        service.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Checks that exactly one request was recorded and returns it. It uses EXPECT because gtest's
    // ASSERT macros cannot be used in a function that returns a value; the empty RecordedRequest
    // keeps constLast() from being called on an empty list. Call clearRequests() first when
    // looping over cases.
    RecordedRequest onlyRequest() const
    {
        EXPECT_EQ(backend.requests().size(), 1);
        return backend.requests().isEmpty() ? RecordedRequest{} : backend.requests().constLast();
    }

    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<InventoryService> service;
    bool manager = true;
};

} // namespace

TEST_F(InventoryServiceTest, SendsEachWriteWithItsBodyByteForByte)
{
    // One row of the table. run is a function, not a ready task, because a QCoro task starts
    // running as soon as it is created; the request must wait until the loop has cleared the log
    // and registered the answer.
    struct Case
    {
        const char *what;
        std::function<QCoro::Task<Result<>>()> run;
        QByteArray method;
        QString path;
        QByteArray body;
    };
    const QList<Case> cases{
            {"category change sends all four, empty ones too",
             [this] {
                 // An update sends empty texts as "", while creating a category leaves them out,
                 // as the next test shows.
                 return service->updateStockCategory("c1", {"Quru", "", "", ""});
             },
             "PATCH", kStock + "/categories/c1",
             R"({"name":"Quru","description":"","iconEmoji":"","color":""})"},
            {"tracking a menu product",
             [this] { return service->updateConfig("p1", qty(5000), true, QStringLiteral("kq")); },
             "PATCH", kStock + "/config/p1",
             R"({"trackStock":true,"reorderPoint":5.0,"unit":"kq"})"},
            {"the threshold alone",
             [this] { return service->updateConfig("p1", qty(2500), std::nullopt, std::nullopt); },
             "PATCH", kStock + "/config/p1", R"({"reorderPoint":2.5})"},
            {"a stock product with only name and unit",
             [this] { return service->createStockProduct({.name = "Un", .unit = "kq"}, {}); },
             "POST", kStock + "/products", R"({"name":"Un","unit":"kq"})"},
            {"a stock product with everything",
             [this] {
                 // The optional numbers are told apart from absent ones: reorderPoint is set to
                 // zero and appears as 0.0, while the row above leaves it unset and has no such
                 // key. The slash in categoryId stays as it is, because percent-encoding applies
                 // to paths and not to JSON bodies.
                 return service->createStockProduct({.name = "Un",
                                                     .categoryId = QStringLiteral("c/1"),
                                                     .unit = "kq",
                                                     .initialStock = qty(12500),
                                                     .reorderPoint = qty(0),
                                                     .cost = 1.2,
                                                     .sku = "U-1"},
                                                    {});
             },
             "POST", kStock + "/products",
             R"({"name":"Un","categoryId":"c/1","unit":"kq","initialStock":12.5,"reorderPoint":0.0,"cost":1.2,"sku":"U-1"})"},
            {"a purchase, zero price sent, empty reason and notes left out",
             [this] {
                 // unitCost is set, so its zero is sent as 0.0 and not dropped like the unset
                 // reason and notes. The quantity 10250 becomes 10.25, without a trailing zero.
                 return service->recordMovement({.productId = "p1",
                                                 .type = StockMovementType::purchase,
                                                 .quantity = qty(10250),
                                                 .unitCost = 0.0,
                                                 .occurredAt = kWhen},
                                                {});
             },
             "POST", kStock + "/movements",
             R"({"productId":"p1","type":"PURCHASE","quantity":10.25,"unitCost":0.0,"occurredAt":"2025-01-07T14:30:05.120Z"})"},
            {"a counted adjustment, exact to the thousandth",
             [this] {
                 // The difference is taken in whole thousandths: 7100 - 10200 = -3100, sent as
                 // -3.1. Subtracting the doubles 7.1 - 10.2 would give -3.0999999999999996 and
                 // break the byte comparison.
                 return service->recordMovement({.productId = "p1",
                                                 .type = StockMovementType::adjustment,
                                                 .quantity = qty(7100) - qty(10200),
                                                 .countedQuantity = qty(7100),
                                                 .expectedStockQuantity = qty(10200),
                                                 .reason = "sayım",
                                                 .occurredAt = kWhen,
                                                 .notes = "N-1"},
                                                {});
             },
             "POST", kStock + "/movements",
             R"({"productId":"p1","type":"ADJUSTMENT","quantity":-3.1,"countedQuantity":7.1,"expectedStockQuantity":10.2,"reason":"sayım","occurredAt":"2025-01-07T14:30:05.120Z","notes":"N-1"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the previous row's request, otherwise onlyRequest() would count two from the
        // second row on.
        backend.clearRequests();
        // Answers whatever method is used, so a wrong one shows up in the comparison with c.method
        // below.
        backend.on("*", c.path, FakeResponse::json(200, QJsonObject{}));
        const Result<> written = waitOrThrow(c.run());
        ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
        const RecordedRequest request = onlyRequest();
        EXPECT_EQ(request.method, c.method);
        // Compares raw bytes and not parsed JSON, so key order and number format count too: 5 in
        // place of 5.0 fails.
        EXPECT_EQ(request.body, c.body);
    }
}

TEST_F(InventoryServiceTest, CreatesACategoryAndReadsItFromEitherAnswerShape)
{
    // Each answer is paired with whether a category can be read from it. The object may sit under
    // data or at the top level, and a null data falls back to the top level. A data that is a
    // string, or a bare array, gives a failure.
    const QList<std::pair<const char *, bool>> answers{
            {R"({"data":{"id":"c9","name":"Quru"}})", true},
            {R"({"id":"c9","name":"Quru"})", true},
            {R"({"data":null,"id":"c9","name":"Quru"})", true},
            {R"({"data":"ok"})", false},
            {R"([1])", false},
    };
    for (const auto &[answer, readable] : answers) {
        SCOPED_TRACE(answer);
        backend.clearRequests();
        backend.onJson("POST", kStock + "/categories", 201, inventoryJson(answer));
        const Result<StockCategory> made = waitOrThrow(
                service->createStockCategory({"Quru", "", "", ""}, QStringLiteral("key-1")));
        // All five answers come with status 201, so success here depends on the body being
        // readable and not on the status alone.
        EXPECT_EQ(made.ok(), readable);
        if (made)
            EXPECT_EQ(made.value().id, QStringLiteral("c9"));
        const RecordedRequest request = onlyRequest();
        EXPECT_EQ(request.body, QByteArray(R"({"name":"Quru"})"));
        // The key given by the caller travels as a header and stays out of the body checked above.
        EXPECT_EQ(request.header("Idempotency-Key"), QByteArray("key-1"));
    }
}

TEST_F(InventoryServiceTest, AsksForMovementsWithTheTypeOnlyWhenOneIsSet)
{
    backend.onJson("GET", kStock + "/movements", 200, inventoryJson(R"({"data":[]})"));
    // The default query carries no type but still sends a limit of 200.
    ASSERT_TRUE(waitOrThrow(service->movements(MovementsQuery{})).ok());
    ASSERT_TRUE(waitOrThrow(service->movements(MovementsQuery{StockMovementType::waste})).ok());
    const QList<RecordedRequest> sent = backend.requests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(0).query.toString(), QStringLiteral("limit=200"));
    // Compared as one string, so the order matters as well: type comes before limit.
    EXPECT_EQ(sent.at(1).query.toString(), QStringLiteral("type=WASTE&limit=200"));
}

TEST_F(InventoryServiceTest, ListsFailWholeOnABrokenElementAndAreEmptyForOtherShapes)
{
    backend.onJson("GET", kStock, 200,
                   inventoryJson(R"({"data":[{"id":"a","name":"A"},{"id":"b"}]})"));
    // The second element has no name. The load fails as a whole instead of returning just the
    // first item, so a short list cannot pass for the full stock.
    EXPECT_FALSE(waitOrThrow(service->listStock()).ok());
    backend.onJson("GET", kStock, 200, inventoryJson(R"({"items":[{"id":"a","name":"A"}]})"));
    const Result<QList<StockItem>> none = waitOrThrow(service->listStock());
    // An object without a data list counts as an empty list and not as a failure, even though it
    // holds items under another key.
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().isEmpty());
    backend.onJson("GET", kStock + "/low-stock", 200,
                   inventoryJson(R"([{"id":"a","name":"A","stockQuantity":1,"reorderPoint":2}])"));
    const Result<QList<StockItem>> low = waitOrThrow(service->lowStock());
    ASSERT_TRUE(low.ok());
    ASSERT_EQ(low.value().size(), 1);
    // This answer is a bare array, which is read as well as the data form. A stock of 1 against a
    // reorder point of 2 gives the level low.
    EXPECT_EQ(low.value().at(0).level(), StockLevel::low);
}

TEST_F(InventoryServiceTest, RefusesStaffWhoAreNotManagersBeforeSending)
{
    manager = false;
    // Reads are behind the manager check too, not just writes.
    EXPECT_FALSE(waitOrThrow(service->listStock()).ok());
    EXPECT_FALSE(waitOrThrow(service->lowStock()).ok());
    const Result<> written = waitOrThrow(service->recordMovement(
            {.productId = "p", .quantity = qty(1000), .occurredAt = kWhen}, {}));
    ASSERT_FALSE(written.ok());
    // The local check reports the same kind as a 400 from the server, so callers can treat both as
    // a definite no.
    EXPECT_EQ(written.failure().kind, FailureKind::refused);
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(InventoryServiceTest, PutsIdsIntoPathsAsOneSegmentOrSendsNothing)
{
    QList<PathIdCase> cases = pathIdCases();
    // Unescaped, the slash would split the id into two segments, ? would start the query and # the
    // fragment. The % itself must become %25 so that it is not read as the start of an escape.
    cases.append({QStringLiteral("a/b?c#%"), QStringLiteral("a%2Fb%3Fc%23%25")});
    // A letter outside ASCII is escaped byte by byte from its UTF-8 form, here C9 99, and the
    // space becomes %20 and not a plus sign.
    cases.append({QStringLiteral("ə 1"), QStringLiteral("%C9%99%201")});
    for (const PathIdCase &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        backend.clearRequests();
        // A case without a segment is an id that cannot go into a path. No answer is registered
        // for it, and both calls below must fail without a request.
        if (c.segment) {
            // Answers are registered under the decoded path, while the check at the end of the
            // loop compares the encoded one. For a%2Fb%3Fc%23%25 the route ends in a/b?c#%.
            const QString segment = QUrl::fromPercentEncoding(c.segment->toUtf8());
            backend.onJson("PATCH", kStock + "/config/" + segment, 200, QJsonObject{});
            backend.onJson("DELETE", kStock + "/categories/" + segment, 200, QJsonObject{});
        }
        const Result<> config =
                waitOrThrow(service->updateConfig(c.id, qty(1000), std::nullopt, std::nullopt));
        const Result<> removed = waitOrThrow(service->deleteStockCategory(c.id));
        EXPECT_EQ(config.ok(), c.segment.has_value());
        EXPECT_EQ(removed.ok(), c.segment.has_value());
        // Expects the two paths in call order with a space between them, or an empty string when
        // nothing may be sent.
        EXPECT_EQ(pathsSentBesides(backend.requests(), {}),
                  c.segment ? pathFor(c, kStock + "/config/") + " "
                                  + pathFor(c, kStock + "/categories/")
                            : std::string());
    }
}

TEST_F(InventoryServiceTest, TellsARefusalFromAnUnknownOutcomeAndTakesADeleteOf404AsDone)
{
    struct Case
    {
        int status;
        bool hangUp;
        // Empty means the write is expected to succeed.
        std::optional<FailureKind> kind;
    };
    // A 4xx is the server's clear no, so nothing was written. After a 5xx or a dropped connection
    // the write may or may not have happened, so these share the kind unreachable.
    const QList<Case> cases{
            {201, false, std::nullopt},
            {400, false, FailureKind::refused},
            {409, false, FailureKind::refused},
            {500, false, FailureKind::unreachable},
            {503, false, FailureKind::unreachable},
            {0, true, FailureKind::unreachable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        FakeResponse answer = FakeResponse::json(c.status, QJsonObject{{"message", "Olmaz"}});
        // The row with status 0 tests a connection closed without an answer; its status is just a
        // filler.
        answer.hangUp = c.hangUp;
        backend.on("POST", kStock + "/movements", answer);
        const Result<> written = waitOrThrow(service->recordMovement(
                {.productId = "p", .quantity = qty(1000), .occurredAt = kWhen},
                QStringLiteral("k")));
        EXPECT_EQ(written.ok(), !c.kind.has_value());
        if (!written.ok()) {
            EXPECT_EQ(written.failure().kind, *c.kind);
            // The server's own message is checked for the 400 row, where it must reach the caller
            // unchanged.
            if (c.status == 400)
                EXPECT_EQ(written.failure().message, QStringLiteral("Olmaz"));
        }
    }
    backend.onJson("DELETE", kStock + "/categories/c1", 404, QJsonObject{{"message", "Not found"}});
    // A category that is already gone is what the delete wanted, so 404 is success. The 403 below
    // shows that other refusals still fail.
    EXPECT_TRUE(waitOrThrow(service->deleteStockCategory("c1")).ok());
    backend.onJson("DELETE", kStock + "/categories/c1", 403, QJsonObject{{"message", "No"}});
    EXPECT_FALSE(waitOrThrow(service->deleteStockCategory("c1")).ok());
}

TEST_F(InventoryServiceTest, RefusesTextsLongerThanTheServerTakes)
{
    // One character over the limit, the smallest length that must be refused.
    const QString longName(InventoryService::kMaxNameLength + 1, QLatin1Char('x'));
    EXPECT_FALSE(
            waitOrThrow(service->createStockProduct({.name = longName, .unit = "kq"}, {})).ok());
    EXPECT_FALSE(waitOrThrow(service->updateStockCategory("c", {longName, "", "", ""})).ok());
    const QString longNote(InventoryService::kMaxTextLength + 1, QLatin1Char('x'));
    EXPECT_FALSE(waitOrThrow(service->recordMovement({.productId = "p",
                                                      .quantity = qty(1),
                                                      .occurredAt = kWhen,
                                                      .notes = longNote},
                                                     {}))
                         .ok());
    // The lengths are checked before sending, so none of the three calls reaches the server.
    EXPECT_TRUE(backend.requests().isEmpty());
}

// A reload started later wins even when an earlier, slower load answers after it.
TEST_F(InventoryServiceTest, AListKeepsTheAnswerOfItsLatestLoad)
{
    int calls = 0;
    backend.on("GET", kStock, [&calls](const RecordedRequest &) {
        ++calls;
        // The first request is answered late with the old list and the second at once with the new
        // one, so the answers come back in the opposite order to the loads.
        const bool slow = calls == 1;
        return FakeResponse::json(200,
                                  inventoryJson(slow ? R"([{"id":"old","name":"Old"}])"
                                                     : R"([{"id":"new","name":"New"}])"),
                                  slow ? 400 : 0);
    });
    StockListHolder list([this] { return service->listStock(); });
    QSignalSpy changes(&list, &StockListHolder::changed);
    list.reload();
    // The second reload must wait until the server has seen the first request. Otherwise the newer
    // load could arrive as call 1 and get the slow, old answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000));
    list.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list.isLoading(); }, 10000));
    ASSERT_TRUE(list.state().hasData());
    ASSERT_EQ(list.state().value.size(), 1);
    EXPECT_EQ(list.state().value.at(0).id, QStringLiteral("new"));
    // Two reloads have raised one signal by the time loading ends: starting a load does not emit
    // changed.
    EXPECT_EQ(changes.count(), 1);

    // A failed reload keeps the list shown before it.
    backend.onJson("GET", kStock, 500, QJsonObject{});
    list.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list.isLoading(); }, 10000));
    // Error and data stand side by side in the state, so a view can report the failure and still
    // show the items.
    EXPECT_TRUE(list.state().hasError());
    EXPECT_TRUE(list.state().hasValue);
    EXPECT_EQ(list.state().value.at(0).id, QStringLiteral("new"));
}

// A recorded movement is never sent again: after a threshold failure the next
// save sends the threshold alone; a stale count is said in the terminal's words.
TEST_F(InventoryServiceTest, ASaveSendsTheMovementOnceAndThenTheThresholdAlone)
{
    backend.onJson("POST", kStock + "/movements", 201, QJsonObject{});
    backend.onJson("PATCH", kStock + "/config/p1", 500, QJsonObject{{"message", "later"}});
    // The same form is used again further down, where it becomes a counted adjustment.
    StockMovementForm form{.productId = "p1", .quantity = qty(1000), .occurredAt = kWhen};
    // The movement goes first and is accepted, then the threshold gets a 500. The result names the
    // step that failed, which tells the caller that the movement is already recorded.
    const StockMovementSaved first = waitOrThrow(saveStockMovement(
            *service, {.movement = form, .idempotencyKey = "k", .newReorderPoint = qty(3000)},
            "p1"));
    EXPECT_EQ(first.step, StockMovementSaved::Step::thresholdFailed);
    backend.onJson("PATCH", kStock + "/config/p1", 200, QJsonObject{});
    // It is up to the caller to leave the movement out of the second save; with no movement given,
    // just the threshold is sent.
    const StockMovementSaved second = waitOrThrow(saveStockMovement(
            *service, {.movement = std::nullopt, .newReorderPoint = qty(3000)}, "p1"));
    EXPECT_EQ(second.step, StockMovementSaved::Step::done);
    EXPECT_EQ(backend.countOf("POST", kStock + "/movements"), 1);
    // Two in all: the one that failed with 500 and the one that succeeded.
    EXPECT_EQ(backend.countOf("PATCH", kStock + "/config/p1"), 2);

    backend.onJson("POST", kStock + "/movements", 409, QJsonObject{{"message", "conflict"}});
    // A counted adjustment carries the stock it was based on, 10.2 here, next to the 7.1 counted.
    // The 409 then stands for stock that has changed since the count.
    form.type = StockMovementType::adjustment;
    form.countedQuantity = qty(7100);
    form.expectedStockQuantity = qty(10200);
    const StockMovementSaved stale = waitOrThrow(
            saveStockMovement(*service, {.movement = form, .idempotencyKey = "k2"}, "p1"));
    EXPECT_EQ(stale.step, StockMovementSaved::Step::movementFailed);
    ASSERT_TRUE(stale.failure.has_value());
    // The server's text "conflict" is replaced by the translated request to count again.
    EXPECT_EQ(stale.failure->message, t(tr::opsStockChangedRecount));
}
