// The terminal's start on a device that is already signed in (a fresh home
// whose device backup names the restaurant, so the start ends at the PIN pad)
// until the PIN pad's first frame is painted, beside a bare Qt widget program
// (pos_bare_window_benchmark, which loads nothing of ours) timed to its own
// first paint.
// Both start the same way: offscreen, in a fresh home, inside a private
// D-Bus session with its own keyring, as the smoke tests start the terminal.
// The time runs from the start of the session to the stamp the painted
// screen writes (core/startup/FirstFrameStamp.h).
#include "../BenchPair.h"

#include "PrivateKeyringSession.h"

#include "platform/startup/FirstFrameStamp.h"
#include "platform/storage/SecureStoreKeys.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/types.h>

using namespace velmora::platform;

namespace {

constexpr int kRounds = 7;
constexpr int kPatienceMs = 60000;

// --- one timed start -----------------------------------------------------------

// A home whose device was set up for the demo restaurant: the device backup,
// which the terminal copies into its empty keyring before deciding where the
// sign-in starts (the PIN pad).
bool prepareSignedInHome(const QString &home)
{
    if (!QDir().mkpath(home + QStringLiteral("/Documents")))
        return false;
    QFile backup(home + QStringLiteral("/Documents/velmora_device_config.json"));
    if (!backup.open(QIODevice::WriteOnly))
        return false;
    const QJsonObject device{{SecureStoreKeys::kBrandSlug, QStringLiteral("velmora-demo")},
                             {SecureStoreKeys::kDeviceSetupComplete, QStringLiteral("1")}};
    return backup.write(QJsonDocument(device).toJson()) > 0;
}

qint64 readPid(const QString &pidFile)
{
    QFile pid(pidFile);
    return pid.open(QIODevice::ReadOnly) ? pid.readAll().trimmed().toLongLong() : 0;
}

[[noreturn]] void giveUp(const char *what, QProcess &session)
{
    std::fprintf(stderr, "start benchmark: %s\n%s\n", what, session.readAll().constData());
    std::exit(1);
}

// Milliseconds from the session's start to the first frame of `command`.
double timeToFirstFrame(const QStringList &command)
{
    QTemporaryDir home;
    QTemporaryDir temp;
    if (!home.isValid() || !temp.isValid() || !prepareSignedInHome(home.path())) {
        std::fprintf(stderr, "start benchmark: no home folder\n");
        std::exit(1);
    }
    const QString stampFile = temp.filePath(QStringLiteral("first-frame"));
    const QString pidFile = temp.filePath(QStringLiteral("program-pid"));
    // Nothing listens there: the start must not wait for a server.
    const QString server = QStringLiteral("http://127.0.0.1:9/api/v1");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    env.insert(QStringLiteral("VELMORA_SERVER_URL"), server);
    env.insert(QStringLiteral("VELMORA_UPDATE_MANIFEST_URL"),
               server + QStringLiteral("/updates/velmora-pos-version.json"));
    env.insert(QLatin1String(FirstFrameStamp::kVariable), stampFile);
    env.insert(QLatin1String(kPrivateKeyringPidFileVariable), pidFile);

    QProcess session;
    session.setProcessChannelMode(QProcess::MergedChannels);
    const qint64 started = QDeadlineTimer::current().deadlineNSecs();
    if (!startInPrivateKeyring(session, command, env))
        giveUp("the private keyring session did not start", session);

    std::optional<qint64> painted;
    QDeadlineTimer patience(kPatienceMs);
    while (!(painted = FirstFrameStamp::read(stampFile)) && !patience.hasExpired()
           && session.state() == QProcess::Running)
        session.waitForFinished(5);

    if (const qint64 pid = readPid(pidFile); pid > 0)
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    if (!session.waitForFinished(20000)) {
        if (const qint64 pid = readPid(pidFile); pid > 0)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        session.kill();
        session.waitForFinished(5000);
    }
    if (!painted)
        giveUp(qPrintable(command.first() + QStringLiteral(" painted no first frame")), session);
    return double(*painted - started) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString missing = missingPrivateKeyringTool();
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "start benchmark: %s is not installed\n", qPrintable(missing));
        return 1;
    }
    const QStringList terminal{QCoreApplication::applicationDirPath()
                               + QStringLiteral("/velmora_pos")};
    const QStringList bare{QCoreApplication::applicationDirPath()
                           + QStringLiteral("/pos_bare_window_benchmark")};

    // One start of each first, untimed, so both find the libraries in the page cache.
    timeToFirstFrame(terminal);
    timeToFirstFrame(bare);
    const BenchPair::Samples samples = BenchPair::alternate(
            kRounds, [&] { return timeToFirstFrame(terminal); },
            [&] { return timeToFirstFrame(bare); });
    BenchPair::reportMedians(QStringLiteral("start -> PIN pad (first frame)"), QStringLiteral("ms"),
                             samples,
                             QStringLiteral("p90 %1 ms, %2 starts each")
                                     .arg(BenchPair::percentile(samples.project, 0.9), 0, 'f', 0)
                                     .arg(kRounds));
    return 0;
}
