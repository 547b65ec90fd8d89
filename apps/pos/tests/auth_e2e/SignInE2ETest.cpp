#include "core/auth/AuthService.h"
#include "core/storage/AppSecureStorage.h"

#include "PrivateSecretService.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

// A device is set up and a staff member signs in against the demo back end,
// through the real sign-in service and the real secure store (in a private
// D-Bus session with its own keyring).
namespace {

class DemoBackend
{
public:
    DemoBackend()
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty())
            return;
        m_process.setWorkingDirectory(QStringLiteral(VELMORA_DEMO_BACKEND_DIR));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(
                node,
                {QStringLiteral("src/server.js"), QStringLiteral("--port"), QStringLiteral("0")});
        static const QRegularExpression ready(
                QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+/api/v1)"));
        QByteArray output;
        while (m_process.waitForReadyRead(10000)) {
            output += m_process.readAll();
            const auto match = ready.match(QString::fromUtf8(output));
            if (match.hasMatch()) {
                m_baseUrl = match.captured(1);
                return;
            }
        }
        m_startupOutput = output;
    }
    ~DemoBackend()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    QString baseUrl() const { return m_baseUrl; }
    QByteArray startupOutput() const { return m_startupOutput; }

private:
    QProcess m_process;
    QString m_baseUrl;
    QByteArray m_startupOutput;
};

TEST(SignInE2E, DeviceSetUpThenStaffPinAgainstTheDemoBackEnd)
{
    DemoBackend demo;
    ASSERT_FALSE(demo.baseUrl().isEmpty()) << "the demo back end did not start:\n"
                                           << demo.startupOutput().toStdString();
    QProcessEnvironment env;
    env.insert(QStringLiteral("VELMORA_SERVER_URL"), demo.baseUrl());
    runInPrivateSecretService(QStringLiteral("SignInSession.*"), env);
}

TEST(SignInSession, BrandOwnerEmailThenStaffPin)
{
    if (!insidePrivateSecretService())
        GTEST_SKIP() << "runs only inside the private session started by SignInE2E";

    AuthService &auth = AuthService::instance();
    AppSecureStorage &storage = AppSecureStorage::instance();

    EXPECT_FALSE(QCoro::waitFor(auth.checkBrand(QStringLiteral("no-such-restaurant"))));
    ASSERT_TRUE(QCoro::waitFor(auth.checkBrand(QStringLiteral("velmora-demo"))));
    ASSERT_TRUE(QCoro::waitFor(auth.loginWithEmail(QStringLiteral("owner@velmora-demo.test"),
                                                   QStringLiteral("demo1234"))));
    EXPECT_EQ(auth.state().setupStage, SetupStage::pin);

    const Result<> refused = QCoro::waitFor(auth.loginWithPin(QStringLiteral("9999")));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().kind, FailureKind::refused);
    EXPECT_FALSE(auth.state().isSignedIn());

    const Result<> signedIn = QCoro::waitFor(auth.loginWithPin(QStringLiteral("3333")));
    ASSERT_TRUE(signedIn) << signedIn.failure().message.toStdString();
    EXPECT_TRUE(auth.state().isSignedIn());
    EXPECT_EQ(auth.state().normalizedRole(), QStringLiteral("CASHIER"));

    const auto token = QCoro::waitFor(storage.read(QStringLiteral("access_token")));
    ASSERT_TRUE(token.has_value());
    EXPECT_FALSE(token->isEmpty());
    EXPECT_EQ(QCoro::waitFor(storage.read(QStringLiteral("brand_slug"))),
              QStringLiteral("velmora-demo"));

    QCoro::waitFor(auth.logout(/*wipeAll=*/true));
    EXPECT_FALSE(auth.state().isSignedIn());
    EXPECT_EQ(QCoro::waitFor(storage.read(QStringLiteral("access_token"))), std::nullopt);
}
} // namespace
