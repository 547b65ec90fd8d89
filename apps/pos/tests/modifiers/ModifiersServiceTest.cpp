// The modifiers service against a fake server: the shapes of the list it
// reads, the bodies and paths it sends, the texts its failures carry, the
// manager check, and how a typed price is read.
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/PathIdCases.h"

#include "platform/api/ApiClient.h"
#include "core/catalog/ModifiersService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/cat.h"
#include "platform/storage/AppSecureStorage.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

const QString kModifiersApi = QStringLiteral("/api/v1");
const QString kModifiersPath = kModifiersApi + QStringLiteral("/menu/modifiers");

QJsonValue jsonOf(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

ModifierForm sauceForm()
{
    return ModifierForm{.name = QStringLiteral("  Sarımsaq sousu "),
                        .priceCents = 100,
                        .description = QStringLiteral(" acılı "),
                        .isActive = true,
                        .categoryIds = {QStringLiteral("cat_b"), QStringLiteral("cat_a")},
                        .productIds = {QStringLiteral("7")}};
}

class ModifiersServiceTest : public TempHomeTest
{
public:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + kModifiersApi,
                                          programSecureStorage());
        service = std::make_unique<ModifiersService>(*api, [this] { return manager; });
    }
    void TearDown() override
    {
        service.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<ModifiersService> service;
    bool manager = true;
};

// The answer's list, bare or under "data", sorted by name in plain character
// order; anything that holds no list is an empty list, not a failure.
TEST_F(ModifiersServiceTest, ReadsTheListInEveryShapeTheServerSends)
{
    struct Case
    {
        const char *what;
        const char *body;
        QStringList names;
    };
    const QList<Case> cases{
            {"bare list, upper case first",
             R"([{"id":"1","name":"buzlu"},{"id":"2","name":"Zero"}])",
             {"Zero", "buzlu"}},
            {"list under data",
             R"({"data":[{"id":"1","name":"buzlu"},{"id":2,"name":"Zero"},{"id":"3","name":"Acı"}]})",
             {"Acı", "Zero", "buzlu"}},
            {"data null", R"({"data":null})", {}},
            {"no data", R"({"items":[{"id":"1","name":"x"}]})", {}},
            {"data an object", R"({"data":{"items":[{"id":"1","name":"x"}]}})", {}},
            {"entries that are no records skipped",
             R"({"data":[1,"x",{"name":"no id"},{"id":"5"},{"id":"6","name":"Limon"}]})",
             {"Limon"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        backend.onJson("GET", kModifiersPath, 200, jsonOf(c.body));
        const Result<QList<ModifierRecord>> loaded = waitOrThrow(service->load());
        ASSERT_TRUE(loaded.ok()) << loaded.failure().message.toStdString();
        QStringList names;
        for (const ModifierRecord &record : loaded.value())
            names << record.name;
        EXPECT_EQ(names, c.names);
    }
}

// A record's members as the screen reads them: numeric ids and prices as
// texts too, defaults for what is missing.
TEST_F(ModifiersServiceTest, ReadsEachRecordsMembersWithTheirDefaults)
{
    backend.onJson("GET", kModifiersPath, 200, jsonOf(R"({"data":[
        {"id":12,"name":"Buzlu","price":"1.5","description":"ayrıca","isActive":false,
         "categoryIds":["c1",3],"productIds":[44]},
        {"id":"m2","name":"Zero","price":"pulsuz"}]})"));
    const Result<QList<ModifierRecord>> loaded = waitOrThrow(service->load());
    ASSERT_TRUE(loaded.ok());
    ASSERT_EQ(loaded.value().size(), 2);
    EXPECT_EQ(loaded.value().at(0),
              (ModifierRecord{.id = "12",
                              .name = "Buzlu",
                              .price = 1.5,
                              .description = "ayrıca",
                              .isActive = false,
                              .categoryIds = {"c1", "3"},
                              .productIds = {"44"}}));
    EXPECT_EQ(loaded.value().at(1), (ModifierRecord{.id = "m2", .name = "Zero"}));
    EXPECT_EQ(modifierPriceText(loaded.value().at(0).price), "1.50");
}

// What a failure says: the server's "message" (a text, or the first of a
// list), else the friendly text for the failure; the same for every call.
TEST_F(ModifiersServiceTest, AFailureCarriesTheServersMessageElseTheFriendlyText)
{
    struct Case
    {
        const char *what;
        int status;
        QByteArray body;
        QString expected; // empty: the friendly text, which is no server text
    };
    const QList<Case> cases{
            {"message text", 400, R"({"message":"  \"name\" is required "})",
             "\"name\" is required"},
            {"message list", 400, R"({"message":["price must be a number","name is required"]})",
             "price must be a number"},
            {"message with braces", 409, R"({"message":"taken {a}"})", "taken {a}"},
            {"no message", 500, R"({"error":"boom"})", {}},
            {"not JSON", 502, "<html>Bad gateway</html>", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeResponse response{.status = c.status, .body = c.body};
        backend.on("*", kModifiersPath, response);
        backend.on("*", kModifiersPath + "/m1", response);
        const QList<std::optional<Failure>> failures{
                waitOrThrow(service->load()).failure(),
                waitOrThrow(service->create(sauceForm(), "k")).failure(),
                waitOrThrow(service->update("m1", sauceForm())).failure(),
                waitOrThrow(service->remove("m1")).failure()};
        for (const std::optional<Failure> &failure : failures) {
            ASSERT_TRUE(failure);
            if (c.expected.isEmpty()) {
                EXPECT_FALSE(failure->message.isEmpty());
                EXPECT_FALSE(failure->message.contains("boom"));
                EXPECT_FALSE(failure->message.contains("html"));
            } else {
                EXPECT_EQ(failure->message, c.expected);
            }
        }
    }
}

// A modifier the server no longer has is what a delete wants, so its 404 is
// done; for every other call a 404 stays a failure with the server's reason.
TEST_F(ModifiersServiceTest, ADeleteAnswered404IsDoneAndNoOtherCallIs)
{
    const FakeResponse gone{.status = 404, .body = R"({"message":"Modifier not found"})"};
    backend.on("*", kModifiersPath, gone);
    backend.on("*", kModifiersPath + "/m1", gone);
    EXPECT_TRUE(waitOrThrow(service->remove("m1")).ok());
    const QList<std::optional<Failure>> failures{
            waitOrThrow(service->load()).failure(),
            waitOrThrow(service->create(sauceForm(), "k")).failure(),
            waitOrThrow(service->update("m1", sauceForm())).failure()};
    for (const std::optional<Failure> &failure : failures) {
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message, "Modifier not found");
    }
    // Other refusals of a delete still fail.
    backend.on("*", kModifiersPath + "/m1",
               FakeResponse{.status = 409, .body = R"({"message":"in use"})"});
    const Result<> refused = waitOrThrow(service->remove("m1"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().message, "in use");
}

// A create and an update send the same body, members in order, the price
// written from cents; a create carries its key, an update none.
TEST_F(ModifiersServiceTest, SendsTheBodyInOrderWithThePriceFromCents)
{
    backend.onJson("POST", kModifiersPath, 201, QJsonObject{});
    backend.onJson("PATCH", kModifiersPath + "/m1", 200, QJsonObject{});
    ModifierForm form = sauceForm();
    ASSERT_TRUE(waitOrThrow(service->create(form, "key-1")).ok());
    form.priceCents = 99'999'999;
    form.description = QString();
    form.isActive = false;
    form.productIds.clear();
    ASSERT_TRUE(waitOrThrow(service->update("m1", form)).ok());
    const QList<RecordedRequest> sent = backend.requests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(
            sent.at(0).body,
            R"({"name":"Sarımsaq sousu","price":1.0,"description":"acılı","isActive":true,"categoryIds":["cat_b","cat_a"],"productIds":["7"]})");
    EXPECT_EQ(sent.at(0).header("Idempotency-Key"), "key-1");
    EXPECT_EQ(
            sent.at(1).body,
            R"({"name":"Sarımsaq sousu","price":999999.99,"description":"","isActive":false,"categoryIds":["cat_b","cat_a"],"productIds":[]})");
    // A change carries a key of its own.
    EXPECT_FALSE(sent.at(1).header("Idempotency-Key").isEmpty());
    EXPECT_NE(sent.at(1).header("Idempotency-Key"), "key-1");

    // A price past the largest is never sent.
    form.priceCents = 100'000'000;
    const Result<> tooMuch = waitOrThrow(service->create(form, "key-2"));
    ASSERT_FALSE(tooMuch.ok());
    EXPECT_EQ(tooMuch.failure().message, t(tr::catModifiersPriceInvalid));
    EXPECT_EQ(backend.requests().size(), 2);
}

// An id reaches the path as one segment; one that cannot be one sends nothing.
TEST_F(ModifiersServiceTest, PutsIdsIntoPathsAsOneSegment)
{
    for (const PathIdCase &c : pathIdCases()) {
        SCOPED_TRACE(c.id.toStdString());
        backend.clearRequests();
        if (c.segment) {
            const QString path =
                    kModifiersPath + "/" + QUrl::fromPercentEncoding(c.segment->toUtf8());
            backend.onJson("PATCH", path, 200, QJsonObject{});
            backend.onJson("DELETE", path, 200, QJsonObject{});
        }
        EXPECT_EQ(waitOrThrow(service->update(c.id, sauceForm())).ok(), c.segment.has_value());
        EXPECT_EQ(waitOrThrow(service->remove(c.id)).ok(), c.segment.has_value());
        const std::string expected = pathFor(c, kModifiersPath + "/");
        EXPECT_EQ(pathsSentBesides(backend.requests(), {}),
                  expected.empty() ? expected : expected + " " + expected);
    }
}

// Staff who are not managers are refused before anything goes out.
TEST_F(ModifiersServiceTest, RefusesStaffWhoAreNotManagersWithoutSending)
{
    manager = false;
    const QList<std::optional<Failure>> failures{
            waitOrThrow(service->load()).failure(),
            waitOrThrow(service->create(sauceForm(), "k")).failure(),
            waitOrThrow(service->update("m1", sauceForm())).failure(),
            waitOrThrow(service->remove("m1")).failure()};
    for (const std::optional<Failure> &failure : failures) {
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, FailureKind::refused);
        EXPECT_EQ(failure->message, t(tr::catErrorNotAllowed));
    }
    EXPECT_TRUE(backend.requests().isEmpty());
}

// A typed price: "," or ".", at most two decimals, 0 to 999 999.99; nothing
// a number reader would also take (signs, exponents, blanks, words).
TEST(ModifierPriceText, ReadsOnlyPlainAmountsInCents)
{
    struct Case
    {
        const char *typed;
        std::optional<qint64> cents;
    };
    const QList<Case> cases{
            {"", 0},
            {"  ", 0},
            {"1", 100},
            {"1,5", 150},
            {"1.5", 150},
            {" 0.70 ", 70},
            {",5", 50},
            {"1.", 100},
            {"007", 700},
            {"999999.99", 99'999'999},
            {"1000000", std::nullopt},
            {"999999.999", std::nullopt},
            {"1.005", std::nullopt},
            {"1,2.5", std::nullopt},
            {"-1", std::nullopt},
            {"+1", std::nullopt},
            {"1e2", std::nullopt},
            {"inf", std::nullopt},
            {"nan", std::nullopt},
            {"1 5", std::nullopt},
            {".", std::nullopt},
            {"١", std::nullopt},
            {"99999999999999999999", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(readModifierPrice(QString::fromUtf8(c.typed)), c.cents);
    }
}

} // namespace
