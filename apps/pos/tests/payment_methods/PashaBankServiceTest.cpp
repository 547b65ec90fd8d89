// The online bank payment's client: the start request with its amount in
// minor units, the answers it accepts, and the status that never fails.
#include "fixtures/PathIdCases.h"
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/payments/PashaBankPaymentService.h"
#include "platform/storage/JsonMembers.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <limits>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// The full path as the server sees it; the client is built with a base address that already ends
// in /api/v1. The provider's name is in capitals here and in small letters in the status path, and
// both are matched as written.
const QString kInitiate = QStringLiteral("/api/v1/integrations/payments/PASHABANK/initiate");
// Ends with a slash because the transaction id is appended directly.
const QString kStatus = QStringLiteral("/api/v1/integrations/payments/pashabank/status/");

// Multiplies by 100 in double precision and rounds the product, so the outcome follows the stored
// double and not the decimal text. 12.345 gives 1234.5 and goes up to 1235, whereas 1.005 gives
// slightly less than 100.5 and goes down to 100.
TEST(PashaBankAmountTest, MinorUnitsAreTheDoubleProductRoundedHalfAwayFromZero)
{
    struct Case
    {
        double amount;
        // Empty when the amount has no whole-number form: NaN, infinity and 1e300 do not fit a
        // qint64, and converting them would be undefined behaviour.
        std::optional<qint64> minor;
    };
    const Case cases[] = {
            {12.34, 1234},
            {12.345, 1235},
            {1.005, 100}, // 100.49999999999999 in double precision
            {0.1 + 0.2, 30},
            {0.005, 1},
            {10, 1000},
            {0, 0},
            {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
            {std::numeric_limits<double>::infinity(), std::nullopt},
            {1e300, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(PashaBankPaymentService::minorUnits(c.amount), c.minor);
    }
}

TEST(PashaBankPageTest, OnlyHttpsOrThisMachinesHttpPagesMayBeOpened)
{
    struct Case
    {
        const char *url;
        bool openable;
    };
    const Case cases[] = {
            {"https://bank.example/pay/1", true},
            {"HTTPS://bank.example/pay/1", true},
            {"http://127.0.0.1:8787/api/v1/pay", true},
            {"http://localhost/pay", true},
            {"http://[::1]:80/pay", true},
            {"http://bank.example/pay/1", false},
            {"file:///etc/passwd", false},
            {"javascript:alert(1)", false},
            {"ftp://127.0.0.1/pay", false},
            {"mailto:a@b.c", false},
            {"/relative/page", false},
            {"https:///no-host", false},
            {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        // Strict parsing makes a malformed address invalid, where QUrl's tolerant mode would try
        // to repair it.
        EXPECT_EQ(isOpenablePaymentPage(QUrl(QString::fromLatin1(c.url), QUrl::StrictMode)),
                  c.openable);
    }
}

// Runs the real client against a fake back end, so the tests see the actual request bytes and
// paths.
class PashaBankServiceTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        service = std::make_unique<PashaBankPaymentService>(*api);
    }
    void TearDown() override
    {
        // The service was built on a reference to the client, so it has to go first.
        service.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Tests that care only about the answer use the default amount, which is one that can be sent.
    std::optional<PashaBankInitResult> initiate(double amount = 12.345)
    {
        return waitOrThrow(service->initiate("ord-1", "a1b2c3", "tnt-1", amount));
    }

    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<PashaBankPaymentService> service;
};

TEST_F(PashaBankServiceTest, InitiateSendsTheOrderWithItsAmountInMinorUnits)
{
    backend.onJson("POST", kInitiate, 200,
                   QJsonObject{{"success", true},
                               {"transactionId", "tx-1"},
                               {"paymentUrl", "https://bank.example/pay/tx-1"}});
    const std::optional<PashaBankInitResult> started = initiate(12.345);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->transactionId, QStringLiteral("tx-1"));
    EXPECT_EQ(started->paymentUrl, QStringLiteral("https://bank.example/pay/tx-1"));

    ASSERT_EQ(backend.countOf("POST", kInitiate), 1);
    const QByteArray body = backend.requestsTo(kInitiate).first().body;
    // Compared as bytes, so the order of the members counts as well as their values. The amount is
    // a whole number: 12.345 becomes 1235 minor units.
    EXPECT_EQ(body,
              QByteArray(R"({"orderId":"ord-1","orderNumber":"a1b2c3","amount":1235,)"
                         R"("currency":"AZN","tenantId":"tnt-1"})"));

    // An amount that cannot be sent starts nothing.
    EXPECT_EQ(initiate(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    // Still the one request from above, so the amount was turned down before anything was sent.
    EXPECT_EQ(backend.countOf("POST", kInitiate), 1);
}

// An answer counts only with HTTP success, a real boolean true and both texts at the top level.
// Anything else gives nullopt, so the caller has a single failure to handle.
TEST_F(PashaBankServiceTest, InitiateTakesOnlyAnAnswerWithSuccessAndBothTexts)
{
    const QJsonObject good{{"success", true},
                           {"transactionId", "tx-1"},
                           {"paymentUrl", "https://bank.example/pay/tx-1"}};
    // Copies the good answer and changes one member, so each case fails for one reason only. An
    // undefined value removes the member, whereas null stays in the object as an explicit null.
    auto with = [&](const QString &key, const QJsonValue &value) {
        QJsonObject changed = good;
        if (value.isUndefined())
            changed.remove(key);
        else
            changed.insert(key, value);
        return changed;
    };
    struct Case
    {
        const char *name;
        FakeResponse answer;
        bool started;
    };
    const Case cases[] = {
            {"the good answer", FakeResponse::json(200, good), true},
            {"wrapped in data", FakeResponse::json(200, QJsonObject{{"data", good}}), false},
            {"no payment page", FakeResponse::json(200, with("paymentUrl", QJsonValue::Undefined)),
             false},
            {"no transaction",
             FakeResponse::json(200, with("transactionId", QJsonValue::Undefined)), false},
            {"success as text", FakeResponse::json(200, with("success", "true")), false},
            {"success false", FakeResponse::json(200, with("success", false)), false},
            {"transaction as a number", FakeResponse::json(200, with("transactionId", 17)), false},
            {"page as null", FakeResponse::json(200, with("paymentUrl", QJsonValue::Null)), false},
            {"a list", FakeResponse::json(200, QJsonArray{good}), false},
            {"not JSON", FakeResponse{200, "ok", "text/plain"}, false},
            {"server error", FakeResponse::json(502, good), false},
            {"refused", FakeResponse::json(400, QJsonObject{{"message", "not configured"}}), false},
            {"hung up", FakeResponse{.hangUp = true}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.on("POST", kInitiate, c.answer);
        EXPECT_EQ(initiate().has_value(), c.started);
    }
}

// A poll that goes wrong says nothing about the payment, so it must not end the wait; pending
// simply lets the caller ask again. Only the three known words change that, in any letter case,
// and an unknown word such as DECLINED stays pending. SUCCESS in the body of a 500 answer is not
// believed either.
TEST_F(PashaBankServiceTest, PollStatusReadsTheWordAndCountsEveryFailureAsPending)
{
    // The fake back end records the path decoded: the whole id after the
    // prefix, with the query holding only the tenant, shows it went as one segment.
    const QString path = kStatus + QStringLiteral("tx/1?");
    struct Case
    {
        const char *name;
        FakeResponse answer;
        PashaBankStatus status;
    };
    const Case cases[] = {
            {"success", FakeResponse::json(200, QJsonObject{{"status", "SUCCESS"}}),
             PashaBankStatus::success},
            {"success in lower case", FakeResponse::json(200, QJsonObject{{"status", "success"}}),
             PashaBankStatus::success},
            {"failed", FakeResponse::json(200, QJsonObject{{"status", "FAILED"}}),
             PashaBankStatus::failed},
            {"expired", FakeResponse::json(200, QJsonObject{{"status", "Expired"}}),
             PashaBankStatus::expired},
            {"pending", FakeResponse::json(200, QJsonObject{{"status", "PENDING"}}),
             PashaBankStatus::pending},
            {"another word", FakeResponse::json(200, QJsonObject{{"status", "DECLINED"}}),
             PashaBankStatus::pending},
            {"no status", FakeResponse::json(200, QJsonObject{{"transactionId", "tx/1?"}}),
             PashaBankStatus::pending},
            {"status as a number", FakeResponse::json(200, QJsonObject{{"status", 1}}),
             PashaBankStatus::pending},
            {"a list", FakeResponse::json(200, QJsonArray{}), PashaBankStatus::pending},
            {"server error", FakeResponse::json(500, QJsonObject{{"status", "SUCCESS"}}),
             PashaBankStatus::pending},
            {"not found", FakeResponse::json(404, QJsonObject{}), PashaBankStatus::pending},
            {"hung up", FakeResponse{.hangUp = true}, PashaBankStatus::pending},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases asked for the same path, so without this the first recorded request would
        // belong to one of them.
        backend.clearRequests();
        backend.on("GET", path, c.answer);
        EXPECT_EQ(waitOrThrow(service->pollStatus("tnt 1&x", "tx/1?")), c.status);
        // (Qt sends a GET once more after the connection was closed on it.)
        ASSERT_GE(backend.countOf("GET", path), 1) << "the transaction id is one path segment";
        const QUrlQuery query = backend.requestsTo(path).first().query;
        // The tenant holds a space and an ampersand; an unescaped ampersand would split the value
        // and make two items out of one.
        EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 1);
        EXPECT_EQ(query.queryItemValue("tenantId", QUrl::FullyDecoded), QStringLiteral("tnt 1&x"));
    }
}

// The status is pending whether the request was sent or held back, so it cannot tell the two
// apart. The recorded paths do: they must match exactly what pathFor() allows for the id.
TEST_F(PashaBankServiceTest, ATransactionIdIsOneSegmentOfTheStatusPathOrNothingIsSent)
{
    for (const PathIdCase &c : pathIdCases()) {
        SCOPED_TRACE(("id \"" + c.id + "\"").toStdString());
        backend.clearRequests();
        EXPECT_EQ(waitOrThrow(service->pollStatus("tnt-1", c.id)), PashaBankStatus::pending);
        EXPECT_EQ(pathsSentBesides(backend.requests(), {}), pathFor(c, kStatus));
    }
}

} // namespace
