/*
 * Tries the update hand-over with real processes: it waits for the display to end, checks the
 * installer's signature, runs it and starts the display again. SetUp writes shell scripts and
 * starts a short-lived child process; they leave files behind, and the tests judge from these what
 * ran and in which order. One test calls the hand-over directly, the other goes through the
 * display program's own binary.
 */
#include "UpdateFixture.h"

#include "TestPaths.h"
#include "platform/update/UpdateHandOver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::platform;

using namespace std::chrono_literals;

namespace {

// The hand-over on this system with stand-ins: a child process for the
// display that is ending, a script for the installer that records its
// arguments (and whether the display had ended), a script for the display
// that notes its restart.
class DisplayHandOverTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ended = root.filePath(QStringLiteral("display ended"));
        argsFile = root.filePath(QStringLiteral("installer args"));
        restarted = root.filePath(QStringLiteral("restarted"));
        // Child processes inherit the environment as it is when they start, so the paths are set
        // before the display is launched.
        qputenv("VELMORA_TEST_ENDED", ended.toUtf8());
        qputenv("VELMORA_TEST_ARGS", argsFile.toUtf8());
        qputenv("VELMORA_TEST_RESTARTED", restarted.toUtf8());

        // The apostrophe and the spaces, here and in the paths below, break a hand-over that
        // passes paths through a shell without quoting them.
        const QString runDir = root.filePath(QStringLiteral("it's a run"));
        QDir().mkpath(runDir);
        plan.installer = runDir + QStringLiteral("/velmora-update.exe");
        plan.installDir = root.filePath(QStringLiteral("install dir"));
        plan.log = root.filePath(QStringLiteral("velmora-install.log"));
        plan.program = root.filePath(QStringLiteral("velmora kds"));
        writeExecutable(plan.program, "#!/bin/sh\ntouch \"$VELMORA_TEST_RESTARTED\"\n");
        writeExecutable(plan.installer, installer);

        // The display: still running when the hand-over begins.
        display.start(
                QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("sleep 0.5; touch \"$VELMORA_TEST_ENDED\"")});
        // The process id is valid only once the child has started.
        ASSERT_TRUE(display.waitForStarted());
        plan.waitPid = display.processId();
    }
    void TearDown() override
    {
        // The child is waited for before the members go, because QProcess kills a process still
        // running when it is destroyed.
        display.waitForFinished(5000);
        qunsetenv("VELMORA_TEST_ENDED");
        qunsetenv("VELMORA_TEST_ARGS");
        qunsetenv("VELMORA_TEST_RESTARTED");
    }

    static void writeExecutable(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // Closed before it is run: Linux refuses to execute a file that is still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    static QString readText(const QString &path)
    {
        QFile file(path);
        // A missing file reads as an empty string, so a script that did not run shows up as a
        // failed comparison.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Records "ended" or "running", then each argument on a line.
    const QByteArray installer =
            "#!/bin/sh\n"
            "if [ -e \"$VELMORA_TEST_ENDED\" ]; then s=ended; else s=running; fi\n"
            "printf '%s\\n' \"$s\" \"$@\" > \"$VELMORA_TEST_ARGS\"\n";

    TestSigningKey key;
    QTemporaryDir root;
    QString ended, argsFile, restarted;
    QProcess display;
    UpdateHandOver::Plan plan;
};

} // namespace

TEST_F(DisplayHandOverTest, WaitsForTheDisplayThenInstallsAndStartsItAgain)
{
    // The signature lies beside the installer under the same name plus ".sig" and covers exactly
    // the script's bytes.
    writeExecutable(plan.installer + QStringLiteral(".sig"), key.sign(installer));

    EXPECT_EQ(UpdateHandOver::run(plan, {5000ms, 500ms, 10ms}), 0);

    // The display sleeps half a second before it creates its file. An installer started too early
    // would write "running" on the first line, so "ended" there proves the wait.
    QStringList expected{QStringLiteral("ended")};
    expected.append(UpdateHandOver::installerArguments(plan));
    EXPECT_EQ(readText(argsFile).split(u'\n', Qt::SkipEmptyParts), expected);
    // The restarted program runs on its own and may still be busy when run() returns, so its file
    // is polled for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(restarted); }, 5000));
}

TEST_F(DisplayHandOverTest, TheDisplayProgramHandsOverBeforeAnythingElse)
{
    // Signed by a key the program does not trust: the program in its
    // hand-over mode starts no installer, and starts the display again.
    writeExecutable(plan.installer + QStringLiteral(".sig"), key.sign(installer));
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // No Qt platform plugin has this name, so creating a GUI application would abort the program.
    // A normal exit therefore shows that the hand-over came first.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-such"));
    helper.setProcessEnvironment(environment);
    helper.start(testProgramBinary(), UpdateHandOver::helperArguments(plan));
    ASSERT_TRUE(helper.waitForFinished(30000));

    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 1) << "no window system was needed";
    EXPECT_TRUE(QFile::exists(ended)) << "it waited for the display";
    // The installer script writes this file whenever it runs, so its absence shows it was not
    // started.
    EXPECT_FALSE(QFile::exists(argsFile));
    EXPECT_TRUE(
            readText(plan.log + QStringLiteral(".helper")).contains(QStringLiteral("signature")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(restarted); }, 5000));
}
