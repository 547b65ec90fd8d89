// The loyalty client against a fake server: which settings each pair of
// answers gives, the list shapes, the history's points and order, what a
// failure reads, and the points rule on its own.
#include "FakeBackend.h"
#include "TaskWait.h"

#include "platform/api/ApiClient.h"
#include "core/loyalty/LoyaltyHolders.h"
#include "core/loyalty/LoyaltyPoints.h"
#include "core/loyalty/LoyaltyRepository.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// The settings are asked for at the first path and, after a 404 there, at the second.
const QString kConfigApi = QStringLiteral("/api/v1/loyalty/config");
const QString kCrmApi = QStringLiteral("/api/v1/crm/config");
const QString kCustomersApi = QStringLiteral("/api/v1/customers");
const QString kOrdersApi = QStringLiteral("/api/v1/orders");

// The settings as one comparable row.
QStringList configRow(const LoyaltyConfig &c)
{
    // The order in which the expected rows are written: the three switches, the rate, then the
    // thresholds from bronze to platinum. Comparing one list shows the whole row when a case
    // fails.
    return {c.enabled ? "on" : "off",
            c.autoAward ? "auto" : "manual",
            c.allowRedeem ? "redeem" : "no redeem",
            QString::number(c.pointsPerManatEarned),
            QString::number(c.bronzeThreshold),
            QString::number(c.silverThreshold),
            QString::number(c.goldThreshold),
            QString::number(c.platinumThreshold)};
}

// What the client falls back to when no settings are found. An answer that merely leaves out a
// threshold or the rate reads 0 for it, not the value from here.
const QStringList kBuiltIn = {"on", "auto", "redeem", "1", "0", "100", "500", "2000"};

// The members are declared in the order they are built on one another, so they are destroyed the
// other way round: repository, client, server.
class LoyaltyClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The client's base address includes /api/v1, while the fake server is told full paths;
        // the constants above therefore repeat that prefix.
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        repository = std::make_unique<LoyaltyRepository>(*api);
    }

    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<LoyaltyRepository> repository;
};

// Taking a QJsonValue lets a case pass either an object or a list as the body.
FakeResponse answer(int status, const QJsonValue &body)
{
    return FakeResponse::json(status, body);
}

TEST_F(LoyaltyClient, SettingsFromEitherPathAndOnlyNotFoundGivesTheBuiltInOnes)
{
    const QJsonObject notFound{{"message", "Not found"}};
    struct Case
    {
        const char *name;
        FakeResponse first;
        std::optional<FakeResponse> second; // none: the second path must not be asked
        QStringList expected;               // empty: a failure
        QString failure = {};
    };
    // "earned" wins over "pointsPerManatEarned", so the first case reads 2 and not 5. Numbers may
    // come as text, such as "600" or "1.5", and text that is no number reads 0. A switch is on
    // unless it is false, so null and absent both count as on. In the 500 case and the first 403
    // case the second path would answer 404 and so lead to the built-in settings; the expected
    // failure shows that the client stopped at the first answer.
    const QList<Case> cases = {
            {"the first path's \"data\"",
             answer(200,
                    QJsonObject{{"data",
                                 QJsonObject{{"earned", 2},
                                             {"pointsPerManatEarned", 5},
                                             {"enabled", false},
                                             {"tiers",
                                              QJsonObject{{"silver", 150}, {"gold", "600"}}}}}}),
             std::nullopt,
             {"off", "auto", "redeem", "2", "0", "150", "600", "0"}},
            {"the body itself without \"data\"",
             answer(200, QJsonObject{{"earned", "1.5"}, {"allowRedeem", false}}),
             std::nullopt,
             {"on", "auto", "no redeem", "1.5", "0", "0", "0", "0"}},
            {"\"pointsPerManatEarned\" when \"earned\" is absent, null switches count as on",
             answer(200,
                    QJsonObject{{"data",
                                 QJsonObject{{"pointsPerManatEarned", 0.7},
                                             {"enabled", QJsonValue::Null},
                                             {"autoAward", QJsonValue::Null}}}}),
             std::nullopt,
             {"on", "auto", "redeem", "0.7", "0", "0", "0", "0"}},
            {"a rate that is no number reads 0",
             answer(200, QJsonObject{{"earned", "many"}}),
             std::nullopt,
             {"on", "auto", "redeem", "0", "0", "0", "0", "0"}},
            {"a list as the body: built in, no second call", answer(200, QJsonArray{1, 2}),
             std::nullopt, kBuiltIn},
            {"not found, then the second path's disabled programme",
             answer(404, notFound),
             answer(200, QJsonObject{{"data", QJsonObject{{"enabled", false}}}}),
             {"off", "auto", "redeem", "0", "0", "0", "0", "0"}},
            {"not found on both paths", answer(404, notFound), answer(404, notFound), kBuiltIn},
            {"a server error is an error, not the built-in rate",
             answer(500, QJsonObject{}),
             answer(404, notFound),
             {},
             "Server xətası"},
            {"a refusal with its message",
             answer(403, QJsonObject{{"message", "Yalnız sahib"}}),
             answer(404, notFound),
             {},
             "Yalnız sahib"},
            {"a refusal without a message",
             answer(404, notFound),
             answer(403, QJsonObject{}),
             {},
             "Loyallıq üçün Menecer/Admin icazəsi lazımdır"},
            {"not found, then the second path answers",
             answer(404, notFound),
             answer(200, QJsonObject{{"data", QJsonObject{{"earned", 3}}}}),
             {"on", "auto", "redeem", "3", "0", "0", "0", "0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The request count further down has to start from zero for this case.
        backend.clearRequests();
        backend.on("GET", kConfigApi, c.first);
        // Where the second path must not be asked, it answers 418, so a call there could not pass
        // for an ordinary 404.
        backend.on("GET", kCrmApi, c.second.value_or(answer(418, QJsonObject{})));
        const Result<LoyaltyConfig> got = waitOrThrow(repository->getConfig());
        if (c.expected.isEmpty()) {
            ASSERT_FALSE(got);
            // For the server error the test checks that the call failed and leaves the wording out
            // of the comparison.
            if (c.failure != QStringLiteral("Server xətası"))
                EXPECT_EQ(got.failure().message, c.failure);
        } else {
            // The streamed part runs only when the assertion fails, so failure() is not called on
            // a success.
            ASSERT_TRUE(got) << got.failure().message.toStdString();
            EXPECT_EQ(configRow(got.value()), c.expected);
        }
        // A case without a second answer also has to show that no request reached that path.
        if (!c.second)
            EXPECT_EQ(backend.countOf("GET", kCrmApi), 0);
    }
}

TEST_F(LoyaltyClient, NoAnswerAtAllIsAnErrorState)
{
    // The server drops the connection without a status. That is not a 404, so the built-in
    // settings must not stand in for the missing answer.
    backend.on("GET", kConfigApi, FakeResponse{.hangUp = true});
    backend.on("GET", kCrmApi, FakeResponse{.hangUp = true});
    const Result<LoyaltyConfig> got = waitOrThrow(repository->getConfig());
    ASSERT_FALSE(got);
    EXPECT_EQ(got.failure().kind, FailureKind::unreachable);
}

TEST_F(LoyaltyClient, CustomersInEachListShapeAndTheirFields)
{
    // The first row carries both names, and "fullName" wins over "name". Its points come as text
    // and keep their fraction, the visits 3.9 are cut to 3, and the tier is turned into capitals.
    // The second row has its points under "points". The text entry is no object and is skipped,
    // which leaves three customers out of four entries.
    const QJsonArray rows{QJsonObject{{"id", "c1"},
                                      {"fullName", "Aysel Məmmədova"},
                                      {"name", "A."},
                                      {"phone", "+994 50"},
                                      {"loyaltyPoints", "149.6"},
                                      {"totalSpent", 12.5},
                                      {"visitsCount", 3.9},
                                      {"tier", "gold"}},
                          QJsonObject{{"id", "c2"}, {"name", "Orxan"}, {"points", 7}},
                          "not an object", QJsonObject{{"id", "c3"}, {"email", "x@y.az"}}};
    const QList<QPair<const char *, QJsonValue>> shapes = {
            {"under \"data\"", QJsonObject{{"data", rows}}},
            {"under \"data\".\"items\"", QJsonObject{{"data", QJsonObject{{"items", rows}}}}},
            {"the bare body", rows},
    };
    for (const auto &[name, body] : shapes) {
        SCOPED_TRACE(name);
        backend.onJson("GET", kCustomersApi, 200, body);
        const Result<QList<LoyaltyCustomer>> got = waitOrThrow(repository->listCustomers({}));
        ASSERT_TRUE(got);
        ASSERT_EQ(got.value().size(), 3);
        const LoyaltyCustomer &a = got.value().at(0);
        EXPECT_EQ(a.name, "Aysel Məmmədova");
        EXPECT_EQ(a.phone, std::optional<QString>("+994 50"));
        // An absent email is no value, not an empty text; an absent name, checked below for the
        // third row, does read as empty.
        EXPECT_EQ(a.email, std::nullopt);
        EXPECT_DOUBLE_EQ(a.points, 149.6);
        EXPECT_DOUBLE_EQ(a.totalSpent, 12.5);
        EXPECT_EQ(a.visitsCount, 3);
        EXPECT_EQ(a.tier, "GOLD");
        EXPECT_EQ(got.value().at(1).name, "Orxan");
        EXPECT_DOUBLE_EQ(got.value().at(1).points, 7);
        EXPECT_EQ(got.value().at(2).name, "");
        EXPECT_EQ(got.value().at(2).tier, "BRONZE");
    }
    // A list under "items" at the top of the body is not one of the known shapes. It reads as an
    // empty list and not as a failure.
    backend.onJson("GET", kCustomersApi, 200, QJsonObject{{"items", rows}});
    const Result<QList<LoyaltyCustomer>> topItems = waitOrThrow(repository->listCustomers({}));
    ASSERT_TRUE(topItems);
    EXPECT_TRUE(topItems.value().isEmpty());
}

// An entry that is no object is skipped, but an object with a field of the wrong kind makes the
// whole call fail. Text is accepted for the points, as in the test above, yet not for the visits
// count.
TEST_F(LoyaltyClient, ARowOfTheWrongKindFailsTheWholeList)
{
    const QList<QPair<const char *, QJsonObject>> rows = {
            {"a number id", {{"id", 7}}},
            {"no id", {{"fullName", "A"}}},
            {"a number name", {{"id", "c"}, {"fullName", 5}}},
            {"a list phone", {{"id", "c"}, {"phone", QJsonArray{}}}},
            {"a text visits count", {{"id", "c"}, {"visitsCount", "3"}}},
    };
    for (const auto &[name, row] : rows) {
        SCOPED_TRACE(name);
        // The good row comes first, so a client that merely dropped the bad one would return a
        // list of one and fail here.
        backend.onJson("GET", kCustomersApi, 200,
                       QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "ok"}}, row}}});
        EXPECT_FALSE(waitOrThrow(repository->listCustomers({})));
    }
}

TEST_F(LoyaltyClient, TheSearchGoesAsTypedAndCutAndAnEmptyOneNotAtAll)
{
    backend.onJson("GET", kCustomersApi, 200, QJsonObject{{"data", QJsonArray{}}});
    // Holds characters with a meaning of their own in an address: a plus can be read back as a
    // space, "%2B" as a plus, "&" starts another parameter and "#" ends the query. The text must
    // arrive unchanged.
    const QString hostile = QStringLiteral("a+b %2B&x=1#é");
    for (const QString &text : {QString(), hostile, QString(150, QLatin1Char('z'))}) {
        // Without this, the first recorded request would still be the one from the previous text.
        backend.clearRequests();
        ASSERT_TRUE(waitOrThrow(repository->listCustomers(text)));
        // value(0) gives an empty request when none was recorded, so the checks below fail instead
        // of reading past the end.
        const RecordedRequest sent = backend.requestsTo(kCustomersApi).value(0);
        EXPECT_EQ(sent.query.queryItemValue("limit"), "200");
        // For an empty search the parameter is left out altogether, not sent without a value.
        EXPECT_EQ(sent.query.hasQueryItem("q"), !text.isEmpty());
        // The 150 letters are cut to 100; the other text is shorter and stays whole.
        if (!text.isEmpty())
            EXPECT_EQ(sent.query.queryItemValue("q", QUrl::FullyDecoded), text.left(100));
    }
}

TEST_F(LoyaltyClient, HistoryPointsDescriptionsAndNewestFirst)
{
    // The id also holds reserved characters, to show that it is encoded like the search text.
    const QString customerId = QStringLiteral("c/1?x#%+");
    backend.onJson(
            "GET", kOrdersApi, 200,
            QJsonObject{
                    {"data",
                     QJsonObject{
                             {"items",
                              QJsonArray{QJsonObject{{"id", "o-old"},
                                                     {"orderNumber", 1024},
                                                     {"totalAmount", "12.5"},
                                                     {"paidAt", "2025-03-05T10:30:00Z"}},
                                         QJsonObject{{"id", "o-open"},
                                                     {"totalAmount", 45},
                                                     {"openedAt", "2025-03-06T08:00:00Z"}},
                                         QJsonObject{{"id", "o-now"}, {"totalAmount", 0.1}},
                                         QJsonObject{{"id", "o-mid"},
                                                     {"orderNumber", "77"},
                                                     {"totalAmount", 42.7},
                                                     {"paidAt", "2025-03-05T12:00:00+04:00"},
                                                     {"openedAt", "2020-01-01T00:00:00Z"}}}}}}});
    LoyaltyConfig config = LoyaltyConfig::builtIn();
    // Differs from the built-in rate of 1, so the points below show that the passed settings are
    // used: 12.5 x 2 = 25 and 42.7 x 2 = 85.4.
    config.pointsPerManatEarned = 2;
    const Result<QList<LoyaltyHistoryEntry>> got =
            waitOrThrow(repository->getCustomerHistory(customerId, config));
    ASSERT_TRUE(got);

    const RecordedRequest sent = backend.requestsTo(kOrdersApi).value(0);
    EXPECT_EQ(sent.query.queryItemValue("customerId", QUrl::FullyDecoded), customerId);
    EXPECT_EQ(sent.query.queryItemValue("status"), "PAID");
    EXPECT_EQ(sent.query.queryItemValue("limit"), "100");

    QStringList rows;
    for (const LoyaltyHistoryEntry &e : got.value())
        rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(e.id, QString::number(e.points), e.type, e.description);
    // The server's order is old, open, now, mid. An order without dates comes first, and one
    // without a payment time is placed by its opening time. The times are compared as moments:
    // 12:00 at +04:00 is 08:00 UTC, so o-mid comes after o-old at 10:30 UTC although its clock
    // reads later. A missing order number shows as "?", and a number and a text are both accepted.
    EXPECT_EQ(rows,
              (QStringList{"o-now 0.2 earned Sifariş #? — 0.10₼ ödəniş",
                           "o-open 90 earned Sifariş #? — 45.00₼ ödəniş",
                           "o-old 25 earned Sifariş #1024 — 12.50₼ ödəniş",
                           "o-mid 85.4 earned Sifariş #77 — 42.70₼ ödəniş"}));
    EXPECT_EQ(got.value().at(2).time, QDateTime::fromString("2025-03-05T10:30:00Z", Qt::ISODate));
}

TEST_F(LoyaltyClient, FailuresReadAsTheServerSaidOrTheRefusalText)
{
    struct Case
    {
        const char *name;
        FakeResponse response;
        QString expected;
    };
    // A 403 whose message is missing or is not text falls back to the fixed refusal text. A
    // message that is text is passed on unchanged, for a 400 as well.
    const QList<Case> cases = {
            {"403 with a message", answer(403, QJsonObject{{"message", "Rol çatmır"}}),
             "Rol çatmır"},
            {"403 with an empty body", FakeResponse{.status = 403, .body = ""},
             "Loyallıq üçün Menecer/Admin icazəsi lazımdır"},
            {"403 with a number message", answer(403, QJsonObject{{"message", 5}}),
             "Loyallıq üçün Menecer/Admin icazəsi lazımdır"},
            {"400 with a message", answer(400, QJsonObject{{"message", "limit"}}), "limit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.on("GET", kOrdersApi, c.response);
        const Result<QList<LoyaltyHistoryEntry>> got =
                waitOrThrow(repository->getCustomerHistory("c1", LoyaltyConfig::builtIn()));
        ASSERT_FALSE(got);
        EXPECT_EQ(got.failure().message, c.expected);
    }
}

TEST(LoyaltyPointsRule, OrderPointsToTheHundredthAndWholePointsHalfAwayFromZero)
{
    // points is the amount times the rate, to the hundredth; shown is the whole number made from
    // it.
    struct Case
    {
        double amount;
        double rate;
        double points;
        qint64 shown;
    };
    // 45.00 x 0.7 is 31.5 and shows as 32. As a plain double product it comes out just below 31.5,
    // and rounding that directly would give 31. 42.70 x 1.5 = 64.05 shows as 64, and 0.10 x 3 =
    // 0.3 as 0.
    const QList<Case> cases = {
            {45.00, 0.7, 31.5, 32}, {42.70, 1.5, 64.05, 64}, {12.50, 2, 25, 25},
            {0.10, 3, 0.3, 0},      {35.50, 1, 35.5, 36},    {10, 2.5, 25, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::number(c.amount).toStdString());
        EXPECT_DOUBLE_EQ(LoyaltyPoints::earned(c.amount, c.rate), c.points);
        EXPECT_EQ(LoyaltyPoints::whole(LoyaltyPoints::earned(c.amount, c.rate)), c.shown);
    }
    EXPECT_EQ(LoyaltyPoints::whole(149.6), 150);
    // The unrounded product of 45 and 0.7. The whole-number step has to absorb this tiny shortfall
    // itself, since it can be given a value that was not rounded before.
    EXPECT_EQ(LoyaltyPoints::whole(31.499999999999996), 32);
    EXPECT_EQ(LoyaltyPoints::whole(99.5), 100);
}

TEST_F(LoyaltyClient, ACustomerListIsKeptPerTextAndOnlyTheLatestTexts)
{
    backend.onJson("GET", kCustomersApi, 200,
                   QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "c1"}}}}});
    LoyaltyCustomersFamily family(*repository);
    // Loads the list for one text and waits until its data is there. The holder is released on
    // return, so a later call without a request shows that the family kept the list.
    const auto loaded = [&](const QString &text) {
        std::shared_ptr<LoyaltyCustomersNotifier> holder = family.of(text);
        holder->watch();
        EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !holder->isLoading() && holder->state().hasData(); }, 5000));
    };
    loaded({});
    loaded("a");
    // Two different texts, two requests.
    EXPECT_EQ(backend.countOf("GET", kCustomersApi), 2);
    loaded({});
    EXPECT_EQ(backend.countOf("GET", kCustomersApi), 2)
            << "an empty search again is served from the cache";
    // Sixty more texts come after the empty one and "a", enough to push the old ones out.
    for (int i = 0; i < 60; ++i)
        loaded(QString::number(i));
    EXPECT_LE(family.keptCount(), LoyaltyCustomersFamily::kMaxKept);
    backend.clearRequests();
    // The last text loaded is still kept, so it needs no request.
    loaded("59");
    EXPECT_EQ(backend.countOf("GET", kCustomersApi), 0);
    // "a" was loaded before the sixty others and has been dropped, so it costs one new request.
    loaded("a");
    EXPECT_EQ(backend.countOf("GET", kCustomersApi), 1) << "an old text is asked again";
}

} // namespace
