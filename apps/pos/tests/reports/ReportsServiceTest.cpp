// The reports service against a fake server and a store of its own: the
// paths and bounds it sends, the shapes of the answers it reads, the failures
// it gives back, the A4 page kept as text, the load's order and the profit
// from the local paid orders.
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/catalog/ComboItem.h"
#include "core/database/AppDatabase.h"
#include "core/reports/ReportsService.h"
#include "platform/storage/AppSecureStorage.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

const QString kReportsApi = QStringLiteral("/api/v1");
const QString kTenant = QStringLiteral("tnt_demo_0001");

// Keeps a top-level list a list and turns everything else into an object. Text that does not parse
// becomes "{}", so a bare value cannot be served this way.
QJsonValue reportJson(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Each test gets its own home, fake server and database file, so no orders or recorded requests
// carry over from one test to the next.
class ReportsServiceTest : public TempHomeTest
{
public:
    // The order matters: the home must exist first, and the in-memory secure store must be chosen
    // before the client asks for the program's storage. The service comes last because it is built
    // on the client and the database.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + kReportsApi,
                                          programSecureStorage());
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("velmora.sqlite")));
        service = std::make_unique<ReportsService>(*api, *db);
    }
    // Taken down in the reverse order, the service first because it was given the other two by
    // reference. The database is gone before the temporary directory holding its file is destroyed
    // with the fixture.
    void TearDown() override
    {
        service.reset();
        db.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Sets the JSON answer of one GET path below the API prefix. Tests call it again for the same
    // path and rely on the newer answer taking over.
    void route(const QString &path, int status, const char *body)
    {
        backend.onJson("GET", kReportsApi + path, status, reportJson(body));
    }

    // A cost of std::nullopt and a cost of 0 are stored as different things; the profit test uses
    // both.
    void product(const char *id, std::optional<double> cost)
    {
        ProductsCompanion more;
        more.cost = cost;
        waitOrThrow(db->products().insert(ProductsCompanion::insert(
                QString::fromLatin1(id), kTenant, QStringLiteral("P"), 1, more)));
    }

    // Stores an order and then its lines. The line ids are made from the order id and a counter,
    // "o1-0", "o1-1", so they stay unique as long as the order ids are.
    void order(const char *id, const char *status, QDateTime openedAt,
               QList<std::pair<const char *, double>> lines)
    {
        waitOrThrow(db->orders().insert(OrdersCompanion::insert(
                QString::fromLatin1(id), kTenant, QStringLiteral("DINE_IN"),
                {.status = QString::fromLatin1(status), .openedAt = openedAt})));
        int n = 0;
        for (const auto &[productId, quantity] : lines)
            waitOrThrow(db->orderItems().insert(OrderItemsCompanion::insert(
                    QStringLiteral("%1-%2").arg(QString::fromLatin1(id)).arg(n++),
                    QString::fromLatin1(id), QString::fromLatin1(productId), QStringLiteral("P"),
                    quantity, 1, quantity)));
    }

    QTemporaryDir dir;
    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<ReportsService> service;
    // One business day that runs past midnight, from 09:00 to the last millisecond before 03:00,
    // in local time. A query that went by calendar date would lose the night's orders.
    const QDateTime from{QDate(2024, 3, 5), QTime(9, 0)};
    const QDateTime to{QDate(2024, 3, 6), QTime(2, 59, 59, 999)};
};

TEST_F(ReportsServiceTest, SendsTheWallClockBoundsAndTheDayAsOneSegment)
{
    route(QStringLiteral("/reports/dashboard"), 200, R"({"data":{"totalOrders":4}})");
    route(QStringLiteral("/reports/top-products"), 200, "[]");
    route(QStringLiteral("/reports/z-report/2024-03-05"), 200, R"({"date":"2024-03-05"})");
    EXPECT_EQ(waitOrThrow(service->dashboard(from, to)).value().totalOrders, 4);
    ASSERT_TRUE(waitOrThrow(service->topProducts(from, to)));
    // The service takes a date, so the 23:40 is gone before the call and the path gets the plain
    // day as its last segment.
    const ZReport z =
            waitOrThrow(service->zReport(QDateTime(QDate(2024, 3, 5), QTime(23, 40)).date()))
                    .value();
    EXPECT_EQ(z.date, QStringLiteral("2024-03-05"));

    const RecordedRequest dashboard =
            backend.requestsTo(kReportsApi + "/reports/dashboard").first();
    // The bounds go out as local wall clock time with milliseconds and no zone or offset. A "Z" or
    // "+04:00" here would change what the server is asked for.
    EXPECT_EQ(dashboard.query.toString(),
              QStringLiteral("from=2024-03-05T09:00:00.000&to=2024-03-06T02:59:59.999"));
    const RecordedRequest top = backend.requestsTo(kReportsApi + "/reports/top-products").first();
    // The limit of 5 comes from the service, as the call above names none.
    EXPECT_EQ(top.query.toString(),
              QStringLiteral("limit=5&from=2024-03-05T09:00:00.000&to=2024-03-06T02:59:59.999"));
    // A moment held in UTC is turned back to local time before it is written, so the same instant
    // gives the same text whatever its time spec.
    EXPECT_EQ(reportWireTime(QDateTime(QDate(2024, 3, 5), QTime(9, 0)).toUTC()),
              QStringLiteral("2024-03-05T09:00:00.000"));
}

TEST_F(ReportsServiceTest, ReadsTheShapesOfTheAnswers)
{
    struct Case
    {
        const char *what;
        const char *body;
        int items;
    };
    // A list is found at the top level or directly under "data". Any other shape here, even a list
    // one level deeper under "items", counts as no rows and not as a failure.
    const QList<Case> cases{
            {"bare list", R"([{"method":"CASH"},{"method":"CARD"}])", 2},
            {"list under data", R"({"data":[{"method":"CASH"}]})", 1},
            {"items under data", R"({"data":{"items":[{"method":"CASH"}]}})", 0},
            {"an object", R"({"method":"CASH"})", 0},
            {"null data, list nowhere", R"({"data":null})", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        route(QStringLiteral("/reports/payment-breakdown"), 200, c.body);
        const Result<QList<PaymentBreakdown>> read =
                waitOrThrow(service->paymentBreakdown(from, to));
        ASSERT_TRUE(read);
        EXPECT_EQ(read.value().size(), c.items);
    }
    // A null "data" does not hide the answer: the fields are then read from the outer object.
    route(QStringLiteral("/reports/dashboard"), 200, R"({"data":null,"totalOrders":4})");
    EXPECT_EQ(waitOrThrow(service->dashboard(from, to)).value().totalOrders, 4);
}

TEST_F(ReportsServiceTest, AnswersOfTheWrongKindAndErrorStatusesAreFailures)
{
    struct Case
    {
        const char *what;
        const char *path;
        int status;
        const char *body;
    };
    // Where the previous test gets an empty list for an object, the dashboard needs an object and
    // fails on a list or text. In the lists, one row that is no object, or one name of the wrong
    // kind, fails the whole answer.
    const QList<Case> cases{
            {"dashboard list", "/reports/dashboard", 200, "[1]"},
            {"dashboard text field", "/reports/dashboard", 200, R"({"data":"x"})"},
            {"list item no object", "/reports/top-products", 200, "[1]"},
            {"staff name of the wrong kind", "/reports/staff-performance", 200,
             R"([{"fullName":1}])"},
            {"server error", "/reports/payment-breakdown", 500, R"({"message":"down"})"},
            {"refused", "/reports/dashboard", 403, R"({"message":"no"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        route(QString::fromLatin1(c.path), c.status, c.body);
        const QString path = QString::fromLatin1(c.path);
        // The calls return results of different types, so each is reduced to its failure, which
        // lets one table and one pair of checks cover them.
        std::optional<Failure> failure;
        if (path.endsWith(QLatin1String("dashboard")))
            failure = waitOrThrow(service->dashboard(from, to)).failureIfAny();
        else if (path.endsWith(QLatin1String("top-products")))
            failure = waitOrThrow(service->topProducts(from, to)).failureIfAny();
        else if (path.endsWith(QLatin1String("staff-performance")))
            failure = waitOrThrow(service->staffPerformance(from, to)).failureIfAny();
        else
            failure = waitOrThrow(service->paymentBreakdown(from, to)).failureIfAny();
        // Has to stop the case, because the next line reads through the optional.
        ASSERT_TRUE(failure);
        EXPECT_FALSE(failure->message.isEmpty());
    }
}

TEST_F(ReportsServiceTest, TheA4PageStaysTheTextItWas)
{
    // A body that happens to read as JSON is still the page's text.
    const QList<QByteArray> bodies{"<html><hr class=\"rule\"></html>", "[1, 2]", "\"quoted\"", ""};
    // An empty body is a page too: the call succeeds with an empty string.
    for (const QByteArray &body : bodies) {
        SCOPED_TRACE(body.toStdString());
        // The answer is set as raw bytes with its own content type; route() would parse the body
        // as JSON first and lose the exact text under test.
        backend.on("GET", kReportsApi + "/reports/print",
                   FakeResponse{.status = 200, .body = body, .contentType = "text/html"});
        const Result<QString> page = waitOrThrow(service->printHtml(from, to));
        ASSERT_TRUE(page);
        EXPECT_EQ(page.value(), QString::fromUtf8(body));
    }
    backend.on("GET", kReportsApi + "/reports/print",
               FakeResponse{.status = 404, .body = "{\"message\":\"no\"}"});
    EXPECT_FALSE(waitOrThrow(service->printHtml(from, to)));
}

// Unlike the report lists, a row that is no object is skipped and the rest are kept: of the four
// rows in the first case, two remain. The list itself is still looked for only at the top level or
// directly under "data".
TEST_F(ReportsServiceTest, RiskyRowsThatAreNoObjectsAreLeftOut)
{
    struct Case
    {
        const char *body;
        int rows;
    };
    const QList<Case> cases{
            {R"({"data":[{"type":"ITEM_DELETE"},"x",1,{"type":"NAME_CHANGE"}]})", 2},
            {R"([{"type":"PRICE_CHANGE"}])", 1},
            {R"({"items":[{"type":"PRICE_CHANGE"}]})", 0},
            {R"({"data":{"type":"PRICE_CHANGE"}})", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        route(QStringLiteral("/orders/item-deletions"), 200, c.body);
        EXPECT_EQ(waitOrThrow(service->riskyOperations(from, to)).value().size(), c.rows);
    }
}

TEST_F(ReportsServiceTest, TheLoadAsksInOrderAndOnlyTheOwnersCountProfit)
{
    route(QStringLiteral("/reports/dashboard"), 200, R"({"totalRevenue":100})");
    route(QStringLiteral("/reports/top-products"), 200, "[]");
    route(QStringLiteral("/reports/payment-breakdown"), 200, "[]");
    // A failed staff answer is tolerated: the load below succeeds with an empty staff list. The
    // top products are not optional, as the last check shows.
    route(QStringLiteral("/reports/staff-performance"), 500, "{}");
    product("p1", 30);
    order("o1", "PAID", QDateTime(QDate(2024, 3, 5), QTime(12, 0)), {{"p1", 1}});

    const ReportBundle owner = waitOrThrow(service->load(from, to, true)).value();
    ASSERT_TRUE(owner.profit);
    // The revenue of 100 is the dashboard's, the cost of 30 comes from the stored order: one line
    // of p1.
    EXPECT_EQ(*owner.profit, ProfitSummary::of(100, 30, 0));
    EXPECT_TRUE(owner.staff.isEmpty());
    // Collected before the later loads, which would add their own paths. Profit leaves no trace in
    // the list, since it is worked out from the database and asks the server nothing.
    QStringList paths;
    for (const RecordedRequest &r : backend.requests())
        paths << r.path.mid(kReportsApi.size());
    EXPECT_EQ(paths,
              (QStringList{"/reports/dashboard", "/reports/top-products",
                           "/reports/payment-breakdown", "/reports/staff-performance"}));

    // A manager's load never reads the store: without the lines' table a
    // profit query would fail the load.
    waitOrThrow(db->customSelect(QStringLiteral("DROP TABLE order_items")));
    // The owner's load failing proves that the missing table really breaks the profit query;
    // without that, the manager's success on the next line would show nothing.
    EXPECT_FALSE(waitOrThrow(service->load(from, to, true)));
    EXPECT_FALSE(waitOrThrow(service->load(from, to, false)).value().profit);

    route(QStringLiteral("/reports/top-products"), 500, "{}");
    EXPECT_FALSE(waitOrThrow(service->load(from, to, false)));
}

TEST_F(ReportsServiceTest, ProfitOfThePaidOrdersOpenedWithinTheBounds)
{
    // The costs cover the ways a product can lack one: "free" costs 0 and "nocost" has none set,
    // while the order lines also name "gone", which has no product row at all.
    product("tea", 0.2);
    product("free", 0);
    product("nocost", std::nullopt);
    product("half", 0.005);
    product("kebab", 4.8);
    // One set holds one kebab and two of "nocost". A line for it is counted through these parts,
    // and the part without a cost is reported like a product sold on its own.
    waitOrThrow(db->combos().insert(CombosCompanion::insert(
            QStringLiteral("c1"), kTenant, QStringLiteral("Set"), 17,
            encodeComboItems({{QStringLiteral("kebab"), 1}, {QStringLiteral("nocost"), 2}}))));
    const QDate day(2024, 3, 5);
    // "first" and "last" sit at the two ends of the period and count; "before" is a second too
    // early and "after" is at 03:00 sharp. Each order that must be left out has 100 teas, so
    // letting one in would add 20.00 to the cost.
    order("before", "PAID", QDateTime(day, QTime(8, 59, 59)), {{"tea", 100}});
    order("first", "PAID", QDateTime(day, QTime(9, 0)), {{"tea", 3}, {"free", 1}});
    order("last", "PAID", QDateTime(day.addDays(1), QTime(2, 59, 59)), {{"tea", 0.5}, {"gone", 2}});
    order("after", "PAID", QDateTime(day.addDays(1), QTime(3, 0)), {{"tea", 100}});
    // Both were opened inside the bounds, so the status alone keeps them out.
    order("open", "OPEN", QDateTime(day, QTime(12, 0)), {{"tea", 100}});
    order("void", "VOID", QDateTime(day, QTime(12, 0)), {{"tea", 100}});
    order("halves", "PAID", QDateTime(day, QTime(13, 0)), {{"half", 1}});
    // The line names the set by "combo:" and its id. Two sets give two kebabs and four of
    // "nocost", which also has a line of its own, yet it may be counted just once below.
    order("combo", "PAID", QDateTime(day, QTime(14, 0)), {{"combo:c1", 2}, {"nocost", 1}});

    // The revenue is handed in by the caller and not summed from the orders, which is why the same
    // orders can be checked again with a revenue of 0.
    const ProfitSummary p = waitOrThrow(service->profit(from, to, 50)).value();
    // tea 3.5 x 0.2 = 0.70, half 0.005 -> 0.01 (rounded once, with the rest),
    // combo 2 x kebab 4.80 = 9.60.
    EXPECT_DOUBLE_EQ(p.costOfGoods, 10.31);
    EXPECT_DOUBLE_EQ(p.grossProfit, 50 - 10.31);
    // free, gone, nocost: each once, however many lines name it.
    EXPECT_EQ(p.productsWithoutCost, 3);

    // The cost does not depend on the revenue: the margin falls back to 0, but the full 10.31
    // still shows as a loss.
    const ProfitSummary none = waitOrThrow(service->profit(from, to, 0)).value();
    EXPECT_EQ(none.marginPercent, 0);
    EXPECT_DOUBLE_EQ(none.grossProfit, -10.31);
}

} // namespace
