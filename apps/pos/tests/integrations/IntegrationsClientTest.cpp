// The integrations' clients: the delivery settings record and its save body,
// the test answer and the menu link, the secrets' mask and limits, the
// webhook address, the bot's readings and bodies, and what each client sends
// (or refuses to send) to a fake back end.
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/integrations/IntegrationSecrets.h"
#include "core/integrations/bot/BotSettingsClient.h"
#include "core/integrations/delivery/DeliveryIntegrationService.h"
#include "platform/storage/AppSecureStorage.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Full paths as the fake back end receives them. The client's base address already ends in
// /api/v1, so the services add only what follows it.
const QString kWoltPath = QStringLiteral("/api/v1/integrations/delivery/wolt");
const QString kBotPath = QStringLiteral("/api/v1/tenants/me/callmebot");

// A record with everything that completeness asks for: switched on, a key and a venue. Tests
// change one field of it at a time, so a different result can be put down to that field. The last
// sync value is no date on purpose of the reading: it must not make the record unreadable.
QJsonObject settingsJson()
{
    return QJsonObject{{"enabled", true},      {"apiKey", "••••••••••1234"},
                       {"venueId", "venue-7"}, {"webhookSecret", "••••••••WXYZ"},
                       {"dryRun", false},      {"autoAccept", true},
                       {"prepTimeMin", 25},    {"lastTestAt", "2026-03-01T10:00:00Z"},
                       {"lastTestOk", true},   {"menuLastSyncAt", "whatever"}};
}

// Works on its own copy, so the caller's object stays as it was; a key already present has its
// value replaced.
QJsonObject withValue(QJsonObject object, const char *key, const QJsonValue &value)
{
    object.insert(QLatin1String(key), value);
    return object;
}

// Makes a field absent, which is a different case from one that is present but empty.
QJsonObject withoutValue(QJsonObject object, const char *key)
{
    object.remove(QLatin1String(key));
    return object;
}

TEST(DeliverySettingsRecord, ReadsDefaultsAndRefusesWrongKinds)
{
    const DeliveryIntegrationConfig full = DeliveryIntegrationConfig::fromJson(settingsJson());
    EXPECT_TRUE(full.enabled);
    EXPECT_EQ(full.apiKey, QStringLiteral("••••••••••1234"));
    EXPECT_EQ(full.venueId, QStringLiteral("venue-7"));
    EXPECT_FALSE(full.dryRun);
    EXPECT_TRUE(full.autoAccept);
    EXPECT_EQ(full.prepTimeMin, 25);
    ASSERT_TRUE(full.lastTestAt);
    // Compared in UTC, so the result does not depend on the time zone of the machine.
    EXPECT_EQ(full.lastTestAt->toUTC(), QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(full.lastTestOk, true);
    EXPECT_TRUE(full.isComplete());

    // No field is required: an empty object reads as the default record, which has the dry run on
    // and 20 minutes of preparation. An answer that lacks the dryRun field therefore reads as a
    // dry run.
    const DeliveryIntegrationConfig empty = DeliveryIntegrationConfig::fromJson(QJsonObject{});
    EXPECT_EQ(empty, DeliveryIntegrationConfig{});
    EXPECT_TRUE(empty.dryRun);
    EXPECT_EQ(empty.prepTimeMin, 20);

    // A fraction is cut off, not rounded: 25.7 gives 25 and not 26.
    EXPECT_EQ(DeliveryIntegrationConfig::fromJson(withValue(settingsJson(), "prepTimeMin", 25.7))
                      .prepTimeMin,
              25);
    // Text that is no date leaves the time unset and the rest readable, unlike the wrong kinds
    // further down, which refuse the whole record.
    EXPECT_FALSE(DeliveryIntegrationConfig::fromJson(
                         withValue(settingsJson(), "lastTestAt", "yesterday"))
                         .lastTestAt);
    // Each of the next three checks takes away one condition of a complete record: an empty venue,
    // an absent key, the switch turned off. One alone is enough to make it incomplete.
    EXPECT_FALSE(DeliveryIntegrationConfig::fromJson(withValue(settingsJson(), "venueId", ""))
                         .isComplete());
    EXPECT_FALSE(DeliveryIntegrationConfig::fromJson(withoutValue(settingsJson(), "apiKey"))
                         .isComplete());
    EXPECT_FALSE(DeliveryIntegrationConfig::fromJson(withValue(settingsJson(), "enabled", false))
                         .isComplete());

    // Each case swaps one field for a value of another JSON kind. Nothing is converted: 1 and 0
    // are not switches, the text "true" is not true, and the text "20" is not a number. One such
    // field refuses the whole record.
    const struct
    {
        const char *key;
        QJsonValue value;
    } wrong[] = {
            {"enabled", "true"},
            {"dryRun", 1},
            {"autoAccept", "no"},
            {"lastTestOk", 0},
            {"apiKey", 42},
            {"venueId", true},
            {"webhookSecret", QJsonArray{}},
            {"prepTimeMin", "20"},
    };
    for (const auto &w : wrong) {
        SCOPED_TRACE(w.key);
        EXPECT_THROW(DeliveryIntegrationConfig::fromJson(withValue(settingsJson(), w.key, w.value)),
                     std::exception);
    }
}

// The body is compared byte by byte, so the order of the fields counts. QJsonObject would sort its
// keys and put apiKey before enabled, so a body built through it would fail here.
TEST(DeliverySettingsRecord, SaveBodyKeepsOrderAndLeavesOutUntypedSecrets)
{
    DeliveryIntegrationUpdate update;
    update.enabled = true;
    update.dryRun = false;
    update.autoAccept = true;
    update.prepTimeMin = 35;
    update.venueId = QStringLiteral("v-1");
    update.apiKey = QStringLiteral("test_key");
    update.webhookSecret = QStringLiteral("sec");
    EXPECT_EQ(deliveryUpdateBody(update),
              QByteArray(R"({"enabled":true,"apiKey":"test_key","venueId":"v-1",)"
                         R"("webhookSecret":"sec","dryRun":false,"autoAccept":true,)"
                         R"("prepTimeMin":35})"));

    // An empty key and an unset secret are both left out of the body, while an unset venue is
    // still written, as null. A caller that does not set the venue therefore sends a null for it
    // and does not leave it untouched.
    update.apiKey = QString();
    update.webhookSecret.reset();
    update.venueId.reset();
    EXPECT_EQ(deliveryUpdateBody(update),
              QByteArray(R"({"enabled":true,"venueId":null,"dryRun":false,)"
                         R"("autoAccept":true,"prepTimeMin":35})"));
}

TEST(DeliverySettingsRecord, TestAnswerAndMenuLinkReadings)
{
    // Only a real true counts as passed: "yes" and a missing ok both read as false. A missing
    // message becomes an empty text, but a message of another kind makes the answer unreadable.
    const struct
    {
        QJsonObject json;
        std::optional<DeliveryTestResult> expected; // none: cannot be read
    } tests[] = {
            {{{"ok", true}, {"message", "fine"}}, DeliveryTestResult{true, "fine"}},
            {{{"ok", "yes"}, {"message", "m"}}, DeliveryTestResult{false, "m"}},
            {{{"message", "m"}}, DeliveryTestResult{false, "m"}},
            {{{"ok", true}}, DeliveryTestResult{true, QString()}},
            {{{"ok", false}, {"message", 5}}, std::nullopt},
    };
    for (const auto &c : tests) {
        SCOPED_TRACE(QJsonDocument(c.json).toJson().toStdString());
        if (c.expected)
            EXPECT_EQ(DeliveryTestResult::fromJson(c.json), *c.expected);
        else
            EXPECT_THROW(DeliveryTestResult::fromJson(c.json), std::exception);
    }

    // The link is found both inside a data object and at the top level of the answer.
    EXPECT_EQ(menuLinkOf(QJsonObject{{"data", QJsonObject{{"url", "https://m.test/x"}}}}),
              QStringLiteral("https://m.test/x"));
    EXPECT_EQ(menuLinkOf(QJsonObject{{"url", "https://m.test/y"}}),
              QStringLiteral("https://m.test/y"));
    // An object without a link, a link that is a number, and a list are all refused. So is a bare
    // text, even one that looks like an address, because the link has to sit in an object.
    for (const QJsonValue &broken : {QJsonValue(QJsonObject{}), QJsonValue(QJsonObject{{"url", 5}}),
                                     QJsonValue(QJsonArray{}), QJsonValue("https://m.test")}) {
        EXPECT_THROW(menuLinkOf(broken), std::exception);
    }
}

TEST(IntegrationSecretsTest, MaskShowsAtMostTheLastFour)
{
    // Up to eight characters only bullets are shown, since four visible ones would be half the
    // secret or more. Nine is the first length with an ending: "abcdefghi" gives four bullets and
    // "fghi". The bullets stay four for longer secrets, so they do not tell the length, and an
    // empty secret gives an empty text.
    const struct
    {
        QString secret;
        QString shown;
    } cases[] = {
            {QString(), QString()},
            {QStringLiteral("abcd"), QStringLiteral("••••")},
            {QStringLiteral("abcdefgh"), QStringLiteral("••••")},
            {QStringLiteral("abcdefghi"), QStringLiteral("••••fghi")},
            {QStringLiteral("test_abcd12345"), QStringLiteral("••••2345")},
            // Already masked by the back end: still only four bullets and four.
            {QStringLiteral("••••••••••1234"), QStringLiteral("••••1234")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.secret.toStdString());
        EXPECT_EQ(IntegrationSecrets::masked(c.secret), c.shown);
    }
}

TEST(IntegrationSecretsTest, LimitsOfWhatMayBeSent)
{
    // 256 characters is the longest secret accepted, and 257 is refused below. Letters outside
    // ASCII are allowed; blanks and control characters are not.
    EXPECT_TRUE(IntegrationSecrets::isSendableSecret(QString(256, QLatin1Char('k'))));
    EXPECT_TRUE(IntegrationSecrets::isSendableSecret(QStringLiteral("test_ÄÖ-1")));
    // An empty secret is refused here, while an update that carries an empty key simply leaves it
    // out of its body.
    for (const QString &bad :
         {QString(), QString(257, QLatin1Char('k')), QStringLiteral("a b"), QStringLiteral("a\tb"),
          QStringLiteral("a\nb"), QStringLiteral("a\u0001b")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(IntegrationSecrets::isSendableSecret(bad));
    }
    // A venue may be empty, unlike a secret, and may have up to 100 characters.
    EXPECT_TRUE(IntegrationSecrets::isSendableVenueId(QString()));
    EXPECT_TRUE(IntegrationSecrets::isSendableVenueId(QString(100, QLatin1Char('v'))));
    EXPECT_FALSE(IntegrationSecrets::isSendableVenueId(QString(101, QLatin1Char('v'))));
}

TEST(IntegrationSecretsTest, WebhookAddressFromThePublicSetting)
{
    const struct
    {
        QString setting;
        QString brand;
        std::optional<QString> address;
    } cases[] = {
            {"https://api.example.az", "cafe-1",
             "https://api.example.az/api/v1/integrations/delivery/wolt/webhook/cafe-1"},
            {"https://api.example.az/api/v1/", "a/b c",
             "https://api.example.az/api/v1/integrations/delivery/wolt/webhook/a%2Fb%20c"},
            {"http://127.0.0.1:8870", "cafe",
             "http://127.0.0.1:8870/api/v1/integrations/delivery/wolt/webhook/cafe"},
            {"", "cafe", std::nullopt},
            {"http://10.77.0.2", "cafe", std::nullopt},
            {"ftp://api.example.az", "cafe", std::nullopt},
            {"https://user:pw@api.example.az", "cafe", std::nullopt},
            {"not an address", "cafe", std::nullopt},
            {"https://api.example.az", "", std::nullopt},
            {"https://api.example.az", "..", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.setting + QLatin1Char(' ') + c.brand).toStdString());
        EXPECT_EQ(IntegrationSecrets::deliveryWebhookAddress(c.setting, QStringLiteral("wolt"),
                                                             c.brand),
                  c.address);
    }
    // An accepted address comes back unchanged; the same address over plain http gives nothing.
    EXPECT_EQ(IntegrationSecrets::shareableAddress("https://m.example.az/menu/x"),
              QStringLiteral("https://m.example.az/menu/x"));
    EXPECT_FALSE(IntegrationSecrets::shareableAddress("http://m.example.az/menu/x"));
}

TEST(BotSettingsReading, PlainKeysFirstThenPrefixedAndStopsAtAWrongKind)
{
    // Nothing is returned only when the body, or its data, is no object; otherwise what could be
    // read is kept. With both names present the plain one wins even when it is false. Fields are
    // read in the order switch, key, phone, and the first wrong kind ends the reading: with a
    // number for the key, the switch stays true but the valid phone "+3" is dropped.
    const struct
    {
        const char *name;
        QJsonValue body;
        std::optional<BotSettings> expected;
    } cases[] = {
            {"wrapped",
             QJsonObject{
                     {"data", QJsonObject{{"enabled", true}, {"apiKey", "k"}, {"phone", "+994"}}}},
             BotSettings{true, "k", "+994"}},
            {"bare", QJsonObject{{"enabled", false}, {"apiKey", "k"}, {"phone", "+1"}},
             BotSettings{false, "k", "+1"}},
            {"prefixed only",
             QJsonObject{{"callmebotEnabled", true},
                         {"callmebotApiKey", "pk"},
                         {"callmebotPhone", "+2"}},
             BotSettings{true, "pk", "+2"}},
            {"plain wins",
             QJsonObject{{"enabled", false},
                         {"callmebotEnabled", true},
                         {"apiKey", "a"},
                         {"callmebotApiKey", "b"}},
             BotSettings{false, "a", QString()}},
            {"switch as text", QJsonObject{{"enabled", "true"}}, BotSettings{}},
            {"key of a wrong kind", QJsonObject{{"enabled", true}, {"apiKey", 5}, {"phone", "+3"}},
             BotSettings{true, QString(), QString()}},
            {"phone of a wrong kind",
             QJsonObject{{"enabled", true}, {"apiKey", "k"}, {"phone", 994}},
             BotSettings{true, "k", QString()}},
            {"data no object", QJsonObject{{"data", 5}}, std::nullopt},
            {"a list", QJsonArray{}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BotSettings::read(c.body), c.expected);
    }
}

TEST(BotSettingsReading, BodyAndTestAnswer)
{
    // Blanks around the key and the phone are cut off before they are written.
    EXPECT_EQ(
            botSettingsBody({true, QStringLiteral("  key1  "), QStringLiteral(" +994501234567 ")}),
            QByteArray(R"({"enabled":true,"apiKey":"key1","phone":"+994501234567"})"));
    // A key of blanks alone is empty once trimmed and is left out, while an empty phone is still
    // written, as an empty text.
    EXPECT_EQ(botSettingsBody({false, QStringLiteral("   "), QString()}),
              QByteArray(R"({"enabled":false,"phone":""})"));

    // Success needs a real true, and an error of another kind is dropped. A list or a bare text
    // reads as a failed test without a reason; the delivery test answer, in contrast, throws on a
    // message it cannot read.
    const struct
    {
        QJsonValue body;
        BotTestOutcome expected;
    } answers[] = {
            {QJsonObject{{"data", QJsonObject{{"success", true}}}}, {true, std::nullopt}},
            {QJsonObject{{"success", false}, {"error", "Kvota"}}, {false, QStringLiteral("Kvota")}},
            {QJsonObject{{"success", "true"}}, {false, std::nullopt}},
            {QJsonArray{}, {false, std::nullopt}},
            {QJsonValue("ok"), {false, std::nullopt}},
            {QJsonObject{{"success", false}, {"error", 5}}, {false, std::nullopt}},
    };
    for (const auto &a : answers)
        EXPECT_EQ(BotTestOutcome::read(a.body), a.expected);
}

// Runs the real clients over HTTP against a fake back end, so the tests can check both the results
// and the requests that went out.
class IntegrationsClientTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Put in place before the client is built, because the client is handed the program's
        // storage on the next line.
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
    }
    void TearDown() override
    {
        // The client goes first, while the back end it talks to and the temporary home are still
        // there.
        api.reset();
        TempHomeTest::TearDown();
    }

    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    // The services get a function that reads this at the time of the call, so a test can change
    // the role without building a new service.
    bool owner = true;
};

TEST_F(IntegrationsClientTest, DeliveryCallsTheirPathsAndReadsTheAnswers)
{
    DeliveryIntegrationService service(*api, [this] { return owner; });
    // Some of these answers are wrapped in a data object and some are bare; the service has to
    // read both.
    backend.onJson("GET", kWoltPath, 200, QJsonObject{{"data", settingsJson()}});
    backend.onJson("PATCH", QStringLiteral("/api/v1/integrations/delivery/yandex"), 200,
                   settingsJson());
    backend.onJson("POST", QStringLiteral("/api/v1/integrations/delivery/bolt/test"), 200,
                   QJsonObject{{"data", QJsonObject{{"ok", true}, {"message", "ok"}}}});
    backend.onJson("GET", QStringLiteral("/api/v1/integrations/delivery/menu-link"), 200,
                   QJsonObject{{"data", QJsonObject{{"url", "https://m.test/1"}}}});
    backend.onJson("POST", QStringLiteral("/api/v1/integrations/delivery/menu-link/rotate"), 200,
                   QJsonObject{{"url", "https://m.test/2"}});

    const auto read = waitOrThrow(service.get(DeliveryProvider::wolt));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value().venueId, QStringLiteral("venue-7"));
    DeliveryIntegrationUpdate update;
    // Set but empty, which is not the same as unset: an unset venue is written as null.
    update.venueId = QString();
    ASSERT_TRUE(waitOrThrow(service.update(DeliveryProvider::yandex, update)).ok());
    const RecordedRequest patch =
            backend.requestsTo(QStringLiteral("/api/v1/integrations/delivery/yandex")).first();
    // Compared with the body function itself, whose exact bytes are checked in the save body test;
    // here it matters that the service sends them unchanged and as JSON.
    EXPECT_EQ(patch.body, deliveryUpdateBody(update));
    EXPECT_TRUE(patch.headers.value("content-type").startsWith("application/json"));
    const auto tested = waitOrThrow(service.test(DeliveryProvider::bolt));
    ASSERT_TRUE(tested.ok());
    EXPECT_TRUE(tested.value().ok);
    EXPECT_EQ(waitOrThrow(service.menuLink()).value(), QStringLiteral("https://m.test/1"));
    EXPECT_EQ(waitOrThrow(service.rotateMenuLink()).value(), QStringLiteral("https://m.test/2"));

    // Failures reach the caller.
    backend.onJson("GET", kWoltPath, 200, withValue(settingsJson(), "enabled", "true"));
    // The answer has status 200, but its switch is a text, on which the reading throws. The caller
    // gets a failed result and not the exception.
    EXPECT_FALSE(waitOrThrow(service.get(DeliveryProvider::wolt)).ok());
    backend.onJson("GET", kWoltPath, 500, QJsonObject{});
    EXPECT_FALSE(waitOrThrow(service.get(DeliveryProvider::wolt)).ok());
}

TEST_F(IntegrationsClientTest, TheListAsksEveryPlatformAtOnceAndNamesTheFirstFailure)
{
    DeliveryIntegrationService service(*api, [this] { return owner; });
    const QString base = QStringLiteral("/api/v1/integrations/delivery/");
    // Registers an answer that the back end holds until it is released, so requests pile up and
    // can be counted.
    const auto answer = [&](const char *slug, int status, const QJsonObject &body) {
        FakeResponse response = FakeResponse::json(status, body);
        response.held = true;
        backend.on("GET", base + QLatin1String(slug), response);
    };
    answer("wolt", 200, withValue(settingsJson(), "venueId", "wolt-venue"));
    answer("bolt", 200, QJsonObject{{"data", withValue(settingsJson(), "venueId", "bolt-venue")}});
    answer("yandex", 200, QJsonObject{});

    QCoro::Task<DeliveryProvidersLoad> all = service.getAll();
    // All three wait for their answers at once: none waited for another.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.heldCount() == 3; }, 5000));
    backend.releaseHeld();
    const DeliveryProvidersLoad loaded = waitOrThrow(std::move(all));
    EXPECT_FALSE(loaded.error);
    ASSERT_EQ(loaded.settings.keys(),
              (QList<DeliveryProvider>{DeliveryProvider::wolt, DeliveryProvider::bolt,
                                       DeliveryProvider::yandex}));
    EXPECT_EQ(loaded.settings.value(DeliveryProvider::wolt).venueId, QStringLiteral("wolt-venue"));
    EXPECT_EQ(loaded.settings.value(DeliveryProvider::bolt).venueId, QStringLiteral("bolt-venue"));
    // An empty object is a valid answer and gives the default record, so the platform is still
    // listed as loaded.
    EXPECT_EQ(loaded.settings.value(DeliveryProvider::yandex), DeliveryIntegrationConfig{});

    // The failures' texts in the order of the platforms: the first one is named,
    // and what was read is kept.
    answer("wolt", 200, settingsJson());
    // Two platforms fail with different texts, to show which one is reported: bolt comes before
    // yandex.
    answer("bolt", 409, QJsonObject{{"message", "bolt refused"}});
    answer("yandex", 400, QJsonObject{{"message", "yandex refused"}});
    QCoro::Task<DeliveryProvidersLoad> partly = service.getAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.heldCount() == 3; }, 5000));
    backend.releaseHeld();
    const DeliveryProvidersLoad failed = waitOrThrow(std::move(partly));
    EXPECT_EQ(failed.error, QStringLiteral("bolt refused"));
    // Platforms that failed are absent from the map and not filled with defaults, so a caller can
    // tell them from ones that were never set up.
    EXPECT_EQ(failed.settings.keys(), QList<DeliveryProvider>{DeliveryProvider::wolt});
}

TEST_F(IntegrationsClientTest, ATestIsFollowedByTheReadingOnlyWhenItWasAnswered)
{
    DeliveryIntegrationService service(*api, [this] { return owner; });
    const QString testPath = kWoltPath + QStringLiteral("/test");
    backend.onJson("GET", kWoltPath, 200, withValue(settingsJson(), "lastTestOk", false));

    // The platform answered "not ok": still a test that was answered, and the
    // settings are read after it (they carry the test's time and outcome).
    backend.onJson("POST", testPath, 200, QJsonObject{{"ok", false}, {"message", "bad key"}});
    // Two outcomes come back, one of the test and one of the reading after it, each with its own
    // success or failure.
    const DeliveryTestOutcome answered = waitOrThrow(service.testThenRead(DeliveryProvider::wolt));
    ASSERT_TRUE(answered.tested.ok());
    // A test the platform turned down is still a value here; only a request that failed counts as
    // a failure.
    EXPECT_EQ(answered.tested.value(), (DeliveryTestResult{false, "bad key"}));
    ASSERT_TRUE(answered.read.ok());
    EXPECT_EQ(answered.read.value().lastTestOk, false);
    // Exactly two requests, and their order matters: a reading sent before the test would bring
    // back the old time and outcome.
    ASSERT_EQ(backend.requests().size(), 2);
    EXPECT_EQ(backend.requests().at(0).method, "POST");
    EXPECT_EQ(backend.requests().at(1).method, "GET");

    // A failed test reads nothing; its failure stands for both.
    backend.clearRequests();
    // This time the request itself fails, with status 400, so there is no new outcome to read.
    backend.onJson("POST", testPath, 400, QJsonObject{{"message", "no key stored"}});
    const DeliveryTestOutcome failed = waitOrThrow(service.testThenRead(DeliveryProvider::wolt));
    ASSERT_FALSE(failed.tested.ok());
    ASSERT_FALSE(failed.read.ok());
    EXPECT_EQ(failed.read.failure(), failed.tested.failure());
    EXPECT_EQ(failed.tested.failure().message, QStringLiteral("no key stored"));
    EXPECT_EQ(backend.countOf("GET", kWoltPath), 0);

    // Refused for anyone but the owners before anything is sent.
    owner = false;
    // Empties the record of requests, so the check at the end sees only what is sent without the
    // owner's role.
    backend.clearRequests();
    const DeliveryTestOutcome refused = waitOrThrow(service.testThenRead(DeliveryProvider::wolt));
    ASSERT_FALSE(refused.tested.ok());
    // The kind tells a refusal made on this side from a failure reported by the back end.
    EXPECT_EQ(refused.tested.failure().kind, FailureKind::refused);
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(IntegrationsClientTest, WritesOfOthersAndUnsendableValuesAreRefusedBeforeSending)
{
    DeliveryIntegrationService delivery(*api, [this] { return owner; });
    BotSettingsClient bot(*api, [this] { return owner; });
    // Any method on this path would be answered with success, so a failed update below comes from
    // the client's own check. The other paths have no answer set, and for them the empty list of
    // requests is the proof.
    backend.onJson("*", kWoltPath, 200, settingsJson());

    // Holds only sendable values, so the missing role is the one reason left for refusing it.
    DeliveryIntegrationUpdate plain;
    plain.venueId = QStringLiteral("v");
    owner = false;
    EXPECT_FALSE(waitOrThrow(delivery.update(DeliveryProvider::wolt, plain)).ok());
    EXPECT_FALSE(waitOrThrow(delivery.test(DeliveryProvider::wolt)).ok());
    EXPECT_FALSE(waitOrThrow(delivery.rotateMenuLink()).ok());
    EXPECT_FALSE(waitOrThrow(bot.save({true, QString(), QStringLiteral("+994501234567")})).ok());
    EXPECT_FALSE(waitOrThrow(bot.saveAndTest({true, QString(), QString()})).ok());
    EXPECT_TRUE(backend.requests().isEmpty());

    owner = true;
    // Builds an update with just the given parts, so each refused case breaks a single limit.
    const auto withKey = [&](std::optional<QString> key, std::optional<QString> secret,
                             std::optional<QString> venue) {
        DeliveryIntegrationUpdate update;
        update.apiKey = std::move(key);
        update.webhookSecret = std::move(secret);
        update.venueId = std::move(venue);
        return update;
    };
    // One case for each limit: a blank in the key, a key of 257 characters, a tab in the webhook
    // secret and a venue of 101 characters.
    const DeliveryIntegrationUpdate refused[] = {
            withKey(QStringLiteral("has blank"), std::nullopt, std::nullopt),
            withKey(QString(257, QLatin1Char('k')), std::nullopt, std::nullopt),
            withKey(std::nullopt, QStringLiteral("tab\there"), std::nullopt),
            withKey(std::nullopt, std::nullopt, QString(101, QLatin1Char('v'))),
    };
    for (const DeliveryIntegrationUpdate &u : refused) {
        const auto result = waitOrThrow(delivery.update(DeliveryProvider::wolt, u));
        ASSERT_FALSE(result.ok());
        // The failure's text must not repeat the refused key, since it may end up on a screen or
        // in a log.
        EXPECT_FALSE(result.failure().message.contains(QStringLiteral("has blank")));
    }
    // The bot's key follows the same rule on blanks, also for an owner.
    EXPECT_FALSE(waitOrThrow(bot.save({true, QStringLiteral("a b"), QString()})).ok());
    EXPECT_TRUE(backend.requests().isEmpty());

    // The longest key and venue allowed, 256 and 100 characters, go through. The single request
    // counted after it shows that the refused updates sent nothing, not even late.
    EXPECT_TRUE(waitOrThrow(delivery.update(DeliveryProvider::wolt,
                                            withKey(QString(256, QLatin1Char('k')), std::nullopt,
                                                    QString(100, QLatin1Char('v')))))
                        .ok());
    EXPECT_EQ(backend.requests().size(), 1);
}

TEST_F(IntegrationsClientTest, BotSavesBeforeItsTestAndAFailedSaveAsksNoTest)
{
    BotSettingsClient bot(*api, [this] { return owner; });
    const QString testPath = kBotPath + QStringLiteral("/test");
    // The stored key comes back masked. If the mask were sent again on saving, it would replace
    // the real key.
    backend.onJson("GET", kBotPath, 200,
                   QJsonObject{{"data",
                                QJsonObject{{"enabled", true},
                                            {"apiKey", "•••••••••WXYZ"},
                                            {"phone", "+994501234567"}}}});
    backend.onJson(
            "PATCH", kBotPath, 200,
            QJsonObject{{"data", QJsonObject{{"enabled", true}, {"phone", "+994501234567"}}}});
    backend.onJson("POST", testPath, 200,
                   QJsonObject{{"success", false}, {"error", "Kvota bitib"}});

    const auto loaded = waitOrThrow(bot.load());
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.value().apiKey, QStringLiteral("•••••••••WXYZ"));

    // The key is left empty, as when nobody typed a new one, and the phone ends in a blank that
    // must be gone from the body.
    const auto tested =
            waitOrThrow(bot.saveAndTest({true, QString(), QStringLiteral("+994501234567 ")}));
    ASSERT_TRUE(tested.ok());
    // The back end answered the test, so the call succeeded, although the outcome it carries is a
    // failure with a reason.
    EXPECT_EQ(tested.value(), (BotTestOutcome{false, QStringLiteral("Kvota bitib")}));
    const QList<RecordedRequest> sent = backend.requests();
    // The first request is the loading above; then come the save and the test, in that order, so
    // the test runs with the settings just saved.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[1].method, "PATCH");
    EXPECT_EQ(sent[1].body, QByteArray(R"({"enabled":true,"phone":"+994501234567"})"))
            << "an untyped key is not sent, so the mask is never stored";
    EXPECT_EQ(sent[2].method, "POST");

    backend.clearRequests();
    backend.onJson("PATCH", kBotPath, 500, QJsonObject{});
    EXPECT_FALSE(waitOrThrow(bot.saveAndTest({true, QString(), QString()})).ok());
    // After a failed save, a test would try the old settings and its outcome would say nothing
    // about the new ones.
    EXPECT_EQ(backend.countOf("POST", testPath), 0);
}

} // namespace
