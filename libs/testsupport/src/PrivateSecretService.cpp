#include "PrivateSecretService.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {
const char *const kChildVariable = "VELMORA_SECRET_SERVICE_SESSION";
}

bool insidePrivateSecretService()
{
    return qEnvironmentVariableIsSet(kChildVariable);
}

void runInPrivateSecretService(const QString &gtestFilter, const QProcessEnvironment &extraEnv)
{
    for (const char *tool : {"dbus-run-session", "gnome-keyring-daemon"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                << tool << " is not installed";

    // A non-empty password is needed for the login collection to be created.
    const QString script = QStringLiteral("printf 'velmora-e2e' | gnome-keyring-daemon --unlock "
                                          "--components=secrets --daemonize >/dev/null || exit 90\n"
                                          "exec \"$@\"\n");
    QProcess session;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &key : extraEnv.keys())
        environment.insert(key, extraEnv.value(key));
    environment.insert(QLatin1String(kChildVariable), QStringLiteral("1"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    session.setProcessEnvironment(environment);
    session.setProcessChannelMode(QProcess::MergedChannels);
    session.start(QStringLiteral("dbus-run-session"),
                  {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                   QStringLiteral("sh"), QCoreApplication::applicationFilePath(),
                   QStringLiteral("--gtest_filter=") + gtestFilter});
    ASSERT_TRUE(session.waitForStarted(10000)) << session.errorString().toStdString();
    if (!session.waitForFinished(90000)) {
        session.kill(); // ends the bus, and with it the keyring daemon
        session.waitForFinished(5000);
        FAIL() << "the private session did not finish:\n" << session.readAll().toStdString();
    }
    const QByteArray output = session.readAll();
    EXPECT_EQ(session.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(session.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ]") && !output.contains("[  SKIPPED ]")
                && !output.contains("[  FAILED  ]"))
            << output.toStdString();
}
