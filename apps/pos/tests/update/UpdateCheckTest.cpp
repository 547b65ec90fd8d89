/*
 * Checks how a version manifest becomes an UpdateInfo and when that counts as an update. The plain
 * tests work on UpdateInfo alone, first reading JSON and then comparing versions. The fixture
 * tests run a whole UpdateService check against a fake or demo back end, whose address the service
 * takes from an environment variable. That variable belongs to the whole process, so the fixture
 * saves it on construction, SetUp replaces it and TearDown puts it back.
 */
#include "platform/update/UpdateInfo.h"
#include "platform/update/UpdateService.h"

#include "FakeBackend.h"
#include "DemoBackendProcess.h"
#include "core/update/TerminalVersion.h"

#include <QCoroTask>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Text that is not a JSON object gives an empty object instead of an error, so a typo in a test
// case would read like the {} case.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The service member is built before SetUp runs, so these tests rely on the address being
        // read at check time, not in the constructor. Two tests also change it again halfway.
        qputenv("VELMORA_UPDATE_MANIFEST_URL",
                backend.baseUrl().toString().toUtf8() + "/velmora-pos-version.json");
    }
    // Back to the test program's own address (a loopback one), never the
    // built-in one on the internet.
    void TearDown() override { qputenv("VELMORA_UPDATE_MANIFEST_URL", m_programManifest); }

    // Runs the event loop until the coroutine has finished, so tests can treat the check as a
    // plain blocking call.
    std::optional<UpdateInfo> check() { return QCoro::waitFor(service.check()); }

    // Initialised while the fixture is constructed, which is before SetUp overwrites the variable.
    const QByteArray m_programManifest = qgetenv("VELMORA_UPDATE_MANIFEST_URL");
    FakeBackend backend;
    UpdateService service{terminalVersion()};
};

} // namespace

TEST(UpdateInfo, ReadsManifestKeysWithTheirDefaults)
{
    // A missing key and a null both fall back to the default, and an unknown key such as x is
    // ignored. A numeric latest is turned into text, 2.9 into "2.9", but mandatory takes nothing
    // except a JSON true: the string "true" and the number 1 both read as false.
    const struct
    {
        const char *json;
        const char *latest;
        const char *downloadUrl;
        const char *notes;
        bool mandatory;
    } cases[] = {
            {R"({"latest":"2.9.0","downloadUrl":"https://u/x.exe","releaseNotes":"a\nb","mandatory":true,"x":1})",
             "2.9.0", "https://u/x.exe", "a\nb", true},
            {R"({})", "0.0.0", "", "", false},
            {R"({"latest":null,"downloadUrl":null,"releaseNotes":null,"mandatory":null})", "0.0.0",
             "", "", false},
            {R"({"latest":3,"mandatory":"true"})", "3", "", "", false},
            {R"({"latest":2.9,"mandatory":1})", "2.9", "", "", false},
    };
    for (const auto &c : cases) {
        const UpdateInfo info = UpdateInfo::fromJson(parse(c.json), terminalVersion());
        EXPECT_EQ(info.latest, QString::fromUtf8(c.latest)) << c.json;
        EXPECT_EQ(info.downloadUrl, QString::fromUtf8(c.downloadUrl)) << c.json;
        EXPECT_EQ(info.releaseNotes, QString::fromUtf8(c.notes)) << c.json;
        EXPECT_EQ(info.mandatory, c.mandatory) << c.json;
        // The current version comes from the argument, not from the manifest. The tables in these
        // tests are built around 2.8.0, so a new terminal version means going through them again.
        EXPECT_EQ(info.current, QStringLiteral("2.8.0"));
    }
}

TEST(UpdateInfo, OffersOnlyHigherVersions)
{
    // Parts compare as numbers: 2.10.0 is above 2.8.0, although as text "2.10.0" would sort below
    // it. A large last part does not outweigh a smaller middle one (2.7.99), the short form 2.8 is
    // not higher than 2.8.0, and a version with a leading letter is not offered.
    const struct
    {
        const char *latest;
        bool available;
    } cases[] = {
            {"2.9.0", true}, {"2.10.0", true},  {"2.8.1", true},   {"2.8.0", false},
            {"2.8", false},  {"2.7.99", false}, {"v3.0.0", false}, {"0.0.0", false},
    };
    for (const auto &c : cases) {
        UpdateInfo info;
        info.latest = QString::fromUtf8(c.latest);
        info.current = terminalVersion();
        EXPECT_EQ(info.isUpdateAvailable(), c.available) << c.latest;
    }
}

TEST_F(UpdateCheckTest, ReadsNewerEqualOlderAndMandatoryManifests)
{
    const struct
    {
        const char *latest;
        bool mandatory;
        bool available;
    } cases[] = {
            {"2.9.0", false, true},
            {"2.8.0", false, false},
            {"2.7.3", false, false},
            {"3.0.0", true, true},
    };
    for (const auto &c : cases) {
        // The same path is registered anew in each round, so the loop relies on the latest answer
        // replacing the one before.
        backend.onJson("GET", QStringLiteral("/velmora-pos-version.json"), 200,
                       QJsonObject{{QStringLiteral("latest"), QString::fromUtf8(c.latest)},
                                   {QStringLiteral("downloadUrl"),
                                    QStringLiteral("https://u/velmora.exe")},
                                   {QStringLiteral("mandatory"), c.mandatory}});
        const auto info = check();
        // An equal or older manifest is still a successful check with a value; only
        // isUpdateAvailable() tells that there is nothing to offer.
        ASSERT_TRUE(info.has_value()) << c.latest;
        EXPECT_EQ(info->latest, QString::fromUtf8(c.latest));
        EXPECT_EQ(info->mandatory, c.mandatory);
        EXPECT_EQ(info->isUpdateAvailable(), c.available) << c.latest;
    }
}

TEST_F(UpdateCheckTest, SendsNoCacheAndNoCredentials)
{
    backend.onJson("GET", QStringLiteral("/velmora-pos-version.json"), 200,
                   QJsonObject{{QStringLiteral("latest"), QStringLiteral("2.9.0")}});
    ASSERT_TRUE(check().has_value());
    const auto requests = backend.requestsTo(QStringLiteral("/velmora-pos-version.json"));
    // Exactly one request: the check neither repeats itself nor fetches anything else from this
    // path.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].header("Cache-Control"), QByteArray("no-cache"));
    // The manifest request must go out without the sign-in token or the tenant's id.
    EXPECT_TRUE(requests[0].header("Authorization").isEmpty());
    EXPECT_TRUE(requests[0].header("X-Tenant-Id").isEmpty());
}

TEST_F(UpdateCheckTest, AnyFailureGivesNothing)
{
    const QString path = QStringLiteral("/velmora-pos-version.json");
    // The 500 answer carries a well-formed manifest for 9.0.0, so the status has to be respected
    // even when the body can be read. [1,2] is valid JSON but not an object, and must not pass for
    // a manifest full of defaults.
    const std::vector<FakeResponse> answers = {
            FakeResponse::json(500,
                               QJsonObject{{QStringLiteral("latest"), QStringLiteral("9.0.0")}}),
            FakeResponse::json(404, QJsonObject{}),
            FakeResponse{200, QByteArray(), "application/json"},
            FakeResponse{200, QByteArray("[1,2]"), "application/json"},
            FakeResponse{200, QByteArray("<html>"), "text/html"},
            FakeResponse{200, QByteArray(), "application/json", 0, true},
    };
    for (const FakeResponse &answer : answers) {
        backend.on("GET", path, answer);
        EXPECT_FALSE(check().has_value()) << answer.status << " " << answer.body.constData();
    }

    // Nothing is expected to listen on this loopback port, so this covers a connection that fails
    // before there is any HTTP status.
    qputenv("VELMORA_UPDATE_MANIFEST_URL", "http://127.0.0.1:1/velmora-pos-version.json");
    EXPECT_FALSE(check().has_value());
}

// A demo run points the manifest at the demo back end, which answers that no
// newer version exists.
TEST_F(UpdateCheckTest, TheDemoBackEndsManifestOffersNoUpdate)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    // Replaces the address from SetUp, once the demo process is known to be running.
    qputenv("VELMORA_UPDATE_MANIFEST_URL",
            (demo.baseUrl() + QStringLiteral("/updates/velmora-pos-version.json")).toUtf8());

    const std::optional<UpdateInfo> info = check();
    ASSERT_TRUE(info.has_value());
    // A readable manifest with a version below 2.8.0, so the check succeeds and still offers
    // nothing, unlike the failures above that give no value.
    EXPECT_EQ(info->latest, QStringLiteral("0.0.0"));
    EXPECT_FALSE(info->isUpdateAvailable());
    EXPECT_FALSE(info->mandatory);
}
