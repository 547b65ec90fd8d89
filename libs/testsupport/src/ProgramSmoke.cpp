#include "ProgramSmoke.h"

#include "ChildTempFolder.h"
#include "PrivateKeyringSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

namespace {

QStringList crashLogs(const QString &home)
{
    return QDir(home + QStringLiteral("/Documents/Velmora-Crashes")).entryList(QDir::Files);
}

void runOnce(const QString &binary, const QString &home, const ChildTempFolder &temp,
             const ProgramSmokeOptions &options, int run)
{
    const QString pidFile = home + QStringLiteral("/.smoke-pid");
    QFile::remove(pidFile);

    QProcessEnvironment env = temp.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QLatin1String(kPrivateKeyringPidFileVariable), pidFile);
    for (const QString &key : options.extraEnv.keys())
        env.insert(key, options.extraEnv.value(key));

    QProcess session;
    session.setProcessChannelMode(QProcess::MergedChannels);
    ASSERT_TRUE(startInPrivateKeyring(session, {binary}, env)) << qPrintable(session.errorString());

    // Wait in small steps so an early crash is reported at once.
    for (int waited = 0; waited < options.aliveMs; waited += 100) {
        if (session.waitForFinished(100))
            break;
    }
    ASSERT_EQ(session.state(), QProcess::Running)
            << "start " << run << " exited early with code " << session.exitCode() << ":\n"
            << session.readAll().toStdString();

    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly)) << "the session wrote no pid";
    const qint64 programPid = pid.readAll().trimmed().toLongLong();
    ASSERT_GT(programPid, 0);
    ::kill(static_cast<pid_t>(programPid), SIGTERM);

    const bool finished = session.waitForFinished(20000);
    if (!finished) {
        ::kill(static_cast<pid_t>(programPid), SIGKILL);
        session.kill();
        session.waitForFinished(5000);
    }
    const std::string output = session.readAll().toStdString();
    ASSERT_TRUE(finished) << "start " << run << " did not stop within 20 s of SIGTERM:\n" << output;
    EXPECT_EQ(session.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(session.exitCode(), 0) << "start " << run << ":\n" << output;
    EXPECT_EQ(crashLogs(home), QStringList()) << "start " << run << " wrote a crash log:\n"
                                              << output;
}

} // namespace

void expectStartsAndStopsCleanly(const QString &binary, const ProgramSmokeOptions &options)
{
    const QString missing = missingPrivateKeyringTool();
    ASSERT_TRUE(missing.isEmpty()) << qPrintable(missing) << " is not installed";

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QDir().mkpath(home.path() + QStringLiteral("/Documents"));
    // A program killed because it did not stop cleans up nothing itself.
    const ChildTempFolder temp;
    ASSERT_TRUE(temp.isValid());
    for (int run = 1; run <= options.runs; ++run) {
        runOnce(binary, home.path(), temp, options, run);
        if (::testing::Test::HasFailure())
            return;
    }
}
