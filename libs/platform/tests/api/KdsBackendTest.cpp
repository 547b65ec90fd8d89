#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/DeviceConfigBackup.h"
#include "platform/storage/KeychainSecureStore.h"
#include "platform/storage/SecureStoreKeys.h"
#include "platform/support/DiagnosticsLog.h"

#include "DemoBackendProcess.h"
#include "PrivateSecretService.h"
#include "TaskWait.h"

#include <QJsonObject>

#include <memory>

#include <gtest/gtest.h>

using namespace velmora::platform;

// The kitchen display talks to the back end through the shared HTTP client
// over its own secure store ("velmora_kds"), in a private keyring session (the
// outer test starts this program again inside one; the inner cases do the work).
namespace {

TEST(KdsBackend, SignsInAndReadsWithItsOwnStoreInAPrivateKeyring)
{
    runInPrivateSecretService(QStringLiteral("KdsBackendSession.*"));
}

// What the display program makes before it talks to the back end: its store,
// its problem log and its texts, the last two reached by the shared code.
class KdsBackendSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!insidePrivateSecretService())
            GTEST_SKIP() << "runs only inside the private session started by KdsBackend";
        demo = std::make_unique<DemoBackendProcess>();
        ASSERT_TRUE(demo->isRunning()) << demo->output().toStdString();
        api = std::make_unique<ApiClient>(demo->baseUrl(), storage);
        s_log = &log;
        s_texts = &texts;
        DiagnosticsLog::setProgramAccess([]() -> DiagnosticsLog & { return *s_log; });
        setTranslationsAccess([]() -> TranslationsProvider & { return *s_texts; });
    }

    void TearDown() override
    {
        if (insidePrivateSecretService())
            waitOrThrow(storage.deleteAll());
    }

    // Signs in with the demo restaurant's PIN through the client and keeps the
    // tokens as the display keeps them.
    void signIn()
    {
        const QJsonValue answer = waitOrThrow(api->post(
                QStringLiteral("/auth/login"),
                QJsonObject{{QStringLiteral("pin"), QStringLiteral("3333")},
                            {QStringLiteral("tenantSlug"), QStringLiteral("velmora-demo")}}));
        const QJsonObject tokens = answer.toObject()
                                           .value(QStringLiteral("data"))
                                           .toObject()
                                           .value(QStringLiteral("tokens"))
                                           .toObject();
        ASSERT_FALSE(tokens.value(QStringLiteral("accessToken")).toString().isEmpty());
        waitOrThrow(storage.write(SecureStoreKeys::kAccessToken,
                                  tokens.value(QStringLiteral("accessToken")).toString()));
        waitOrThrow(storage.write(SecureStoreKeys::kRefreshToken,
                                  tokens.value(QStringLiteral("refreshToken")).toString()));
    }

    QString signedInTenant()
    {
        const QJsonValue me = waitOrThrow(api->get(QStringLiteral("/auth/me")));
        return me.toObject()
                .value(QStringLiteral("data"))
                .toObject()
                .value(QStringLiteral("tenantName"))
                .toString();
    }

    inline static DiagnosticsLog *s_log = nullptr;
    inline static TranslationsProvider *s_texts = nullptr;

    std::unique_ptr<DemoBackendProcess> demo;
    DeviceConfigBackup backup{QStringLiteral("velmora_kds_device_config.json")};
    AppSecureStorage storage{QStringLiteral("velmora_kds"), nullptr, &backup};
    DiagnosticsLog log{storage};
    TranslationsProvider texts{QStringLiteral("en")};
    std::unique_ptr<ApiClient> api;
};

TEST_F(KdsBackendSession, TheTokenSignedInWithOpensTheServerAndStaysInTheDisplaysOwnStore)
{
    // Without a token the server refuses.
    try {
        waitOrThrow(api->get(QStringLiteral("/auth/me")));
        ADD_FAILURE() << "a read without a token was answered";
    } catch (const ApiException &refused) {
        EXPECT_EQ(refused.status(), 401);
    }

    signIn();
    EXPECT_FALSE(signedInTenant().isEmpty());

    // The token is in the operating system's store under the display's name,
    // as a fresh store (a restart) reads it, and not under the terminal's.
    KeychainSecureStore display(QStringLiteral("velmora_kds"));
    EXPECT_EQ(waitOrThrow(display.read(SecureStoreKeys::kAccessToken)),
              waitOrThrow(storage.read(SecureStoreKeys::kAccessToken)));
    KeychainSecureStore terminal(AppSecureStorage::kTerminalServiceName);
    EXPECT_EQ(waitOrThrow(terminal.read(SecureStoreKeys::kAccessToken)), std::nullopt);
}

TEST_F(KdsBackendSession, AnExpiredAccessTokenIsRenewedOnceAndTheReadRepeated)
{
    signIn();
    const std::optional<QString> refresh =
            waitOrThrow(storage.read(SecureStoreKeys::kRefreshToken));
    waitOrThrow(storage.write(SecureStoreKeys::kAccessToken, QStringLiteral("expired-token")));

    EXPECT_FALSE(signedInTenant().isEmpty());

    const std::optional<QString> renewed = waitOrThrow(storage.read(SecureStoreKeys::kAccessToken));
    ASSERT_TRUE(renewed.has_value());
    EXPECT_NE(*renewed, QStringLiteral("expired-token"));
    EXPECT_NE(waitOrThrow(storage.read(SecureStoreKeys::kRefreshToken)), refresh)
            << "the single-use refresh token was spent and replaced";
}

TEST_F(KdsBackendSession, NothingGoesInClearToAnotherMachine)
{
    signIn();
    ApiClient elsewhere(QStringLiteral("http://192.0.2.10/api/v1"), storage);
    try {
        waitOrThrow(elsewhere.get(QStringLiteral("/auth/me")));
        ADD_FAILURE() << "a plain-http address of another machine was used";
    } catch (const ApiException &refused) {
        EXPECT_EQ(refused.kind(), ApiErrorKind::insecureAddress);
    }
    ASSERT_FALSE(log.entries().isEmpty());
    EXPECT_EQ(log.entries().first().category, QStringLiteral("network"));
}

} // namespace
