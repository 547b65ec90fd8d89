#include "FakeBackend.h"
#include "PrivateKeyringSession.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

// What a terminal may ask before anyone signed in: the brand check and the
// sign-ins themselves, the update manifest and the server's health.
bool isPublicPath(const QString &path)
{
    for (const char *prefix :
         {"/api/v1/public/", "/api/v1/auth/login", "/api/v1/updates/", "/api/v1/health/"}) {
        if (path.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

} // namespace

// A device that was never set up (an empty home) starts against the server
// and waits at the brand screen; every start-up step and the first run of
// each timer started with it come within its first seconds. Nothing it sends
// then may need a session, and nothing carries a token.
TEST(FirstStart, AskingTheServerNothingThatNeedsASignIn)
{
    const QString missing = missingPrivateKeyringTool();
    ASSERT_TRUE(missing.isEmpty()) << qPrintable(missing) << " is not installed";

    FakeBackend backend;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/Documents")));
    const QString pidFile = home.path() + QStringLiteral("/.program-pid");
    const QString server = backend.baseUrl().toString() + QStringLiteral("/api/v1");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("VELMORA_SERVER_URL"), server);
    env.insert(QStringLiteral("VELMORA_UPDATE_MANIFEST_URL"),
               server + QStringLiteral("/updates/velmora-pos-version.json"));
    env.insert(QLatin1String(kPrivateKeyringPidFileVariable), pidFile);

    QProcess session;
    session.setProcessChannelMode(QProcess::MergedChannels);
    ASSERT_TRUE(startInPrivateKeyring(session, {testProgramBinary()}, env))
            << qPrintable(session.errorString());
    // The fake answers while the program runs.
    QTest::qWait(6000);
    ASSERT_EQ(session.state(), QProcess::Running) << session.readAll().toStdString();

    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly)) << "the session wrote no pid";
    const qint64 programPid = pid.readAll().trimmed().toLongLong();
    ASSERT_GT(programPid, 0);
    ::kill(static_cast<pid_t>(programPid), SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == QProcess::NotRunning; }, 20000));
    const std::string output = session.readAll().toStdString();

    QStringList refused;
    for (const RecordedRequest &request : backend.requests()) {
        if (!isPublicPath(request.path) || !request.header("authorization").isEmpty())
            refused << QString::fromLatin1(request.method) + u' ' + request.path;
    }
    EXPECT_TRUE(refused.isEmpty())
            << "asked before a sign-in: " << refused.join(QStringLiteral(", ")).toStdString()
            << "\n"
            << output;
}
