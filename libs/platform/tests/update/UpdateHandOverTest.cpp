/*
 * Covers both ways an update is handed to its installer once the program gives way. The Windows
 * batch script is only built as text and compared line by line, so nothing in it is run here. The
 * helper mode is really run: the fixture prepares a plan, a test writes the installer and its .sig
 * file, and UpdateHandOver::run then works through that plan. Both files must be in place before
 * the run. The started scripts are separate processes, so they report back through files whose
 * paths they get from the environment.
 */
#include "UpdateTestSupport.h"

#include "platform/update/UpdateBatchScript.h"
#include "platform/update/UpdateHandOver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;

using namespace std::chrono_literals;

namespace {

// The paths hold characters that different layers treat as special: spaces split arguments, & and
// % act in cmd, and an apostrophe ends a PowerShell literal.
UpdateBatchScript::Values windowsValues(bool needsAdmin)
{
    UpdateBatchScript::Values v;
    v.log = QStringLiteral("C:\\Users\\O'Brien Ali\\Documents\\velmora-install.log");
    v.program = QStringLiteral("C:\\Velmora POS's\\App\\velmora_pos.exe");
    v.installDir = QStringLiteral("C:\\Velmora POS's & 100%");
    v.installer = QStringLiteral(
            "C:\\Users\\O'Brien Ali\\AppData\\Local\\Temp\\velmora-install-a1\\velmora-update.exe");
    v.needsAdmin = needsAdmin;
    return v;
}

} // namespace

TEST(UpdateBatchScript, WritesTheTwentyNineLinesWithCrLf)
{
    UpdateBatchScript::Values v;
    v.log = QStringLiteral("D:\\Docs\\velmora-install.log");
    v.program = QStringLiteral("D:\\POS\\App\\velmora_pos.exe");
    v.installDir = QStringLiteral("D:\\POS");
    v.installer = QStringLiteral("D:\\Temp\\velmora-update.exe");
    const QString text = UpdateBatchScript::build(v);

    ASSERT_TRUE(text.endsWith(QLatin1String("\r\n")));
    // Finds a line feed with no carriage return before it, so one bare LF anywhere among the lines
    // fails the test.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 29); // the 29th line is empty: the text ends with CR LF
    EXPECT_EQ(lines[0], QStringLiteral("@echo off"));
    // This first write uses > and starts the helper log afresh; the lines after it append with >>,
    // or they would wipe what was logged before.
    EXPECT_EQ(lines[2],
              QStringLiteral("echo [Velmora Auto-Update] %date% %time% > "
                             "\"D:\\Docs\\velmora-install.log.helper\""));
    EXPECT_EQ(lines[3],
              QStringLiteral("echo installDir=D:\\POS needsAdmin=false >> "
                             "\"D:\\Docs\\velmora-install.log.helper\""));
    EXPECT_EQ(lines[9], QStringLiteral("taskkill /F /IM velmora_pos.exe >nul 2>&1"));
    EXPECT_EQ(lines[14],
              QStringLiteral(
                      "start \"\" /wait \"\" \"D:\\Temp\\velmora-update.exe\" /VERYSILENT "
                      "/SUPPRESSMSGBOXES "
                      "/SP- /NORESTART /DIR=\"D:\\POS\" /LOG=\"D:\\Docs\\velmora-install.log\""));
    // Has to follow the installer line directly, because a command in between could replace the
    // exit code in ERRORLEVEL.
    EXPECT_EQ(lines[15],
              QStringLiteral("echo Install exit code: %ERRORLEVEL% >> "
                             "\"D:\\Docs\\velmora-install.log.helper\""));
    // The empty quotes are the window title. Without them start would take the quoted program path
    // as the title and not launch it.
    EXPECT_EQ(lines[22], QStringLiteral("start \"\" \"D:\\POS\\App\\velmora_pos.exe\""));
    // The script deletes itself. The goto without a label ends the batch context first, so cmd
    // does not go back to read a further line from a file that is gone; its error message is sent
    // to nul.
    EXPECT_EQ(lines[27], QStringLiteral("(goto) 2>nul & del /Q \"%~f0\""));
    EXPECT_EQ(lines[28], QString());
}

TEST(UpdateBatchScript, PathsWithSpacesApostrophesAndCmdCharactersStayInert)
{
    const QString direct = UpdateBatchScript::build(windowsValues(false));
    const QStringList lines = direct.split(QStringLiteral("\r\n"));
    // Unquoted in the echo line: & and % must not act.
    EXPECT_EQ(lines[3],
              QStringLiteral("echo installDir=C:\\Velmora POS's ^& 100%% needsAdmin=false >> "
                             "\"C:\\Users\\O'Brien Ali\\Documents\\velmora-install.log.helper\""));
    // Inside quotes cmd leaves & alone, so it needs no caret here, but % is still expanded there
    // and stays doubled.
    EXPECT_EQ(lines[14],
              QStringLiteral("start \"\" /wait \"\" \"C:\\Users\\O'Brien "
                             "Ali\\AppData\\Local\\Temp\\velmora-install-a1\\velmora-update.exe\" "
                             "/VERYSILENT /SUPPRESSMSGBOXES /SP- /NORESTART /DIR=\"C:\\Velmora "
                             "POS's & 100%%\" "
                             "/LOG=\"C:\\Users\\O'Brien Ali\\Documents\\velmora-install.log\""));
    EXPECT_EQ(lines[22], QStringLiteral("start \"\" \"C:\\Velmora POS's\\App\\velmora_pos.exe\""));

    // Elevated: the paths are PowerShell literals (apostrophes doubled) and the
    // /DIR and /LOG values keep their own quotes without breaking cmd's quoting.
    const QString elevated =
            UpdateBatchScript::build(windowsValues(true)).split(QStringLiteral("\r\n"))[14];
    // [char]34 makes the double quote only when PowerShell runs, so none stands in the cmd line
    // itself. The values need those quotes because Start-Process joins its arguments with spaces,
    // and a folder name with a space would fall apart. The doubled % is for cmd, the doubled
    // apostrophe for PowerShell.
    EXPECT_EQ(elevated,
              QStringLiteral("powershell -NoProfile -ExecutionPolicy Bypass -Command "
                             "\"Start-Process -FilePath "
                             "'C:\\Users\\O''Brien "
                             "Ali\\AppData\\Local\\Temp\\velmora-install-a1\\velmora-update.exe' "
                             "-ArgumentList '/VERYSILENT','/SUPPRESSMSGBOXES','/SP-','/NORESTART',"
                             "('/DIR='+[char]34+'C:\\Velmora POS''s & 100%%'+[char]34),"
                             "('/LOG='+[char]34+'C:\\Users\\O''Brien "
                             "Ali\\Documents\\velmora-install.log'+[char]34) "
                             "-Verb RunAs -Wait\""));
    EXPECT_EQ(elevated.count(u'"'), 2); // one quoted region from cmd's view
}

TEST(UpdateBatchScript, InstallFolderAndElevation)
{
    // Two levels are dropped, the program file and the folder it lies in, whether that folder is
    // called App or bin.
    EXPECT_EQ(UpdateBatchScript::installDirOf(
                      QStringLiteral("C:\\Program Files\\Example\\App\\velmora_pos.exe")),
              QStringLiteral("C:\\Program Files\\Example"));
    EXPECT_EQ(UpdateBatchScript::installDirOf(QStringLiteral("D:\\POS\\App\\velmora_pos.exe")),
              QStringLiteral("D:\\POS"));
    EXPECT_EQ(UpdateBatchScript::installDirOf(QStringLiteral("/opt/velmora/bin/velmora_pos")),
              QStringLiteral("/opt/velmora"));

    // The comparison ignores case, and a Program Files folder counts even when it is not at the
    // root of the drive. The E:\Apps row holds no such name, so only the folder passed as pf can
    // make it need elevation.
    const struct
    {
        const char *dir;
        const char *pf;
        const char *pf86;
        bool admin;
    } cases[] = {
            {"C:\\Program Files\\Example", "", "", true},
            {"c:\\program files (x86)\\Example", "", "", true},
            {"E:\\Apps\\Example", "E:\\Apps", "", true},
            {"D:\\Tools\\Program Files\\X", "", "", true},
            {"D:\\POS", "", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UpdateBatchScript::needsAdmin(QString::fromUtf8(c.dir), QString::fromUtf8(c.pf),
                                                QString::fromUtf8(c.pf86)),
                  c.admin)
                << c.dir;
}

// The helper mode on this system, with shell scripts standing in for the
// installer and the terminal.
class UpdateHelperRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // The space and the apostrophe would break any step that put this path into a shell
        // command without quoting.
        runDir = root.filePath(QStringLiteral("it's a run"));
        QDir().mkpath(runDir);
        argsFile = root.filePath(QStringLiteral("installer-args.txt"));
        relaunchedFile = root.filePath(QStringLiteral("relaunched"));
        qputenv("VELMORA_TEST_ARGS", argsFile.toUtf8());
        qputenv("VELMORA_TEST_RELAUNCHED", relaunchedFile.toUtf8());

        program = root.filePath(QStringLiteral("velmora pos"));
        // Stands in for the terminal program: the file it creates is the proof that it was started
        // again.
        writeScript(program, "#!/bin/sh\ntouch \"$VELMORA_TEST_RELAUNCHED\"\n");

        QProcess finished; // a process id that has already ended
        finished.start(QStringLiteral("/bin/true"));
        ASSERT_TRUE(finished.waitForStarted());
        // Read between the start and the wait, because QProcess gives 0 as the id once it has
        // noticed the end of the process.
        endedPid = finished.processId();
        finished.waitForFinished();

        plan.waitPid = endedPid;
        plan.installer = runDir + QStringLiteral("/velmora-update.exe");
        plan.installDir = root.filePath(QStringLiteral("install dir's"));
        plan.log = root.filePath(QStringLiteral("velmora-install.log"));
        plan.program = program;
    }

    // ASSERT_TRUE returns from the function it stands in, so this has to return void, and a failed
    // open ends only this helper, not the test that called it.
    static void writeScript(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // Closed before anything starts it, since Linux refuses to execute a file that is still
        // open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A missing file reads as empty text, so a log that was never written fails the content
    // checks.
    QString readText(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static constexpr UpdateHandOver::Timing kFast{100ms, 100ms, 10ms};
    // Writes each argument on its own line, so an argument split at a space would show up as two
    // lines. The exit code 3 is one the test can recognise in the helper log.
    const QByteArray installer =
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$VELMORA_TEST_ARGS\"\nexit 3\n";

    TestSigningKey key;
    QTemporaryDir root;
    QString runDir, argsFile, relaunchedFile, program;
    qint64 endedPid = 0;
    UpdateHandOver::Plan plan;
};

TEST_F(UpdateHelperRun, RunsTheVerifiedInstallerWithArgumentsAndRelaunches)
{
    writeScript(plan.installer, installer);
    writeScript(plan.installer + QStringLiteral(".sig"), key.sign(installer));

    // The installer ends with 3 and the run still returns 0: its exit code is logged but does not
    // make the hand-over a failure.
    EXPECT_EQ(UpdateHandOver::run(plan, kFast), 0);

    EXPECT_EQ(readText(argsFile).split(u'\n', Qt::SkipEmptyParts),
              UpdateHandOver::installerArguments(plan));
    EXPECT_EQ(UpdateHandOver::installerArguments(plan),
              (QStringList{QStringLiteral("--silent"), QStringLiteral("--dir"), plan.installDir,
                           QStringLiteral("--log"), plan.log}));
    const QString helperLog = readText(plan.log + QStringLiteral(".helper"));
    EXPECT_TRUE(helperLog.startsWith(QStringLiteral("[Velmora Auto-Update] ")));
    EXPECT_TRUE(helperLog.contains(QStringLiteral("Install exit code: 3")));
    EXPECT_TRUE(helperLog.contains(QStringLiteral("Launching POS...")));
    // The relaunched program is a process of its own and may create its file only after the run
    // has returned, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(relaunchedFile); }, 5000));
    EXPECT_FALSE(QDir(runDir).exists()); // the run's private folder is cleaned up
}

TEST_F(UpdateHelperRun, SwappedInstallerIsNotStartedButTheTerminalComesBack)
{
    // Still a working script, since only a comment line was added. Had it been started it would
    // have written the arguments file, so the absence of that file shows that it was not.
    const QByteArray swapped = installer + "# changed after the check\n";
    writeScript(plan.installer, swapped);
    writeScript(plan.installer + QStringLiteral(".sig"), key.sign(installer));

    EXPECT_NE(UpdateHandOver::run(plan, kFast), 0);

    EXPECT_FALSE(QFile::exists(argsFile));
    EXPECT_TRUE(
            readText(plan.log + QStringLiteral(".helper")).contains(QStringLiteral("signature")));
    // A refused installer gives a non-zero result, yet the program is launched again, so the
    // terminal is not left without it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(relaunchedFile); }, 5000));
}

TEST(UpdateHandOverArguments, HelperCommandLineRoundTrips)
{
    UpdateHandOver::Plan plan{42, QStringLiteral("/tmp/a b/it's.exe"), QStringLiteral("/opt/v"),
                              QStringLiteral("/home/u/Documents/velmora-install.log"),
                              QStringLiteral("/opt/v/bin/velmora_pos")};
    const QStringList args = UpdateHandOver::helperArguments(plan);
    // The program name comes first, as in the argv that main receives; the helper arguments follow
    // it.
    QList<QByteArray> bytes{"velmora_pos"};
    for (const QString &arg : args)
        bytes.append(arg.toUtf8());
    // Holds pointers into the byte arrays above, so it is filled only after the last append, and
    // those arrays must stay unchanged while it is in use.
    QList<char *> argv;
    for (QByteArray &b : bytes)
        argv.append(b.data());
    EXPECT_TRUE(UpdateHandOver::isHelperInvocation(int(argv.size()), argv.data()));
    EXPECT_TRUE(args.contains(plan.installer)); // one argument, never spliced into a command line
    // An array and not a literal, because argv points to writable characters. A start with nothing
    // but the program name must not be taken for the helper.
    char name[] = "velmora_pos";
    char *plain[] = {name};
    EXPECT_FALSE(UpdateHandOver::isHelperInvocation(1, plain));
}
