#include "core/app/KdsServices.h"
#include "core/auth/AuthService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/KeychainSecureStore.h"

#include "FakeBackend.h"
#include "KilledChild.h"
#include "PrivateSecretService.h"
#include "TaskWait.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::platform;

// A sign-in killed at any moment leaves the display's real secure store with
// the whole session or none: the outer test starts this program again in a
// private keyring session; there a parent kills children that sign in and
// out over and over, and after each kill a fresh start must find either all
// seven session keys of one sign-in, or no session.
namespace {

const char *kChildMarker = "VELMORA_KDS_SIGNIN_CHILD";
const QStringList kSessionKeys{"access_token", "tenant_id", "tenant_name",  "brand_slug",
                               "user_id",      "user_name", "refresh_token"};

TEST(KdsSignInCrash, EveryRestartFindsTheWholeSessionOrNone)
{
    runInPrivateSecretService(QStringLiteral("KdsSignInCrashSession.*"));
}

TEST(KdsSignInCrashSession, KilledSignInsNeverLeaveHalfASession)
{
    if (!insidePrivateSecretService() || qEnvironmentVariableIsSet(kChildMarker))
        GTEST_SKIP() << "runs only inside the private session started by KdsSignInCrash";
    KeychainSecureStore store(velmora::kds::KdsServices::kSecureStoreService);
    // A kill lands inside a sign-in or after a sign-out about as often, so
    // both outcomes come within a few runs; a test that only ever found one
    // would check the other's rule never.
    int sessions = 0;
    int empty = 0;
    for (int run = 0; run < 40 && (run < 8 || sessions == 0 || empty == 0); ++run) {
        SCOPED_TRACE(run);
        const KilledChildRun child =
                runChildUntilKilled(QStringLiteral("KdsSignInChild.*"),
                                    {{QString::fromLatin1(kChildMarker), "1"}}, 0, 400);
        ASSERT_TRUE(child.started) << child.output.toStdString();

        QMap<QString, std::optional<QString>> found;
        for (const QString &key : kSessionKeys)
            found.insert(key, waitOrThrow(store.read(key)));
        if (!found.value("access_token")) {
            // No session: the next start asks for the e-mail (the brand stays).
            ++empty;
            continue;
        }
        ++sessions;
        for (const QString &key : kSessionKeys)
            EXPECT_TRUE(found.value(key)) << key.toStdString() << " missing beside a token";
        // The tokens are one sign-in's: round n gave "a<n>" and "r<n>".
        EXPECT_EQ(found.value("access_token")->mid(1), found.value("refresh_token")->mid(1));
        EXPECT_EQ(found.value("access_token")->mid(1), found.value("user_id")->mid(1));
    }
    RecordProperty("sessions found", sessions);
    RecordProperty("no session found", empty);
    EXPECT_GT(sessions, 0) << "no kill ever left a whole session";
    EXPECT_GT(empty, 0) << "no kill ever left the display signed out";
    waitOrThrow(store.deleteAll());
}

// The child: signs in and out against its own fake server, round after round.
TEST(KdsSignInChild, SignsInAndOutUntilKilled)
{
    if (!qEnvironmentVariableIsSet(kChildMarker))
        GTEST_SKIP() << "runs in the child started by KdsSignInCrashSession";
    FakeBackend backend;
    int round = 0;
    backend.onJson("GET", "/api/v1/public/brands/check", 200,
                   QJsonObject{{"data", QJsonObject{{"name", "Demo"}}}});
    backend.onJson("POST", "/api/v1/auth/logout", 200, QJsonObject{});
    backend.on("POST", "/api/v1/auth/login", [&](const RecordedRequest &) {
        const QString n = QString::number(++round);
        return FakeResponse::json(
                200,
                QJsonObject{{"data",
                             QJsonObject{{"tokens",
                                          QJsonObject{{"accessToken", "a" + n},
                                                      {"refreshToken", "r" + n}}},
                                         {"user", QJsonObject{{"id", "u" + n}}},
                                         {"tenant", QJsonObject{{"id", "t"}, {"name", "Demo"}}}}}});
    });
    velmora::kds::KdsServices::Options options;
    options.apiBase = backend.baseUrl().toString() + "/api/v1";
    options.realtimeOrigin = QStringLiteral("http://192.0.2.1");
    velmora::kds::KdsServices services(std::move(options));
    ASSERT_TRUE(waitOrThrow(services.auth().checkBrand("demo")));
    WritingAnnouncement announce;
    for (;;) {
        announce.beforeRound();
        ASSERT_TRUE(waitOrThrow(services.auth().login("cook@demo.az", "p")));
        waitOrThrow(services.auth().logout());
    }
}

} // namespace
