/*
 * Runs runStartup() on RecordingSteps and compares the recorded calls with one expected list. A
 * tolerated failure must leave the full list and no crash log; a fatal one must cut the list at
 * the failing step, add showFatal and leave one log. The tests work in a temporary home, where the
 * logs are looked for.
 */
#include "RecordingSteps.h"

#include "TempHome.h"
#include "platform/startup/CrashLog.h"

#include <QCoroTask>
#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

// Entries with arguments must match the text RecordingSteps builds to the letter; 524288000 bytes
// is 500 x 1024 x 1024.
const QStringList kOrder = {
        "initToolkit",
        "installCertificates",
        "disableFontDownloads",
        "limitImageCache(5000,524288000)",
        "requestLandscape",
        "initWindow(Velmora Terminal,1280x720)",
        "initDisplay",
        "applyDisplay",
        "restoreSecureStore",
        "loadDiagnostics",
        "initializeDatabase",
        "initHardware",
        "startSync",
        "deviceId",
        "startLanSync",
        "startWaiterPrinterDevice",
        "initTheme",
        "initUiScale",
        "loadPrintJournal",
        "showRoot",
};

// A folder that was never made lists as empty, so the tests that expect no log need not check for
// it first.
QStringList crashLogs(const QString &documents)
{
    return QDir(documents + "/Velmora-Crashes").entryList({"crash-*.log"}, QDir::Files);
}

class StartupOrder : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        qunsetenv("USERPROFILE");
    }
};

} // namespace

TEST_F(StartupOrder, RunsEveryStepInOrderAndShowsTheRoot)
{
    RecordingSteps steps;
    EXPECT_TRUE(QCoro::waitFor(runStartup(steps)));
    EXPECT_EQ(steps.calls, kOrder);
    EXPECT_EQ(steps.seenDeviceId, "pos-42") << "the local network starts with the device id";
    EXPECT_TRUE(crashLogs(documentsPath()).isEmpty());
}

TEST_F(StartupOrder, SwallowedFailuresLetStartUpGoOn)
{
    for (const char *step : {"installCertificates", "applyDisplay", "restoreSecureStore",
                             "loadDiagnostics", "initHardware", "loadPrintJournal"}) {
        RecordingSteps steps;
        steps.failing = step;
        EXPECT_TRUE(QCoro::waitFor(runStartup(steps))) << step;
        EXPECT_EQ(steps.calls, kOrder) << step;
    }
    EXPECT_TRUE(crashLogs(documentsPath()).isEmpty());
}

TEST_F(StartupOrder, FatalFailureStopsAtThatStepWithACrashLogAndTheErrorPage)
{
    const QStringList fatal = {
            "initToolkit",  "limitImageCache",          "requestLandscape", "initWindow",
            "initDisplay",  "initializeDatabase",       "startSync",        "deviceId",
            "startLanSync", "startWaiterPrinterDevice", "initTheme",        "initUiScale"};
    for (const QString &step : fatal) {
        SCOPED_TRACE(step.toStdString());
        // The rounds share one home; without this the second round would find two logs and fail
        // the count below.
        QDir(documentsPath() + "/Velmora-Crashes").removeRecursively();
        RecordingSteps steps;
        steps.failing = step;
        EXPECT_FALSE(QCoro::waitFor(runStartup(steps)));

        // The first entry that begins with the step's name, since some entries carry arguments
        // after it.
        qsizetype at = -1;
        for (qsizetype i = 0; i < kOrder.size() && at < 0; ++i)
            if (kOrder[i].startsWith(step))
                at = i;
        ASSERT_GE(at, 0);
        // For `limitImageCache`, `at` is 3: the first four entries are expected, then showFatal,
        // and nothing after it.
        EXPECT_EQ(steps.calls, kOrder.mid(0, at + 1) + QStringList{"showFatal"});
        EXPECT_TRUE(steps.fatalError.contains("broke"));

        const QStringList logs = crashLogs(documentsPath());
        ASSERT_EQ(logs.size(), 1);
        QFile file(documentsPath() + "/Velmora-Crashes/" + logs.first());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The whole log must match, and its message must be the very text given to the error page.
        // That text is escaped so its characters are not read as a pattern; `(.|\n)*` lets the
        // stack trace span lines.
        const QRegularExpression layout(
                "^Velmora POS — Crash Log\nSource: Startup\n"
                "Time:   \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\n"
                "OS:     [^\n]+\n\n"
                "== Message ==\n"
                + QRegularExpression::escape(steps.fatalError)
                + "\n\n"
                  "== Stack Trace ==\n(.|\n)*\n$");
        EXPECT_TRUE(layout.match(text).hasMatch()) << text.toStdString();
    }
}
