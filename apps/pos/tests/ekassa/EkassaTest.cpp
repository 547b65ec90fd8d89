// The fiscal receipt client: the strict reader of a record, the record fetch
// and its outcomes, the wait for a fiscal id, the listing and the retry.
#include "fixtures/PathIdCases.h"
#include "fixtures/SteppedClock.h"
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/integrations/ekassa/EkassaService.h"
#include "platform/storage/AppSecureStorage.h"
#include "fixtures/ProgramServices.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTimeZone>

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using namespace std::chrono_literals;

// Runs the fiscal receipt parser on altered JSON, and the receipt service against a fake HTTP back
// end that records the requests it gets. The parser tests need no network; the others share a
// fixture with the back end and an API client pointed at it, and build their own service, some
// with a stepped clock or a permission callback. Several tests are tables whose rows script one
// input and name its outcome. An answer is registered before the call, the returned task is
// awaited, and then the result, the recorded requests or both are checked, so a request too many
// can fail a test just as a wrong value can.
const QString kOrderPath = QStringLiteral("/api/v1/integrations/ekassa/order/");

// A complete record that parses without error. Table rows start from it and usually alter one
// member, so a failing row points at that member. A new required member in the parser has to be
// added here too, or the tests that expect a readable record fail together.
QJsonObject record(const QString &fiscalId = QStringLiteral("FSC-1001"))
{
    return QJsonObject{
            {"id", "rec-1"},
            {"tenantId", "t-1"},
            {"orderId", "o-1"},
            {"adapter", "demo"},
            {"status", "sent"},
            {"fiscalId", fiscalId},
            {"qrPayload", "payload"},
            {"qrUrl", "https://fiscal.example/check/FSC-1001"},
            {"taxpayerId", "1234567891"},
            {"totalAmount", 24.5},
            {"submittedAt", "2026-03-01T10:00:05Z"},
            {"errorMessage", QJsonValue::Null},
            {"retryCount", 2},
            {"createdAt", "2026-03-01T10:00:00Z"},
            {"order", QJsonObject{{"orderNumber", 42}}},
    };
}

// Works on its own copy, so the caller's object stays as it was and calls can be nested, as in
// with(with(record(), "id", "rec-2"), "status", "failed"). Inserting under a key that exists
// replaces its value.
QJsonObject with(QJsonObject json, const QString &key, const QJsonValue &value)
{
    json.insert(key, value);
    return json;
}

// Removing a key that does not exist changes nothing, so a misspelt key here would quietly leave a
// complete record behind.
QJsonObject without(QJsonObject json, const QString &key)
{
    json.remove(key);
    return json;
}

// Gives the instant in the machine's zone, as the parser does for its own times. The text has to
// carry its zone, such as the trailing Z; without one it would be read as local time already.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toLocalTime();
}

TEST(EkassaReceiptEntryTest, ReadsARecord)
{
    const EkassaReceiptEntry entry = EkassaReceiptEntry::fromJson(record());
    EXPECT_EQ(entry.id, QStringLiteral("rec-1"));
    EXPECT_EQ(entry.adapter, QStringLiteral("demo"));
    EXPECT_TRUE(entry.isSent());
    EXPECT_FALSE(entry.isPending());
    EXPECT_FALSE(entry.isFailed());
    EXPECT_TRUE(entry.hasFiscalId());
    EXPECT_EQ(entry.qrUrl, QStringLiteral("https://fiscal.example/check/FSC-1001"));
    EXPECT_EQ(entry.taxpayerId, QStringLiteral("1234567891"));
    EXPECT_EQ(entry.totalAmount, 24.5);
    EXPECT_EQ(entry.submittedAt, utc("2026-03-01T10:00:05Z"));
    // A JSON null for an optional text becomes an absent value, not an empty string.
    EXPECT_EQ(entry.errorMessage, std::nullopt);
    EXPECT_EQ(entry.retryCount, 2);
    EXPECT_EQ(entry.createdAt, utc("2026-03-01T10:00:00Z"));
    // QDateTime compares instants, so the equality above would also hold for a value left in UTC;
    // the conversion to local time shows here alone.
    EXPECT_EQ(entry.createdAt.timeSpec(), Qt::LocalTime);
    // The back end may send the number as a JSON number; 42 is turned into text, since an order
    // number can also be something like "A-7".
    EXPECT_EQ(entry.orderNumber, QStringLiteral("42"));
}

// Members whose odd or absent values are replaced or dropped while the record stays readable. Its
// counterpart StrictAboutTypes lists what makes the whole record unreadable, and a change to the
// parser's tolerance moves a row from one table to the other.
TEST(EkassaReceiptEntryTest, LenientMembers)
{
    struct Case
    {
        const char *name;
        QJsonObject json;
        // A predicate per row instead of an expected entry, so a row states just the member it is
        // about.
        std::function<bool(const EkassaReceiptEntry &)> check;
    };
    // Built in the machine's own zone, because a time text without a zone is taken as local. A
    // fixed UTC value would make that row depend on where the test runs.
    const QDateTime localNoon(QDate(2026, 3, 1), QTime(12, 0));
    // Amounts are forgiving: the text "12.75" is parsed to 12.75, while broken text, a list, a
    // boolean or an absent member gives 0. Retry counts are cut, not rounded, so 3.9 gives 3, and
    // 1e300 is held at the largest int, because converting a double outside the range of int is
    // undefined behaviour. A time with an offset is moved to its instant: 14:00 at +04:00 is 10:00
    // UTC.
    const Case cases[] = {
            {"adapter absent", without(record(), "adapter"),
             [](const auto &e) { return e.adapter == QStringLiteral("mock"); }},
            {"adapter null", with(record(), "adapter", QJsonValue::Null),
             [](const auto &e) { return e.adapter == QStringLiteral("mock"); }},
            {"other status kept", with(record(), "status", "queued"),
             [](const auto &e) {
                 // A status outside the three known ones is kept as its text and answers no to all
                 // three questions, so code that branches on them must allow for none being true.
                 return e.status == QStringLiteral("queued") && !e.isSent() && !e.isPending()
                         && !e.isFailed();
             }},
            {"empty fiscal id", with(record(), "fiscalId", ""),
             [](const auto &e) { return e.fiscalId == QString() && !e.hasFiscalId(); }},
            {"fiscal id null", with(record(), "fiscalId", QJsonValue::Null),
             [](const auto &e) { return !e.fiscalId && !e.hasFiscalId(); }},
            {"amount as text", with(record(), "totalAmount", "12.75"),
             [](const auto &e) { return e.totalAmount == 12.75; }},
            {"amount as broken text", with(record(), "totalAmount", "12,75 AZN"),
             [](const auto &e) { return e.totalAmount == 0; }},
            {"amount as a list", with(record(), "totalAmount", QJsonArray{1}),
             [](const auto &e) { return e.totalAmount == 0; }},
            {"amount as a truth value", with(record(), "totalAmount", true),
             [](const auto &e) { return e.totalAmount == 0; }},
            {"amount absent", without(record(), "totalAmount"),
             [](const auto &e) { return e.totalAmount == 0; }},
            {"retries with a fraction", with(record(), "retryCount", 3.9),
             [](const auto &e) { return e.retryCount == 3; }},
            {"retries beyond any count", with(record(), "retryCount", 1e300),
             [](const auto &e) { return e.retryCount == std::numeric_limits<int>::max(); }},
            {"retries absent", without(record(), "retryCount"),
             [](const auto &e) { return e.retryCount == 0; }},
            {"submitted not a date", with(record(), "submittedAt", "soon"),
             [](const auto &e) { return !e.submittedAt; }},
            {"submitted as a number", with(record(), "submittedAt", 1700000000),
             [](const auto &e) { return !e.submittedAt; }},
            {"created without a zone is local time",
             with(record(), "createdAt", "2026-03-01T12:00:00"),
             [localNoon](const auto &e) { return e.createdAt == localNoon; }},
            {"created with an offset", with(record(), "createdAt", "2026-03-01T14:00:00+04:00"),
             [](const auto &e) { return e.createdAt == utc("2026-03-01T10:00:00Z"); }},
            {"order number as text", with(record(), "order", QJsonObject{{"orderNumber", "A-7"}}),
             [](const auto &e) { return e.orderNumber == QStringLiteral("A-7"); }},
            {"order without a number", with(record(), "order", QJsonObject{}),
             [](const auto &e) { return !e.orderNumber; }},
            {"order null", with(record(), "order", QJsonValue::Null),
             [](const auto &e) { return !e.orderNumber; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.check(EkassaReceiptEntry::fromJson(c.json)));
    }
}

// Two groups of rows end in an exception: a required member that is missing or unusable (id,
// tenant, order id, status, creation time), and an optional member that is present with the wrong
// type. Compare the lenient table: a bad submittedAt is dropped but a bad createdAt throws, and an
// amount may be text but a retry count may not.
TEST(EkassaReceiptEntryTest, StrictAboutTypes)
{
    struct Case
    {
        const char *name;
        QJsonObject json;
    };
    const Case cases[] = {
            {"id missing", without(record(), "id")},
            {"id a number", with(record(), "id", 7)},
            {"tenant missing", without(record(), "tenantId")},
            {"order id missing", without(record(), "orderId")},
            {"order id null", with(record(), "orderId", QJsonValue::Null)},
            {"status missing", without(record(), "status")},
            {"created missing", without(record(), "createdAt")},
            {"created not a date", with(record(), "createdAt", "yesterday")},
            {"created a number", with(record(), "createdAt", 1700000000)},
            {"adapter a number", with(record(), "adapter", 1)},
            {"fiscal id a number", with(record(), "fiscalId", 1001)},
            {"QR payload an object", with(record(), "qrPayload", QJsonObject{})},
            {"QR link a truth value", with(record(), "qrUrl", true)},
            {"taxpayer a number", with(record(), "taxpayerId", 1234567891)},
            {"error message a list", with(record(), "errorMessage", QJsonArray{})},
            {"retries a text", with(record(), "retryCount", "2")},
            {"order a text", with(record(), "order", "42")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The exact exception type matters: any other exception, or a normal return, fails the
        // row.
        EXPECT_THROW(EkassaReceiptEntry::fromJson(c.json), DataFormatError);
    }
}

// Gives a test a temporary home, a running fake back end and an API client bound to it. The
// service is left to the test, because its clock and its permission check differ from test to
// test.
class EkassaServiceTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, and the in-memory store is chosen before
        // programSecureStorage() is handed to the client. The client's base address ends in
        // /api/v1, which is why the paths registered on the back end start with it.
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
    }
    void TearDown() override
    {
        // The client goes before the base class takes down the home it was built in. Services are
        // locals of the test body and hold the client by reference, so they are already gone by
        // now.
        api.reset();
        TempHomeTest::TearDown();
    }

    // Declared before the client, so it is also destroyed after it.
    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
};

// Pins the three ways a fetch can end: ok with an entry, ok without one, and failed. Callers rely
// on the difference between the last two to tell a receipt that is not there from an error answer.
TEST_F(EkassaServiceTest, RecordFetchOutcomes)
{
    struct Case
    {
        const char *name;
        FakeResponse response;
        enum { entry, nothing, failure } expected;
    };
    // A 404, a dropped connection and a body holding no readable record all count as nothing
    // there, while the statuses 500 and 403 are failures. The parser throws on a missing id or
    // creation time, yet here the fetch has to end ok and empty rather than let that exception
    // out. The record may sit under "data" or be the body itself.
    const Case cases[] = {
            {"wrapped record", FakeResponse::json(200, QJsonObject{{"data", record()}}),
             Case::entry},
            {"bare record", FakeResponse::json(200, record()), Case::entry},
            {"no record yet", FakeResponse::json(404, QJsonObject{{"message", "not found"}}),
             Case::nothing},
            {"empty data", FakeResponse::json(200, QJsonObject{{"data", QJsonObject{}}}),
             Case::nothing},
            {"empty object", FakeResponse::json(200, QJsonObject{}), Case::nothing},
            {"record without id",
             FakeResponse::json(200, QJsonObject{{"data", without(record(), "id")}}),
             Case::nothing},
            {"record with a null id",
             FakeResponse::json(200, QJsonObject{{"data", with(record(), "id", QJsonValue::Null)}}),
             Case::nothing},
            {"record without creation time",
             FakeResponse::json(200, QJsonObject{{"data", without(record(), "createdAt")}}),
             Case::nothing},
            {"a list", FakeResponse::json(200, QJsonArray{record()}), Case::nothing},
            {"no body", FakeResponse{200, QByteArray(), "application/json"}, Case::nothing},
            {"hang-up", FakeResponse{.hangUp = true}, Case::nothing},
            {"server error", FakeResponse::json(500, QJsonObject{}), Case::failure},
            {"forbidden", FakeResponse::json(403, QJsonObject{}), Case::failure},
    };
    EkassaService service(*api);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The path is the same in every row, so this replaces the answer of the row before.
        backend.on("GET", kOrderPath + "o-1", c.response);
        const auto fetched = waitOrThrow(service.getByOrder(QStringLiteral("o-1")));
        switch (c.expected) {
        case Case::entry:
            ASSERT_TRUE(fetched.ok());
            // The ASSERT forms leave the test at once, which guards the dereference below; the
            // rows after it are then not run.
            ASSERT_TRUE(fetched.value());
            EXPECT_EQ(fetched.value()->fiscalId, QStringLiteral("FSC-1001"));
            break;
        case Case::nothing:
            ASSERT_TRUE(fetched.ok());
            EXPECT_FALSE(fetched.value());
            break;
        case Case::failure: EXPECT_FALSE(fetched.ok()); break;
        }
    }
}

// The answer is held back for 4000 ms, longer than the client is meant to wait. Running out of
// time counts like a missing record: ok without an entry, even though a good record was on its
// way.
TEST_F(EkassaServiceTest, SlowAnswerEndsAtTheRequestTimeout)
{
    backend.on("GET", kOrderPath + "o-1",
               FakeResponse::json(200, QJsonObject{{"data", record()}}, 4000));
    EkassaService service(*api);
    QElapsedTimer elapsed;
    elapsed.start();
    const auto fetched = waitOrThrow(service.getByOrder(QStringLiteral("o-1")));
    ASSERT_TRUE(fetched.ok());
    EXPECT_FALSE(fetched.value());
    // The lower bound shows that the fetch did wait and did not give up immediately; the upper one
    // lies well under 4000 ms, so the end cannot have come from the late answer.
    EXPECT_GE(elapsed.elapsed(), 1400);
    EXPECT_LT(elapsed.elapsed(), 3000);
}

TEST_F(EkassaServiceTest, OrderIdStaysOnePathSegment)
{
    // Each of these characters has a meaning in a URL. Left unescaped, the slash would split the
    // segment, "?c=1" would become a query and "#d" a fragment that is not sent at all, and "%e"
    // would look like the start of an escape.
    const QString id = QStringLiteral("a/b?c=1#d %e ä");
    // The back end is given the plain, unescaped id, so a match means that the escaped form
    // decodes to exactly this text.
    backend.onJson("GET", kOrderPath + id, 200, QJsonObject{{"data", record()}});
    // The third argument is the permission check for retries. It says yes here, so that the
    // refused retries further down can be put down to the id and not to a missing right.
    EkassaService service(*api, EkassaService::Clock::system(), [] { return true; });
    const auto fetched = waitOrThrow(service.getByOrder(id));
    ASSERT_TRUE(fetched.ok());
    EXPECT_TRUE(fetched.value());
    ASSERT_EQ(backend.requests().size(), 1);
    // An empty query shows that the question mark travelled inside the path.
    EXPECT_TRUE(backend.requests().first().query.isEmpty());

    // Ids that would name another path are never sent.
    for (const QString &unsafe : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        // The two calls turn the same id down differently: the fetch ends ok without an entry, as
        // for an unknown order, while the retry reports a failure, because the user asked for
        // something that did not happen.
        const auto none = waitOrThrow(service.getByOrder(unsafe));
        ASSERT_TRUE(none.ok());
        EXPECT_FALSE(none.value());
        EXPECT_FALSE(waitOrThrow(service.retry(unsafe)).ok());
    }
    // Still the one request from the first part: the six calls in the loop, two for each of three
    // ids, added none.
    EXPECT_EQ(backend.requests().size(), 1);
}

// Runs the shared id cases against both calls that place an id in a path. A new call of that kind
// needs its own row here.
TEST_F(EkassaServiceTest, IdsAreOneSegmentOfTheirPathOrNothingIsSent)
{
    EkassaService service(*api, EkassaService::Clock::system(), [] { return true; });
    const struct
    {
        const char *name;
        // The result is thrown away on purpose: this test looks at the paths that went out, and
        // the outcomes are covered by the tests around it.
        std::function<void(const QString &)> call;
        QString prefix;
    } places[] = {
            {"record of an order",
             [&](const QString &id) { (void)waitOrThrow(service.getByOrder(id)); },
             QStringLiteral("/api/v1/integrations/ekassa/order/")},
            {"retry of a receipt", [&](const QString &id) { (void)waitOrThrow(service.retry(id)); },
             QStringLiteral("/api/v1/integrations/ekassa/retry/")},
    };
    for (const auto &place : places) {
        for (const PathIdCase &c : pathIdCases()) {
            SCOPED_TRACE(place.name + (" / id \"" + c.id + "\"").toStdString());
            // Without this the comparison below would also see the paths of earlier ids.
            backend.clearRequests();
            place.call(c.id);
            // Compares the paths sent with those expected for the id behind this prefix, so both
            // an altered path and a request that should have stayed unsent show up.
            EXPECT_EQ(pathsSentBesides(backend.requests(), {}), pathFor(c, place.prefix));
        }
    }
}

// Uses a stepped clock, so the number of tries is exact and does not depend on the speed of the
// machine. WaitOnTheRealClock covers the same wait with real timers and looser bounds.
TEST_F(EkassaServiceTest, WaitCountsItsTriesOnTheClock)
{
    struct Case
    {
        const char *name;
        std::function<FakeResponse(int)> answer; // by try, from 1
        int tries;
        // Three states: no value means the wait ends without a record, an empty text means a
        // record that has no fiscal id, and any other text is the id expected.
        std::optional<QString> fiscalId; // none: no record
        bool fails = false;
    };
    // Answers 404 until the given try and the full record from then on. With 99 the record does
    // not come within the nine tries a whole wait makes, so that stands for no record at all.
    const auto recordAt = [](int from, int tryNumber) {
        return tryNumber >= from ? FakeResponse::json(200, QJsonObject{{"data", record()}})
                                 : FakeResponse::json(404, QJsonObject{});
    };
    const Case cases[] = {
            {"fiscal id at once", [=](int n) { return recordAt(1, n); }, 1, "FSC-1001"},
            {"fiscal id on the third try", [=](int n) { return recordAt(3, n); }, 3, "FSC-1001"},
            // Tries at 0, 400, ..., 2800 within the window, then the last one.
            {"no record throughout", [=](int n) { return recordAt(99, n); }, 9, std::nullopt},
            {"pending without fiscal id",
             [](int) {
                 // A record without a fiscal id does not end the wait, so all nine tries are made.
                 // Afterwards the record is still handed back, which lets the caller see a pending
                 // receipt instead of none.
                 return FakeResponse::json(
                         200,
                         QJsonObject{{"data",
                                      with(with(record(QString()), "status", "pending"), "fiscalId",
                                           QJsonValue::Null)}});
             },
             9, QString()},
            {"fiscal id only on the last try", [=](int n) { return recordAt(9, n); }, 9,
             "FSC-1001"},
            {"server error on the second try",
             [=](int n) {
                 // A 404 keeps the wait going but a server error ends it at once: the first try
                 // gets 404, the second 500, and there is no third.
                 return n == 2 ? FakeResponse::json(500, QJsonObject{}) : recordAt(99, n);
             },
             2, std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counted by the back end's handler, so it is the number of requests that really arrived.
        // The handler holds references to this row's variables and is replaced when the next row
        // starts.
        int tries = 0;
        backend.on("GET", kOrderPath + "o-1",
                   [&](const RecordedRequest &) { return c.answer(++tries); });
        // A fresh clock for each row, so the time and the pauses of one wait do not carry over
        // into the next.
        SteppedClock clock;
        EkassaService service(*api, clock.clock());
        const auto waited = waitOrThrow(service.waitForReceipt(QStringLiteral("o-1")));
        // The nine tries of a full wait are the eight at 0, 400, and so on up to 2800, plus the
        // final one after the window.
        EXPECT_EQ(tries, c.tries);
        for (const auto pause : clock.pauses)
            EXPECT_EQ(pause, 400ms);
        if (c.fails) {
            EXPECT_FALSE(waited.ok());
            // A failed result has no value to look at, so the row ends here.
            continue;
        }
        ASSERT_TRUE(waited.ok());
        if (!c.fiscalId) {
            EXPECT_FALSE(waited.value());
        } else {
            ASSERT_TRUE(waited.value());
            // An absent fiscal id is compared as an empty text, which is what the pending row
            // expects.
            EXPECT_EQ(waited.value()->fiscalId.value_or(QString()), *c.fiscalId);
        }
    }
}

// The wait on the real clock against a back end that issues the fiscal id a
// while after the order was paid. The upper bounds leave room for a loaded
// machine (the sanitizer build); they only show that the wait ends (that it
// ends as soon as the fiscal id is there shows in the tries). The lower ones
// allow for timers that fire a little early.
TEST_F(EkassaServiceTest, WaitOnTheRealClock)
{
    struct Case
    {
        const char *name;
        // Gets the milliseconds since the wait began as well as the try number, so a row can let
        // the fiscal id appear at a moment rather than on a fixed try.
        std::function<FakeResponse(qint64 sinceStart, int tryNumber)> answer;
        qint64 atLeastMs;
        qint64 belowMs;
        enum { fiscalId, nothing, failure } expected;
    };
    // With pauses of 400 ms, a fiscal id that appears after 1000 ms should be found at around 1200
    // ms, on the fourth try. A failure on the second try comes after one pause, hence a lower
    // bound of 350.
    const Case cases[] = {
            {"fiscal id after one second",
             [](qint64 since, int) {
                 return since >= 1000 ? FakeResponse::json(200, QJsonObject{{"data", record()}})
                                      : FakeResponse::json(404, QJsonObject{});
             },
             1000, 3000, Case::fiscalId},
            {"no record throughout",
             [](qint64, int) { return FakeResponse::json(404, QJsonObject{}); }, 2900, 6000,
             Case::nothing},
            {"server error on the second try",
             [](qint64, int n) { return FakeResponse::json(n == 2 ? 500 : 404, QJsonObject{}); },
             350, 3000, Case::failure},
    };
    EkassaService service(*api);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer elapsed;
        int tries = 0;
        int fiscalIdTry = 0; // the first try answered with the record
        backend.on("GET", kOrderPath + "o-1", [&](const RecordedRequest &) {
            const FakeResponse answer = c.answer(elapsed.elapsed(), ++tries);
            // Notes the first success alone. If the service asked again afterwards, tries would
            // run ahead of this number and the comparison below would fail.
            if (answer.status == 200 && fiscalIdTry == 0)
                fiscalIdTry = tries;
            return answer;
        });
        // Started before the call, because the handler reads this timer to decide its answer.
        elapsed.start();
        const auto waited = waitOrThrow(service.waitForReceipt(QStringLiteral("o-1")));
        const qint64 took = elapsed.elapsed();
        EXPECT_GE(took, c.atLeastMs);
        EXPECT_LT(took, c.belowMs);
        switch (c.expected) {
        case Case::fiscalId:
            ASSERT_TRUE(waited.ok());
            ASSERT_TRUE(waited.value());
            EXPECT_EQ(waited.value()->fiscalId, QStringLiteral("FSC-1001"));
            EXPECT_EQ(tries, fiscalIdTry) << "no try after the fiscal id came";
            break;
        case Case::nothing:
            ASSERT_TRUE(waited.ok());
            EXPECT_FALSE(waited.value());
            break;
        case Case::failure:
            EXPECT_FALSE(waited.ok());
            EXPECT_EQ(tries, 2);
            break;
        }
    }
}

// Covers the query that is sent and the reading of the page. One unreadable item fails the whole
// page, unlike the single fetch, where an unreadable record counts as no record.
TEST_F(EkassaServiceTest, ListAsksWithItsQueryAndReadsThePage)
{
    const QString path = QStringLiteral("/api/v1/integrations/ekassa/receipts");
    const QJsonObject second = with(with(record(), "id", "rec-2"), "status", "failed");
    struct Case
    {
        const char *name;
        std::optional<QString> status;
        QJsonValue body;
        std::optional<EkassaReceiptList> expected; // none: the call fails
    };
    // The expected entries come from the parser itself, so this test checks how the page is put
    // together and leaves the members to the parser tests.
    const EkassaReceiptEntry one = EkassaReceiptEntry::fromJson(record());
    const EkassaReceiptEntry two = EkassaReceiptEntry::fromJson(second);
    // The total is cut to a whole number, 17.9 giving 17, and may exceed the two items on the
    // page. Without a total the number of items stands in for it, here 1. A total of the wrong
    // type fails the call.
    const Case cases[] = {
            {"wrapped page", "failed",
             QJsonObject{{"data",
                          QJsonObject{{"items", QJsonArray{record(), second}}, {"total", 17.9}}}},
             EkassaReceiptList{{one, two}, 17}},
            {"bare page without total", std::nullopt, QJsonObject{{"items", QJsonArray{second}}},
             EkassaReceiptList{{two}, 1}},
            {"no items", std::nullopt, QJsonObject{{"total", 0}}, EkassaReceiptList{}},
            {"a broken item fails the page", std::nullopt,
             QJsonObject{{"items", QJsonArray{record(), without(second, "createdAt")}}},
             std::nullopt},
            {"an item that is no object", std::nullopt, QJsonObject{{"items", QJsonArray{1}}},
             std::nullopt},
            {"items that are no list", std::nullopt, QJsonObject{{"items", QJsonObject{}}},
             std::nullopt},
            {"total as text", std::nullopt, QJsonObject{{"items", QJsonArray{}}, {"total", "3"}},
             std::nullopt},
            {"a list body", std::nullopt, QJsonArray{record()}, std::nullopt},
    };
    EkassaService service(*api);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearRequests();
        backend.onJson("GET", path, 200, c.body);
        const auto listed = waitOrThrow(service.list(c.status));
        ASSERT_EQ(backend.requests().size(), 1);
        // The status is left out entirely when there is no filter. Lists are compared, so the
        // order of the parameters counts too: status, limit, offset.
        QList<QPair<QString, QString>> query;
        if (c.status)
            query.append({QStringLiteral("status"), *c.status});
        query.append({QStringLiteral("limit"), QStringLiteral("200")});
        query.append({QStringLiteral("offset"), QStringLiteral("0")});
        EXPECT_EQ(backend.requests().first().query.queryItems(), query);
        if (!c.expected) {
            EXPECT_FALSE(listed.ok());
            continue;
        }
        ASSERT_TRUE(listed.ok());
        EXPECT_EQ(listed.value(), *c.expected);
    }

    // After the loop of 200 answers, an error status has to fail the call as well; the arguments
    // are left at their defaults.
    backend.onJson("GET", path, 500, QJsonObject{});
    EXPECT_FALSE(waitOrThrow(service.list()).ok());
}

TEST_F(EkassaServiceTest, RetryPostsWithoutBody)
{
    // The space and the slash have to be escaped for the id to arrive as one segment.
    const QString id = QStringLiteral("rec 1/2");
    const QString path = QStringLiteral("/api/v1/integrations/ekassa/retry/") + id;
    EkassaService service(*api, EkassaService::Clock::system(), [] { return true; });

    backend.onJson("POST", path, 200, QJsonObject{{"data", record()}});
    EXPECT_TRUE(waitOrThrow(service.retry(id)).ok());
    ASSERT_EQ(backend.countOf("POST", path), 1);
    EXPECT_TRUE(backend.requestsTo(path).first().body.isEmpty());

    backend.onJson("POST", path, 500, QJsonObject{});
    EXPECT_FALSE(waitOrThrow(service.retry(id)).ok());
}

// The right to retry is checked in the client before anything is sent. A service built without a
// check refuses as well, so forgetting to pass one blocks retries instead of opening them.
TEST_F(EkassaServiceTest, RetryOfAnyoneButTheOwnersIsRefusedBeforeSending)
{
    bool owner = false;
    // The flag is captured by reference and asked again at a retry, so the same service follows a
    // change of user; the second half depends on that.
    EkassaService service(*api, EkassaService::Clock::system(), [&owner] { return owner; });
    EkassaService unchecked(*api);
    const QString path = QStringLiteral("/api/v1/integrations/ekassa/retry/rec-1");
    // The back end would accept the retry, so a refusal can come from the client alone.
    backend.onJson("POST", path, 200, QJsonObject{{"data", record()}});

    const auto refused = waitOrThrow(service.retry(QStringLiteral("rec-1")));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().kind, FailureKind::refused);
    EXPECT_FALSE(waitOrThrow(unchecked.retry(QStringLiteral("rec-1"))).ok())
            << "without a check nobody may";
    // Covers both refused calls, the one with a check that says no and the one without a check.
    EXPECT_EQ(backend.countOf("POST", path), 0);

    owner = true;
    EXPECT_TRUE(waitOrThrow(service.retry(QStringLiteral("rec-1"))).ok());
    EXPECT_EQ(backend.countOf("POST", path), 1);
}

TEST_F(EkassaServiceTest, ListAsksForItsLimitAndGivesTheCountOfAllThatMatch)
{
    const QString path = QStringLiteral("/api/v1/integrations/ekassa/receipts");
    // One item but a total of 251: a count taken from the length of the page would give 1.
    backend.onJson("GET", path, 200, QJsonObject{{"items", QJsonArray{record()}}, {"total", 251}});
    EkassaService service(*api);
    const auto counted = waitOrThrow(service.list(QStringLiteral("failed"), 1));
    ASSERT_TRUE(counted.ok());
    EXPECT_EQ(counted.value().total, 251);
    const QList<QPair<QString, QString>> query = {
            {QStringLiteral("status"), QStringLiteral("failed")},
            {QStringLiteral("limit"), QStringLiteral("1")},
            {QStringLiteral("offset"), QStringLiteral("0")}};
    EXPECT_EQ(backend.requests().last().query.queryItems(), query);
}

TEST_F(EkassaServiceTest, TheScreenLoadTakesItsFilterPageAndTheCountOfEveryStatus)
{
    const QString path = QStringLiteral("/api/v1/integrations/ekassa/receipts");
    // Every count answers with one item but the whole number of its status, so a
    // count taken from the page's length instead of "total" shows.
    QMap<QString, int> totals = {{"sent", 130}, {"pending", 4}, {"failed", 9}};
    QMap<QString, int> refusedStatuses; // status -> HTTP status answered instead
    // Plays three parts, tried in this order: a refusal for a chosen status, a count when the
    // limit is 1, and otherwise the page. The refusal comes first so that it can hit the page as
    // well as a count.
    backend.on("GET", path, [&](const RecordedRequest &request) {
        // Without a status in the query this is an empty text, so the key "" in refusedStatuses
        // stands for the unfiltered page.
        const QString status = request.query.queryItemValue(QStringLiteral("status"));
        if (refusedStatuses.contains(status))
            return FakeResponse::json(refusedStatuses.value(status),
                                      QJsonObject{{"message", "count " + status + " refused"}});
        if (request.query.queryItemValue(QStringLiteral("limit")) == QLatin1String("1"))
            return FakeResponse::json(
                    200,
                    QJsonObject{{"items", QJsonArray{record()}}, {"total", totals.value(status)}});
        return FakeResponse::json(
                200, QJsonObject{{"items", QJsonArray{record(), record()}}, {"total", 143}});
    });
    EkassaService service(*api);

    const auto loaded = waitOrThrow(service.loadReceipts(QStringLiteral("pending")));
    ASSERT_TRUE(loaded.ok());
    const EkassaReceiptEntry one = EkassaReceiptEntry::fromJson(record());
    // The entries come from the page, and the three numbers from the counts in the order sent,
    // pending, failed. The page's own total of 143 does not appear in the result.
    EXPECT_EQ(loaded.value(), (EkassaReceiptsLoad{{one, one}, 130, 4, 9}));
    QStringList asked;
    for (const RecordedRequest &request : backend.requests())
        asked << request.query.toString();
    // The page is asked first and the counts follow one by one. The filter narrows the page alone:
    // with "pending" chosen, sent and failed are still counted.
    EXPECT_EQ(asked,
              (QStringList{"status=pending&limit=200&offset=0", "status=sent&limit=1&offset=0",
                           "status=pending&limit=1&offset=0", "status=failed&limit=1&offset=0"}));

    backend.clearRequests();
    EXPECT_TRUE(waitOrThrow(service.loadReceipts(std::nullopt)).ok());
    ASSERT_FALSE(backend.requests().isEmpty());
    EXPECT_EQ(backend.requests().first().query.toString(), "limit=200&offset=0")
            << "no filter asks for every status";

    // One count failing fails the load, yet every count is still asked; the text
    // is the last failure's.
    refusedStatuses = {{"sent", 400}, {"failed", 409}};
    backend.clearRequests();
    const auto partly = waitOrThrow(service.loadReceipts(std::nullopt));
    ASSERT_FALSE(partly.ok());
    // The sent count was refused before it with 400, but the 409 of the failed count came later
    // and its text is the one reported.
    EXPECT_EQ(partly.failure().message, "count failed refused");
    // The page and three counts, although the first count had already failed.
    EXPECT_EQ(backend.requests().size(), 4);

    // The page failing is the failure, and no count is asked.
    refusedStatuses = {{"", 403}};
    backend.clearRequests();
    const auto unlisted = waitOrThrow(service.loadReceipts(std::nullopt));
    ASSERT_FALSE(unlisted.ok());
    // A 403 from the back end is the same kind of failure as a retry the client itself turns down.
    EXPECT_EQ(unlisted.failure().kind, FailureKind::refused);
    EXPECT_EQ(backend.requests().size(), 1);
}

} // namespace
