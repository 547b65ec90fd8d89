#include "PrivateKeyringSession.h"
#include "TestPeer.h"

#include <QStandardPaths>

namespace {
// A non-empty password is needed for the login collection to be created.
QString sessionScript()
{
    return QStringLiteral("printf 'velmora-test' | gnome-keyring-daemon --unlock "
                          "--components=secrets --daemonize >/dev/null || exit 90\n"
                          "if [ -n \"$%1\" ]; then echo $$ > \"$%1\"; fi\n"
                          "exec \"$@\"\n")
            .arg(QLatin1String(kPrivateKeyringPidFileVariable));
}
} // namespace

QString missingPrivateKeyringTool()
{
    for (const char *tool : {"dbus-run-session", "gnome-keyring-daemon"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QLatin1String(tool);
    }
    return {};
}

bool startInPrivateKeyring(QProcess &session, const QStringList &command,
                           QProcessEnvironment environment)
{
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    session.setProcessEnvironment(environment);
    stopWithTestProcess(session);
    // The command follows the script as its arguments, never inside it.
    session.start(QStringLiteral("dbus-run-session"),
                  QStringList{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                              sessionScript(), QStringLiteral("sh")}
                          + command);
    return session.waitForStarted(10000);
}
