#include "ProgramSmoke.h"

#include "ChildTempFolder.h"
#include "PrivateKeyringSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

namespace {

// How long a start may take at most before the test gives up on it (only a
// program that never gets going takes that long; a loaded machine may start
// several programs at once slowly).
constexpr int kStartPatienceMs = 60000;

QStringList crashLogs(const QString &home)
{
    return QDir(home + QStringLiteral("/Documents/Velmora-Crashes")).entryList(QDir::Files);
}

// True once `pid` runs `binary` and catches SIGTERM: from then on a SIGTERM
// ends it through its event loop, however far its start-up has come. Before,
// the signal would kill it (the session script, or the program before it
// installed its handler), which says nothing about the program.
bool listensForSigterm(qint64 pid, const QString &binary)
{
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    if (QFileInfo(proc + QStringLiteral("/exe")).canonicalFilePath()
        != QFileInfo(binary).canonicalFilePath())
        return false;
    QFile status(proc + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:"))
            continue;
        bool ok = false;
        const quint64 caught = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (caught & (quint64(1) << (SIGTERM - 1))) != 0;
    }
    return false;
}

qint64 readPid(const QString &pidFile)
{
    QFile pid(pidFile);
    if (!pid.open(QIODevice::ReadOnly))
        return 0;
    return pid.readAll().trimmed().toLongLong();
}

QProcessEnvironment smokeEnvironment(const QString &home, const ChildTempFolder &temp,
                                     const ProgramSmokeOptions &options)
{
    QProcessEnvironment env = temp.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    for (const QString &key : options.extraEnv.keys())
        env.insert(key, options.extraEnv.value(key));
    return env;
}

void prepareHome(const QString &home, const ChildTempFolder &temp,
                 const ProgramSmokeOptions &options)
{
    QProcess session;
    session.setProcessChannelMode(QProcess::MergedChannels);
    ASSERT_TRUE(
            startInPrivateKeyring(session, options.prepare, smokeEnvironment(home, temp, options)))
            << qPrintable(session.errorString());
    const bool finished = session.waitForFinished(kStartPatienceMs);
    if (!finished) {
        session.kill();
        session.waitForFinished(5000);
    }
    const std::string output = session.readAll().toStdString();
    ASSERT_TRUE(finished) << "the preparation did not end:\n" << output;
    ASSERT_EQ(session.exitCode(), 0) << "the preparation failed:\n" << output;
}

void runOnce(const QString &binary, const QString &home, const ChildTempFolder &temp,
             const ProgramSmokeOptions &options, int run)
{
    const QString pidFile = home + QStringLiteral("/.smoke-pid");
    QFile::remove(pidFile);

    QProcessEnvironment env = smokeEnvironment(home, temp, options);
    env.insert(QLatin1String(kPrivateKeyringPidFileVariable), pidFile);

    QProcess session;
    session.setProcessChannelMode(QProcess::MergedChannels);
    ASSERT_TRUE(startInPrivateKeyring(session, {binary}, env)) << qPrintable(session.errorString());

    // Until the program runs and listens for SIGTERM (the private keyring and
    // the program's own loading come first, slowly when many start at once),
    // then for `aliveMs` more. In small steps, so an early exit shows at once.
    QElapsedTimer starting;
    starting.start();
    qint64 programPid = 0;
    while (session.state() == QProcess::Running && starting.elapsed() < kStartPatienceMs) {
        programPid = readPid(pidFile);
        if (programPid > 0 && listensForSigterm(programPid, binary))
            break;
        programPid = 0;
        session.waitForFinished(50);
    }
    QByteArray output;
    if (!options.awaitLine.isEmpty()) {
        while (programPid > 0 && session.state() == QProcess::Running
               && !output.contains(options.awaitLine) && starting.elapsed() < kStartPatienceMs) {
            session.waitForReadyRead(100);
            output += session.readAll();
        }
    }
    for (int waited = 0; programPid > 0 && waited < options.aliveMs; waited += 100) {
        if (session.waitForFinished(100))
            break;
    }
    output += session.readAll();
    if (!options.awaitLine.isEmpty())
        EXPECT_TRUE(output.contains(options.awaitLine))
                << "start " << run << " never printed \"" << options.awaitLine.toStdString()
                << "\":\n"
                << output.toStdString();
    ASSERT_EQ(session.state(), QProcess::Running)
            << "start " << run << " exited early with code " << session.exitCode() << ":\n"
            << (output + session.readAll()).toStdString();
    if (programPid <= 0) {
        if (const qint64 started = readPid(pidFile); started > 0)
            ::kill(static_cast<pid_t>(started), SIGKILL);
        session.kill();
        session.waitForFinished(5000);
        FAIL() << "start " << run << " did not get going within " << kStartPatienceMs << " ms:\n"
               << session.readAll().toStdString();
    }
    ::kill(static_cast<pid_t>(programPid), SIGTERM);

    const bool finished = session.waitForFinished(20000);
    if (!finished) {
        ::kill(static_cast<pid_t>(programPid), SIGKILL);
        session.kill();
        session.waitForFinished(5000);
    }
    const std::string rest = (output + session.readAll()).toStdString();
    ASSERT_TRUE(finished) << "start " << run << " did not stop within 20 s of SIGTERM:\n" << rest;
    EXPECT_EQ(session.exitStatus(), QProcess::NormalExit) << rest;
    EXPECT_EQ(session.exitCode(), 0) << "start " << run << ":\n" << rest;
    EXPECT_EQ(crashLogs(home), QStringList()) << "start " << run << " wrote a crash log:\n" << rest;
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
    if (!options.prepare.isEmpty()) {
        prepareHome(home.path(), temp, options);
        if (::testing::Test::HasFailure())
            return;
    }
    for (int run = 1; run <= options.runs; ++run) {
        runOnce(binary, home.path(), temp, options, run);
        if (::testing::Test::HasFailure())
            return;
    }
}
