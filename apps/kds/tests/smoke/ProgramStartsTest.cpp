#include "DemoBackendProcess.h"
#include "ProgramSmoke.h"
#include "TaskWait.h"
#include "TestPaths.h"
#include "core/app/KdsServices.h"
#include "core/auth/AuthService.h"
#include "core/board/KdsController.h"

#include <QCoreApplication>

namespace {

const char *kSignInChild = "VELMORA_KDS_SMOKE_SIGN_IN";

TEST(KdsProgram, StartsStaysAliveAndExitsCleanlyThreeTimesOnOneHome)
{
    expectStartsAndStopsCleanly(testProgramBinary());
}

// With a sign-in stored in the keyring, against the demo back end: each start
// restores it and lands on the board, and leaves on SIGTERM with code 0.
TEST(KdsProgram, WithAStoredSignInLandsOnTheBoardThreeTimes)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    ProgramSmokeOptions options;
    options.extraEnv.insert(QStringLiteral("VELMORA_SERVER_URL"), demo.baseUrl());
    options.prepare = {QCoreApplication::applicationFilePath(),
                       QStringLiteral("--gtest_filter=KdsSmokeSignIn.*")};
    options.extraEnv.insert(QLatin1String(kSignInChild), QStringLiteral("1"));
    options.awaitLine = "kds: showing /kds";
    expectStartsAndStopsCleanly(testProgramBinary(), options);
}

// The preparation: the kitchen account signs in once through the display's
// services, in the keyring the starts will read.
TEST(KdsSmokeSignIn, SignsInAsTheKitchen)
{
    if (!qEnvironmentVariableIsSet(kSignInChild)
        || !qEnvironmentVariableIsSet("VELMORA_SERVER_URL"))
        GTEST_SKIP() << "runs only as the preparation of KdsProgram.WithAStoredSignIn...";
    velmora::kds::KdsServices services;
    ASSERT_TRUE(waitOrThrow(services.auth().checkBrand(QStringLiteral("velmora-demo"))))
            << services.auth().state().lastError.value_or(QString()).toStdString();
    ASSERT_TRUE(waitOrThrow(services.auth().login(QStringLiteral("kitchen@velmora-demo.test"),
                                                  QStringLiteral("kitchen1234"))))
            << services.auth().state().lastError.value_or(QString()).toStdString();
    services.controller().stop();
}

} // namespace
