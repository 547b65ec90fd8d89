#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/router/AppRouter.h"
#include "platform/i18n/keys/dashboard.h"

#include "ChildTempFolder.h"
#include "DemoBackendProcess.h"
#include "TaskWait.h"
#include "fixtures/DemoTerminalRun.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;

// The owner adds a cashier on the terminal's screens against the demo back
// end, links a staff card to her and saves; she then signs in by PIN online,
// and, the back end stopped, by PIN and by card from this terminal's offline
// records. As a cashier she has no way into the settings.
//
// The terminal's services learn the server address once per process, so the
// terminal runs in a second run of this program pointed at the back end this
// test started; it asks this test to stop the back end through a file and
// goes on once this test says it has.
namespace {

const char *const kSessionVariable = "VELMORA_STAFF_E2E_SESSION";
const char *const kStopVariable = "VELMORA_STAFF_E2E_STOP";
const char *const kStoppedVariable = "VELMORA_STAFF_E2E_STOPPED";

TEST(StaffE2E, OwnerAddsACashierWhoSignsInOnlineThenOfflineByPinAndCard)
{
    auto demo = std::make_unique<DemoBackendProcess>();
    ASSERT_TRUE(demo->isRunning()) << demo->output().toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString stopPath = dir.filePath("stop");
    const QString stoppedPath = dir.filePath("stopped");
    const ChildTempFolder temp;
    QProcessEnvironment env = temp.environment();
    env.insert(QStringLiteral("VELMORA_SERVER_URL"), demo->baseUrl());
    env.insert(QLatin1String(kSessionVariable), QStringLiteral("1"));
    env.insert(QLatin1String(kStopVariable), stopPath);
    env.insert(QLatin1String(kStoppedVariable), stoppedPath);
    ASSERT_NO_FATAL_FAILURE(
            demorun::runTerminalWith(env, QStringLiteral("StaffSession.*"), 150000,
                                     demorun::stopBackendWhenAsked(demo, stopPath, stoppedPath)));
    EXPECT_FALSE(demo) << "the terminal never asked for the back end to stop";
}

// --- the terminal's part, run by the test above -------------------------------

TEST(StaffSession, OwnerAddsACashierThroughTheScreens)
{
    if (!qEnvironmentVariableIsSet(kSessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by StaffE2E";

    // The device is set up for the demo restaurant, as its owner does once.
    TerminalServices &services = TerminalServices::current();
    AuthService &auth = services.authService();
    std::unique_ptr<demorun::DemoTerminal> terminal;
    ASSERT_NO_FATAL_FAILURE(demorun::openDemoTerminal(services, terminal));
    AppRouter &router = TerminalServices::current().router();

    // The owner signs in and opens the settings from the launcher.
    ASSERT_NO_FATAL_FAILURE(
            demorun::typePinOnKeypad(auth, demorun::kOwnerPin, QStringLiteral("OWNER")));
    ASSERT_NO_FATAL_FAILURE(
            demorun::openFromLauncher(t(tr::dashboardSettingsTitle), QStringLiteral("/settings")));

    // A new cashier with a PIN; reopened, a card is linked with her PIN, and
    // saved; back to the hub.
    QString cashierId;
    ASSERT_NO_FATAL_FAILURE(
            demorun::addCashierWithCard(terminal->root.get(),
                                        {.name = QString::fromUtf8("Günel Əliyeva"),
                                         .email = QStringLiteral("gunel@velmora-demo.test"),
                                         .password = QStringLiteral("gunel-2468"),
                                         .pin = QStringLiteral("4826"),
                                         .cardUid = QStringLiteral("5E17C0DE")},
                                        cashierId));

    // Signed out from the hub.
    demorun::tapEnabled(demorun::settledWidget(QStringLiteral("settingsRow_logout")));
    ASSERT_TRUE(demorun::landsOn(QStringLiteral("/login")));

    // She signs in by PIN online, and finds no way into the settings.
    demorun::tapPinDigits(QStringLiteral("4826"));
    ASSERT_TRUE(demorun::signedInAs(QStringLiteral("CASHIER")));
    EXPECT_EQ(auth.state().userId, cashierId);
    router.go(QStringLiteral("/dashboard"));
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return demorun::launcherCard(t(tr::dashboardPosTitle)) != nullptr; },
            demorun::kWaitMs));
    EXPECT_EQ(demorun::launcherCard(t(tr::dashboardSettingsTitle)), nullptr);
    router.go(QStringLiteral("/settings"));
    EXPECT_TRUE(demorun::landsOn(QStringLiteral("/pos")));
    ASSERT_NO_FATAL_FAILURE(demorun::signOutToKeypad());

    // The back end goes; she signs in from this terminal's records.
    {
        QFile stop(qEnvironmentVariable(kStopVariable));
        ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(
            QTest::qWaitFor([] { return QFile::exists(qEnvironmentVariable(kStoppedVariable)); },
                            demorun::kWaitMs));
    demorun::tapPinDigits(QStringLiteral("4826"));
    ASSERT_TRUE(demorun::signedInAs(QStringLiteral("CASHIER"))) << "no offline sign-in by PIN";
    EXPECT_EQ(auth.state().userId, cashierId);
    ASSERT_NO_FATAL_FAILURE(demorun::signOutToKeypad());

    cardswipe::swipeCard(terminal->root.get(), QStringLiteral("5E17C0DE"));
    ASSERT_TRUE(demorun::signedInAs(QStringLiteral("CASHIER"))) << "no offline sign-in by card";
    EXPECT_EQ(auth.state().userId, cashierId);
    router.go(QStringLiteral("/settings"));
    EXPECT_TRUE(demorun::landsOn(QStringLiteral("/pos")));
    QCoro::waitFor(auth.logout(false));
}

} // namespace
