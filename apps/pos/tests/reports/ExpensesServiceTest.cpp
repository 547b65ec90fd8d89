// The expenses service against a fake server: the periods, the typed amounts,
// the body of a new expense (order, qəpik, note, cash, photo), the shapes read,
// the texts of a refusal and a failure, the photo's name and size, and one key
// for a save repeated after a lost answer.
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/reports/ExpensesService.h"
#include "platform/storage/AppSecureStorage.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Checks the expenses code at two levels. The range, amount and body functions are called directly
// with tables of cases, while loading, saving and uploading run through a real ApiClient against
// FakeBackend. The fixture puts this prefix on both the client's base URL and the registered
// paths, so the two sides meet. A server test registers its answers first, waits for the service's
// task, then looks at the result and at the requests the server recorded.
const QString kExpensesApi = QStringLiteral("/api/v1");

// Text that parses to an array or object is served as that; anything else is served as a JSON
// string holding the raw text. That is how a test gets an answer that is neither a list nor an
// object.
QJsonValue expensesAnswer(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    return QJsonValue(QString::fromUtf8(text));
}

// A complete cash expense of 12.50 (1250 qəpik) that tests use as it is or change in one respect.
// The date is fixed, so two drafts made at different moments give the same body.
ExpenseDraft aDraft()
{
    ExpenseDraft d;
    d.categoryId = QStringLiteral("exc_1");
    d.amountQepik = 1250;
    d.expenseDate = QDateTime(QDate(2026, 3, 12), QTime(0, 0));
    d.paymentMethod = QStringLiteral("CASH");
    d.affectsCash = true;
    return d;
}

// Gives a server test its own temporary home, fake server, client and service. The service is
// built on the client, so the client has to exist first and go last.
class ExpensesServiceTest : public TempHomeTest
{
public:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The in-memory store is put in place before programSecureStorage() is handed to the
        // client on the next statement.
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + kExpensesApi,
                                          programSecureStorage());
        api->setTimeouts(2000, 2000);
        service = std::make_unique<ExpensesService>(*api);
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp: the service was given *api, so it must be gone
        // before the client is.
        service.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Takes the path without the API prefix. Calling it again for the same method and path
    // replaces the earlier answer, which several tests rely on halfway through; requests already
    // recorded stay in the backend's list.
    void route(const QByteArray &method, const QString &path, int status, const char *body)
    {
        backend.onJson(method, kExpensesApi + path, status, expensesAnswer(body));
    }

    QTemporaryDir dir;
    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<ExpensesService> service;
};

// A week is today and the six days before it, not a calendar week: 11 March gives 5 March, and 1
// March reaches back to 23 February. A month starts on its 1st, and an unknown period such as
// "year" is treated as today.
TEST(ExpensesRangeTest, PeriodsStartAtLocalMidnight)
{
    struct Case
    {
        const char *period;
        QDate today;
        QDate start;
    };
    // 2026-03-11 is a Wednesday.
    const QList<Case> cases{
            {"today", QDate(2026, 3, 11), QDate(2026, 3, 11)},
            {"week", QDate(2026, 3, 11), QDate(2026, 3, 5)},
            {"month", QDate(2026, 3, 11), QDate(2026, 3, 1)},
            {"today", QDate(2026, 3, 1), QDate(2026, 3, 1)},
            {"week", QDate(2026, 3, 1), QDate(2026, 2, 23)},
            {"month", QDate(2026, 3, 1), QDate(2026, 3, 1)},
            {"year", QDate(2026, 3, 11), QDate(2026, 3, 11)},
            // Across a clock change (where the zone has one) still midnight.
            {"week", QDate(2026, 3, 30), QDate(2026, 3, 24)},
            {"week", QDate(2026, 11, 3), QDate(2026, 10, 28)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.period) + " " + c.today.toString().toStdString());
        // An odd time of day shows both halves of the rule: the start drops it to 00:00, while the
        // end keeps it to the second.
        const QDateTime now(c.today, QTime(15, 42, 7));
        const ExpenseRange range = expenseRange(QString::fromLatin1(c.period), now);
        // The expected start is built from a calendar date. Taking 6 × 24 hours from today's
        // midnight instead would land at 23:00 or 01:00 in a zone whose clocks changed during that
        // week.
        EXPECT_EQ(range.from, QDateTime(c.start, QTime(0, 0)));
        EXPECT_EQ(range.to, now);
    }
}

TEST(ExpensesAmountTest, TypedAmountsInWholeQepik)
{
    struct Case
    {
        const char *text;
        // No value means the text is refused, which is kept apart from an amount; zero itself is
        // refused too.
        std::optional<qint64> qepik;
    };
    // Comma and dot both separate the decimals, and a single decimal digit counts as tens: "12,5"
    // is 12 × 100 + 50 = 1250. A separator needs digits on both sides, two decimals at most. Seven
    // whole digits pass, so 9999999.99 fits and 10000000 does not. Signs, exponents and
    // surrounding spaces are refused, not repaired.
    const QList<Case> cases{
            {"12,50", 1250},
            {"12,5", 1250},
            {"12.05", 1205},
            {"0,01", 1},
            {"9999999.99", 999999999},
            {"7", 700},
            {"", std::nullopt},
            {"0", std::nullopt},
            {"0,00", std::nullopt},
            {"-3", std::nullopt},
            {"abc", std::nullopt},
            {"1e3", std::nullopt},
            {"12.345", std::nullopt},
            {"Infinity", std::nullopt},
            {"12.", std::nullopt},
            {".5", std::nullopt},
            {"10000000", std::nullopt},
            {" 12", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(expenseAmountQepik(QString::fromLatin1(c.text)), c.qepik);
    }
}

TEST(ExpensesBodyTest, KeysInOrderAmountFromQepikNoteCashAndPhoto)
{
    struct Case
    {
        const char *what;
        // Edits a fresh aDraft(), so one case's change can't leak into the next.
        std::function<void(ExpenseDraft &)> change;
        const char *body;
    };
    // The note key is sent even when there is no note, as null, whereas invoiceImageUrl appears
    // only when a photo is set. The card case leaves affectsCash true in the draft, so the false
    // in its body comes from expenseBody() itself.
    const QList<Case> cases{
            {"cash from the till", [](ExpenseDraft &) {},
             R"({"categoryId":"exc_1","amount":12.50,"expenseDate":"2026-03-12T00:00:00.000","note":null,"paymentMethod":"CASH","affectsCash":true})"},
            {"card drops the cash flag",
             [](ExpenseDraft &d) { d.paymentMethod = QStringLiteral("CARD"); },
             R"({"categoryId":"exc_1","amount":12.50,"expenseDate":"2026-03-12T00:00:00.000","note":null,"paymentMethod":"CARD","affectsCash":false})"},
            {"a note trimmed, a photo, pennies",
             [](ExpenseDraft &d) {
                 // The outer spaces go, but the quotes belong to the note and must come out
                 // escaped.
                 d.note = QStringLiteral("  \"Bazar\" ");
                 d.invoiceImageUrl = QStringLiteral("https://cdn/x.png");
                 // Below ten qəpik the zero after the point matters: 7 has to become 0.07, not
                 // 0.7.
                 d.amountQepik = 7;
             },
             R"({"categoryId":"exc_1","amount":0.07,"expenseDate":"2026-03-12T00:00:00.000","note":"\"Bazar\"","paymentMethod":"CASH","affectsCash":true,"invoiceImageUrl":"https://cdn/x.png"})"},
            {"blank note", [](ExpenseDraft &d) { d.note = QStringLiteral("   "); },
             R"({"categoryId":"exc_1","amount":12.50,"expenseDate":"2026-03-12T00:00:00.000","note":null,"paymentMethod":"CASH","affectsCash":true})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExpenseDraft draft = aDraft();
        c.change(draft);
        // Compared as bytes because parsing would hide what is being tested: the order of the keys
        // and the trailing zero of 12.50.
        EXPECT_EQ(expenseBody(draft), QByteArray(c.body));
        // The body must also be valid JSON, which a badly escaped note would break.
        EXPECT_FALSE(QJsonDocument::fromJson(expenseBody(draft)).isNull());
    }
}

TEST_F(ExpensesServiceTest, LoadsBothListsWithUtcBounds)
{
    // The list sits under "data" here and bare in the categories answer; both shapes are read. The
    // 7 is not an object and is skipped, which leaves two expenses.
    route("GET", QStringLiteral("/expenses"), 200, R"({"data":[{"amount":5},7,{"amount":2}]})");
    route("GET", QStringLiteral("/expense-categories"), 200, R"([{"id":"c","name":"Kirayə"}])");
    // A fixed +4 hour offset makes the expected query independent of the machine's zone: local
    // midnight on 12 March is 20:00 UTC on the 11th, and 15:30 is 11:30 UTC.
    const QDateTime from(QDate(2026, 3, 12), QTime(0, 0), QTimeZone(4 * 3600));
    const QDateTime to(QDate(2026, 3, 12), QTime(15, 30), QTimeZone(4 * 3600));
    const Result<ExpensesLoad> loaded = waitOrThrow(service->load(from, to));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.value().expenses.size(), 2);
    EXPECT_EQ(loaded.value().categories.size(), 1);
    EXPECT_EQ(
            backend.requestsTo(kExpensesApi + "/expenses").first().query.toString(),
            QStringLiteral("from=2026-03-11T20:00:00.000Z&to=2026-03-12T11:30:00.000Z&limit=100"));

    // A list under an unknown key, or a plain string, counts as an empty list. The load still
    // succeeds, so an odd shape is not reported as a failure.
    route("GET", QStringLiteral("/expenses"), 200, R"({"items":[{"amount":5}]})");
    route("GET", QStringLiteral("/expense-categories"), 200, "\"none\"");
    const Result<ExpensesLoad> odd = waitOrThrow(service->load(from, to));
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd.value().expenses.isEmpty());
    EXPECT_TRUE(odd.value().categories.isEmpty());
}

TEST_F(ExpensesServiceTest, ALoadFailsWithTheScreensText)
{
    struct Case
    {
        int expensesStatus;
        int categoriesStatus;
        bool notAllowed;
    };
    // One failing request of the two is enough to fail the load. A 403 from either side gives the
    // permission text; other statuses give the general text with its prefix.
    const QList<Case> cases{
            {403, 200, true}, {200, 403, true}, {500, 200, false}, {200, 404, false}};
    const QDateTime now = QDateTime::currentDateTime();
    for (const Case &c : cases) {
        // Packs both statuses into one number for the failure output: 403 and 200 read as 403200.
        SCOPED_TRACE(c.expensesStatus * 1000 + c.categoriesStatus);
        route("GET", QStringLiteral("/expenses"), c.expensesStatus, "[]");
        route("GET", QStringLiteral("/expense-categories"), c.categoriesStatus, "[]");
        const Result<ExpensesLoad> loaded = waitOrThrow(service->load(now, now));
        ASSERT_FALSE(loaded);
        if (c.notAllowed)
            EXPECT_EQ(loaded.failure().message,
                      QStringLiteral("Bu bölmə üçün icazəniz yoxdur (Owner/Manager/Admin)"));
        else
            EXPECT_TRUE(loaded.failure().message.startsWith(QStringLiteral("Yüklənmə xətası: ")));
    }
}

TEST_F(ExpensesServiceTest, ACategoryComesFromDataOrTheAnswer)
{
    struct Case
    {
        const char *answer;
        bool ok;
    };
    // The last answer arrives with status 201 but is an array, so there is no category to hand
    // back and the call counts as failed.
    const QList<Case> cases{{R"({"data":{"id":"c1","name":"Kirayə"}})", true},
                            {R"({"id":"c1","name":"Kirayə"})", true},
                            {"[1]", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        route("POST", QStringLiteral("/expense-categories"), 201, c.answer);
        const Result<QJsonObject> made = waitOrThrow(service->createCategory(
                QStringLiteral(" Kirayə "), QStringLiteral("#EF4444"), QStringLiteral("key-c")));
        // Has to stop the test on a mismatch, since the lines below read value() or failure()
        // according to c.ok.
        ASSERT_EQ(bool(made), c.ok);
        if (c.ok)
            EXPECT_EQ(made.value().value(QStringLiteral("id")).toString(), QStringLiteral("c1"));
        else
            EXPECT_TRUE(made.failure().message.startsWith(QStringLiteral("Xəta: ")));
    }
    // The name was passed with a space on either side, so this also shows that it is trimmed
    // before sending.
    const RecordedRequest sent = backend.requestsTo(kExpensesApi + "/expense-categories").first();
    EXPECT_EQ(sent.json().value(QStringLiteral("name")).toString(), QStringLiteral("Kirayə"));
    EXPECT_EQ(sent.header("Idempotency-Key"), QByteArray("key-c"));
}

TEST_F(ExpensesServiceTest, ASaveRepeatedAfterAnUnknownOutcomeSendsTheSameKeyAndBody)
{
    // The first answer never says whether the expense was kept (a server
    // error); Save again goes out under the same key with the same body.
    int calls = 0;
    backend.on("POST", kExpensesApi + "/expenses", [&calls](const RecordedRequest &) {
        FakeResponse response;
        // The counter goes up after the comparison, so the first request gets 503 and later ones
        // 201.
        response.status = calls++ == 0 ? 503 : 201;
        response.body = response.status == 201 ? R"({"data":{"id":"exp_1"}})" : R"({})";
        return response;
    });
    const Result<> lost = waitOrThrow(service->createExpense(aDraft(), QStringLiteral("key-1")));
    ASSERT_FALSE(lost);
    EXPECT_TRUE(lost.failure().message.startsWith(QStringLiteral("Xəta: ")));
    EXPECT_TRUE(waitOrThrow(service->createExpense(aDraft(), QStringLiteral("key-1"))));
    const QList<RecordedRequest> posts = backend.requestsTo(kExpensesApi + "/expenses");
    // Exactly two requests for two calls: the client must not repeat the failed POST by itself.
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].header("Idempotency-Key"), QByteArray("key-1"));
    EXPECT_EQ(posts[1].header("Idempotency-Key"), QByteArray("key-1"));
    EXPECT_EQ(posts[0].body, posts[1].body);
}

TEST_F(ExpensesServiceTest, APhotoGoesUpByItsNameAndNoLargerThanTheServerTakes)
{
    route("POST", QStringLiteral("/storage/upload"), 201, R"({"url":"https://cdn/r.png"})");
    // The space and the non-ASCII letter test that the file name reaches the server as plain
    // UTF-8.
    const QString small = dir.filePath(QStringLiteral("qəbz 1.png"));
    QFile file(small);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'x'));
    // Closing writes out the buffered bytes before the service reads the file.
    file.close();
    const Result<std::optional<QString>> up = waitOrThrow(service->uploadPhoto(small));
    ASSERT_TRUE(up);
    EXPECT_EQ(up.value(), QStringLiteral("https://cdn/r.png"));
    const RecordedRequest sent = backend.requestsTo(kExpensesApi + "/storage/upload").first();
    EXPECT_TRUE(sent.body.contains(QByteArray("filename=\"") + QStringLiteral("qəbz 1.png").toUtf8()
                                   + '"'));
    // The folder on the user's disk must not travel with the photo; just the file name does.
    EXPECT_FALSE(sent.body.contains(dir.path().toUtf8()));

    const QString large = dir.filePath(QStringLiteral("big.png"));
    QFile big(large);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that has to be refused.
    big.write(QByteArray(ExpensesService::kMaxPhotoBytes + 1, 'x'));
    big.close();
    const Result<std::optional<QString>> refused = waitOrThrow(service->uploadPhoto(large));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.failure().message.startsWith(QStringLiteral("Yükləmə xətası: ")));
    // Still the single upload from before, so the large file was turned down without a request.
    EXPECT_EQ(backend.requestsTo(kExpensesApi + "/storage/upload").size(), 1);

    // An upload accepted without a "url" is a success with no value, so callers have to check the
    // optional as well as the result.
    route("POST", QStringLiteral("/storage/upload"), 201, R"({"path":"x"})");
    const Result<std::optional<QString>> noUrl = waitOrThrow(service->uploadPhoto(small));
    ASSERT_TRUE(noUrl);
    EXPECT_FALSE(noUrl.value());
}

} // namespace
