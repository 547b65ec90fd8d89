// The audit service against a fake server: the paths and query keys it sends
// (starts in UTC), the shapes of answers it accepts or refuses, failures given
// back, and the CSV address it builds without asking the server.
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/audit/AuditService.h"
#include "platform/storage/AppSecureStorage.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Used twice: as the end of the client's base address and as the prefix of the paths on the fake
// server. The two must agree for a request to meet its route.
const QString kAuditApi = QStringLiteral("/api/v1");

// Turns a case's text into the body the fake server sends. Lists and objects are parsed; other
// text becomes a JSON string of its raw characters, so a case written with quotes keeps them
// inside the string. Broken JSON also ends up as a string, not as an error.
QJsonValue auditAnswer(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    return QJsonValue(QString::fromUtf8(text));
}

class AuditServiceTest : public TempHomeTest
{
public:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The in-memory store has to be in place before the client below is handed the program's
        // secure storage.
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + kAuditApi,
                                          programSecureStorage());
        service = std::make_unique<AuditService>(*api);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the service was built on the client, so it
        // goes first, and both go before the base class ends the temporary home.
        service.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Answers GET requests only. The table tests call this again for the same path and count on
    // the newest answer replacing the earlier one.
    void route(const QString &path, int status, const char *body)
    {
        backend.onJson("GET", kAuditApi + path, status, auditAnswer(body));
    }

    // Each test gets a new fixture and so a new server, which is why the request counts and
    // first() below see the requests of one test alone.
    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AuditService> service;
    // Local midnight at UTC+4, whatever zone the test runs in.
    const QDateTime start{QDate(2026, 12, 13), QTime(0, 0), QTimeZone(4 * 3600)};
};

// The queries are compared as whole strings, so the order of the keys is fixed along with their
// values. The start, midnight of 13 December at UTC+4, must go out as 20:00 UTC on 12 December.
TEST_F(AuditServiceTest, SendsThePeriodWordAndStartsInUtcInTheirOrder)
{
    route(QStringLiteral("/audit/tenant/summary"), 200, R"({"from":"2026-12-12T20:00:00Z"})");
    route(QStringLiteral("/audit/tenant/logs"), 200, R"({"items":[]})");
    route(QStringLiteral("/audit/tenant/sessions"), 200, "[]");

    ASSERT_TRUE(waitOrThrow(service->getSummary(QStringLiteral("week"))));
    // No action and an empty search: both keys must be left out of the query, not sent with empty
    // values.
    ASSERT_TRUE(waitOrThrow(service->listLogs(std::nullopt, start, QString())));
    ASSERT_TRUE(waitOrThrow(
            service->listLogs(QStringLiteral("LOGIN"), start, QStringLiteral("ali@x.az"))));
    ASSERT_TRUE(waitOrThrow(service->listSessions(start)));

    EXPECT_EQ(backend.requestsTo(kAuditApi + "/audit/tenant/summary").first().query.toString(),
              QStringLiteral("period=week"));
    const QList<RecordedRequest> logs = backend.requestsTo(kAuditApi + "/audit/tenant/logs");
    ASSERT_EQ(logs.size(), 2);
    EXPECT_EQ(logs[0].query.toString(),
              QStringLiteral("from=2026-12-12T20:00:00.000Z&limit=200&offset=0"));
    // Compared fully decoded, so this checks the values and their order but not how the @ is
    // escaped.
    EXPECT_EQ(logs[1].query.toString(QUrl::FullyDecoded),
              QStringLiteral("from=2026-12-12T20:00:00.000Z&action=LOGIN&search=ali@x.az"
                             "&limit=200&offset=0"));
    EXPECT_EQ(backend.requestsTo(kAuditApi + "/audit/tenant/sessions").first().query.toString(),
              QStringLiteral("from=2026-12-12T20:00:00.000Z&limit=200"));
}

TEST_F(AuditServiceTest, ReadsTheShapesOfTheLog)
{
    struct Case
    {
        const char *what;
        const char *body;
        bool ok;
        int items;
        int total;
    };
    // A missing total falls back to the number of items, 2 in the first case, while a sent one is
    // kept even with no items and is cut to a whole number, 340.9 to 340. A data field that is not
    // a map is ignored and the outer object is read. One bad entry fails the whole page, so a
    // caller never gets a shortened list.
    const QList<Case> cases{
            {"data without total",
             R"({"data":{"items":[{"id":"a","createdAt":"2026-12-12T20:00:00Z"},{"id":"b","createdAt":"2026-12-12T20:00:00Z"}]}})",
             true, 2, 2},
            {"empty items", R"({"items":[]})", true, 0, 0},
            {"no items", R"({"total":5})", true, 0, 5},
            {"total truncated",
             R"({"items":[{"id":"a","createdAt":"2026-12-12T20:00:00Z"}],"total":340.9})", true, 1,
             340},
            {"data not a map", R"({"data":[1],"items":[]})", true, 0, 0},
            {"a list body", "[]", false, 0, 0},
            {"a text body", "\"ok\"", false, 0, 0},
            {"one bad entry fails the page",
             R"({"items":[{"id":"a","createdAt":"2026-12-12T20:00:00Z"},{"id":"b"}]})", false, 0,
             0},
            {"an element not a map", R"({"items":[3]})", false, 0, 0},
            {"items not a list", R"({"items":{"id":"a"}})", false, 0, 0},
            {"total a text", R"({"items":[],"total":"3"})", false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        route(QStringLiteral("/audit/tenant/logs"), 200, c.body);
        const Result<AuditLogPage> page =
                waitOrThrow(service->listLogs(std::nullopt, start, QString()));
        // A refused body comes back as a false Result. The assertion stops the test on a mismatch,
        // so value() below is read only from a successful one.
        ASSERT_EQ(bool(page), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(page.value().items.size(), c.items);
        EXPECT_EQ(page.value().total, c.total);
    }
}

TEST_F(AuditServiceTest, ReadsTheShapesOfTheSummaryAndTheSessions)
{
    struct Case
    {
        const char *what;
        const char *path;
        const char *body;
        bool ok;
        int rows; // summary: total; sessions: entries
    };
    // The two answers differ in strictness. A summary must be an object with a start, bare or
    // under data. Sessions may be a list, bare or under data, and another shape counts as no
    // sessions, not as a failure; but once there is a list, one bad element fails it all.
    const QList<Case> cases{
            {"summary under data", "/audit/tenant/summary",
             R"({"data":{"from":"2026-12-12T20:00:00Z","total":7}})", true, 7},
            {"summary bare", "/audit/tenant/summary",
             R"({"from":"2026-12-12T20:00:00Z","total":3})", true, 3},
            {"summary without from", "/audit/tenant/summary", R"({"data":{"total":3}})", false, 0},
            {"summary a list", "/audit/tenant/summary", "[]", false, 0},
            {"sessions a list", "/audit/tenant/sessions",
             R"([{"id":"s","userId":"u","loginAt":"2026-12-12T20:00:00Z"}])", true, 1},
            {"sessions under data", "/audit/tenant/sessions",
             R"({"data":[{"id":"s","userId":"u","loginAt":"2026-12-12T20:00:00Z"},
                         {"id":"t","userId":"u","loginAt":"2026-12-12T21:00:00Z"}]})",
             true, 2},
            {"sessions of another shape", "/audit/tenant/sessions", R"({"items":[{"id":"s"}]})",
             true, 0},
            {"sessions a text", "/audit/tenant/sessions", "\"none\"", true, 0},
            {"a session not a map", "/audit/tenant/sessions", "[1]", false, 0},
            {"a session without loginAt", "/audit/tenant/sessions", R"([{"id":"s","userId":"u"}])",
             false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QString::fromLatin1(c.path);
        route(path, 200, c.body);
        // The end of the path picks the call, since the two return different types; rows is then
        // compared with the total or with the number of sessions.
        if (path.endsWith(QLatin1String("summary"))) {
            const Result<AuditSummary> s =
                    waitOrThrow(service->getSummary(QStringLiteral("today")));
            ASSERT_EQ(bool(s), c.ok);
            if (c.ok)
                EXPECT_EQ(s.value().total, c.rows);
        } else {
            const Result<QList<StaffSessionEntry>> s = waitOrThrow(service->listSessions(start));
            ASSERT_EQ(bool(s), c.ok);
            if (c.ok)
                EXPECT_EQ(s.value().size(), c.rows);
        }
    }
}

TEST_F(AuditServiceTest, AServerRefusalComesBackAsAFailure)
{
    // A refused request and a server fault are treated alike: each of the three calls gives back a
    // false Result. The message in the body is not checked.
    for (const int status : {403, 500}) {
        SCOPED_TRACE(status);
        route(QStringLiteral("/audit/tenant/summary"), status, R"({"message":"no"})");
        route(QStringLiteral("/audit/tenant/logs"), status, R"({"message":"no"})");
        route(QStringLiteral("/audit/tenant/sessions"), status, R"({"message":"no"})");
        EXPECT_FALSE(waitOrThrow(service->getSummary(QStringLiteral("today"))));
        EXPECT_FALSE(waitOrThrow(service->listLogs(std::nullopt, start, QString())));
        EXPECT_FALSE(waitOrThrow(service->listSessions(start)));
    }
}

TEST_F(AuditServiceTest, TheCsvAddressIsFormEncodedAndAsksNothing)
{
    struct Case
    {
        std::optional<QString> action;
        const char *query;
    };
    // Form encoding: a space becomes +, so a real plus sign must be written %2B, and & and = are
    // escaped to keep them from splitting the query. The colons of the time become %3A and é its
    // two UTF-8 bytes, %C3%A9. The marks - _ . ! ~ * ' ( ) stay as they are, but the slash does
    // not.
    const QList<Case> cases{
            {std::nullopt, "from=2026-12-12T20%3A00%3A00.000Z"},
            {QStringLiteral("LOGIN"), "from=2026-12-12T20%3A00%3A00.000Z&action=LOGIN"},
            {QStringLiteral("DELETE"), "from=2026-12-12T20%3A00%3A00.000Z&action=DELETE"},
            {QStringLiteral("é"), "from=2026-12-12T20%3A00%3A00.000Z&action=%C3%A9"},
            {QStringLiteral("SOFT DELETE"), "from=2026-12-12T20%3A00%3A00.000Z&action=SOFT+DELETE"},
            {QStringLiteral("a+b&c=d"), "from=2026-12-12T20%3A00%3A00.000Z&action=a%2Bb%26c%3Dd"},
            {QStringLiteral("-_.!~*'()/"), "from=2026-12-12T20%3A00%3A00.000Z&action=-_.!~*'()%2F"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(service->exportCsvUrl(c.action, start),
                  api->baseUrl() + QStringLiteral("/audit/tenant/export.csv?")
                          + QString::fromUtf8(c.query));
    }
    // The expected addresses above start from the client's own base address, so a wrong base would
    // go unnoticed there; this checks its end separately.
    EXPECT_TRUE(api->baseUrl().endsWith(kAuditApi));
    EXPECT_EQ(backend.requestsTo(kAuditApi + "/audit/tenant/export.csv").size(), 0);
    // The milliseconds are written even when they are zero, which gives the same form as in the
    // queries above.
    EXPECT_EQ(auditWireTime(QDateTime(QDate(2026, 12, 12), QTime(20, 0), Qt::UTC)),
              QStringLiteral("2026-12-12T20:00:00.000Z"));
}

} // namespace
