#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/router/AppRouter.h"
#include "features/app/FeatureModules.h"
#include "features/app/FrameAssembly.h"
#include "features/app/VelmoraApp.h"
#include "features/module/FeatureRegistry.h"
#include "platform/i18n/keys/dashboard.h"

#include "ChildTempFolder.h"
#include "DemoBackendProcess.h"
#include "TaskWait.h"
#include "fixtures/DemoTerminalRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace velmora::platform;
using namespace velmora::pos;

// The owner records an expense on the terminal's screens against the demo
// back end, reached from the launcher: a first category, "12,50" in cash from
// the till. The answers of the first two sends are lost (the network layer
// sends a POST whose connection closed unanswered once more by itself), so
// the form says the save failed and the owner presses Save again. The back
// end must hold the expense once, to the qəpik, dated when it was recorded.
//
// Both processes run in Asia/Baku. The terminal's services learn the server
// address once per process, so the terminal runs in a second run of this
// program pointed at the back end this test started; the back end is then
// checked from here, independently of the terminal's own code.
namespace {

const char *const kExpensesSessionVariable = "VELMORA_EXPENSES_E2E_SESSION";

TEST(ExpensesE2E, AnExpenseFromTheLauncherIsRecordedOnceThoughItsAnswersWereLost)
{
    DemoBackendProcess demo({{QStringLiteral("TZ"), QStringLiteral("Asia/Baku")}});
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const QDateTime started = QDateTime::currentDateTimeUtc();

    const ChildTempFolder temp;
    QProcess terminal;
    QProcessEnvironment env = temp.environment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Baku"));
    env.insert(QStringLiteral("VELMORA_SERVER_URL"), demo.baseUrl());
    env.insert(QLatin1String(kExpensesSessionVariable), QStringLiteral("1"));
    terminal.setProcessEnvironment(env);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=ExpensesSession.*")});
    ASSERT_TRUE(terminal.waitForStarted(10000)) << terminal.errorString().toStdString();
    if (!terminal.waitForFinished(150000)) {
        terminal.kill();
        terminal.waitForFinished(5000);
        FAIL() << "the terminal's run did not finish:\n" << terminal.readAll().toStdString();
    }
    const QByteArray output = terminal.readAll();
    ASSERT_EQ(terminal.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(terminal.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test") && !output.contains("[  SKIPPED ]"))
            << output.toStdString();
    // The back end's log comes through a pipe: read until it has said so.
    EXPECT_TRUE(QTest::qWaitFor(
            [&] { return demo.output().count("/expenses 201, answer dropped") == 2; }, 10000))
            << demo.output().toStdString();

    // One expense of 1250 qəpik, by the owner, dated while the terminal ran.
    const QDateTime ended = QDateTime::currentDateTimeUtc();
    const QString owner = demo.signIn(QStringLiteral("1111"));
    const DemoBackendProcess::Reply listed =
            demo.request("GET",
                         QStringLiteral("/expenses?from=%1&to=%2")
                                 .arg(started.addDays(-1).toString(Qt::ISODateWithMs),
                                      ended.addDays(1).toString(Qt::ISODateWithMs)),
                         {}, owner);
    ASSERT_EQ(listed.status, 200) << QJsonDocument(listed.body.toObject()).toJson().toStdString();
    const QJsonArray expenses = listed.body.toObject().value(QStringLiteral("data")).toArray();
    ASSERT_EQ(expenses.size(), 1) << QJsonDocument(expenses).toJson().toStdString();
    const QJsonObject expense = expenses.first().toObject();
    EXPECT_EQ(std::llround(expense.value(QStringLiteral("amount")).toDouble() * 100), 1250);
    EXPECT_EQ(expense.value(QStringLiteral("category"))
                      .toObject()
                      .value(QStringLiteral("name"))
                      .toString(),
              QStringLiteral("Bazarlıq"));
    EXPECT_EQ(expense.value(QStringLiteral("paymentMethod")).toString(), QStringLiteral("CASH"));
    EXPECT_TRUE(expense.value(QStringLiteral("affectsCash")).toBool());
    EXPECT_FALSE(expense.value(QStringLiteral("createdByName")).toString().isEmpty());
    // The terminal sent its wall clock without a zone; read on the restaurant's
    // clock it is the moment the form opened, not hours off.
    const QDateTime at = QDateTime::fromString(
            expense.value(QStringLiteral("expenseDate")).toString(), Qt::ISODateWithMs);
    EXPECT_GE(at, started.addSecs(-1)) << at.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_LE(at, ended) << at.toString(Qt::ISODateWithMs).toStdString();
}

// --- the terminal's part, run by the test above -------------------------------

TEST(ExpensesSession, OwnerRecordsAnExpenseWhoseAnswersAreLost)
{
    if (!qEnvironmentVariableIsSet(kExpensesSessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by ExpensesE2E";

    TerminalServices &services = TerminalServices::current();
    AuthService &auth = services.authService();
    std::unique_ptr<demorun::DemoTerminal> terminal;
    ASSERT_NO_FATAL_FAILURE(demorun::openDemoTerminal(services, terminal));

    // The owner signs in by PIN and opens the expenses from the launcher.
    ASSERT_NO_FATAL_FAILURE(
            demorun::typePinOnKeypad(auth, demorun::kOwnerPin, QStringLiteral("OWNER")));
    ASSERT_NO_FATAL_FAILURE(
            demorun::openFromLauncher(t(tr::dashboardExpensesTitle), QStringLiteral("/expenses")));
    ASSERT_NO_FATAL_FAILURE(demorun::recordFirstExpenseLosingItsAnswer(
            QStringLiteral("Bazarlıq"), QStringLiteral("12,50"),
            QStringLiteral("Bazarlıq · 12.50 ₼")));
}

} // namespace
