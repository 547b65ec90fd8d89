/*
 * Takes a device from choosing its brand to a signed-in cashier and back out again, against a live
 * demo back end. The outer test starts the back end and passes its address through the environment
 * to the inner test, which it runs in a private secret-service session. The inner test skips
 * itself outside such a session, before it reaches the secure store. Its steps build on one
 * another, so their order matters: brand, owner's e-mail, staff PIN, stored values, logout.
 */
#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "platform/storage/AppSecureStorage.h"

#include "DemoBackendProcess.h"
#include "PrivateSecretService.h"
#include "fixtures/ProgramServices.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// A device is set up and a staff member signs in against the demo back end,
// through the real sign-in service and the real secure store (in a private
// D-Bus session with its own keyring).
namespace {

TEST(SignInE2E, DeviceSetUpThenStaffPinAgainstTheDemoBackEnd)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << "the demo back end did not start:\n"
                                  << demo.output().toStdString();
    QProcessEnvironment env;
    env.insert(QStringLiteral("VELMORA_SERVER_URL"), demo.baseUrl());
    runInPrivateSecretService(QStringLiteral("SignInSession.*"), env);
}

TEST(SignInSession, BrandOwnerEmailThenStaffPin)
{
    if (!insidePrivateSecretService())
        GTEST_SKIP() << "runs only inside the private session started by SignInE2E";

    AuthService &auth = TerminalServices::current().authService();
    AppSecureStorage &storage = programSecureStorage();

    EXPECT_FALSE(QCoro::waitFor(auth.checkBrand(QStringLiteral("no-such-restaurant"))));
    ASSERT_TRUE(QCoro::waitFor(auth.checkBrand(QStringLiteral("velmora-demo"))));
    ASSERT_TRUE(QCoro::waitFor(auth.loginWithEmail(QStringLiteral("owner@velmora-demo.test"),
                                                   QStringLiteral("demo1234"))));
    EXPECT_EQ(auth.state().setupStage, SetupStage::pin);

    // The refused PIN comes before the right one on the same service, so the next attempt also
    // shows that a refusal leaves the device ready for another try.
    const Result<> refused = QCoro::waitFor(auth.loginWithPin(QStringLiteral("9999")));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().kind, FailureKind::refused);
    EXPECT_FALSE(auth.state().isSignedIn());

    const Result<> signedIn = QCoro::waitFor(auth.loginWithPin(QStringLiteral("3333")));
    ASSERT_TRUE(signedIn) << signedIn.failure().message.toStdString();
    EXPECT_TRUE(auth.state().isSignedIn());
    EXPECT_EQ(auth.state().normalizedRole(), QStringLiteral("CASHIER"));

    // Reads the store itself, not the service's state, to show that the sign-in was really written
    // down.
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
