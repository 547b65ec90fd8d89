#include "PrivateKeyringSession.h"
#include "TestPeer.h"

#include <QStandardPaths>

namespace {
// The session (dbus-run-session, its bus, the shell and the command) is a
// process group of its own. Its guard reads the session's standard input, a
// pipe from the test process, which closes when that process ends, however it
// ends; the guard then kills the group and the keyring daemon, which left the
// group and does not always end with the bus. The command reads nothing.
// A non-empty password is needed for the login collection to be created.
// The daemon can return before it owns the Secret Service's name on the bus;
// a command asking before then has the bus start a second daemon of its own,
// whose collection is locked (seen on a loaded machine), so the command starts
// only once the name has an owner, the unlocked daemon.
QString sessionScript()
{
    return QStringLiteral("printf 'velmora-test' | gnome-keyring-daemon --unlock "
                          "--components=secrets --daemonize >/dev/null || exit 90\n"
                          "tries=0\n"
                          "while :; do\n"
                          "  keyring=$(dbus-send --session --print-reply=literal "
                          "--dest=org.freedesktop.DBus / "
                          "org.freedesktop.DBus.GetConnectionUnixProcessID "
                          "string:org.freedesktop.secrets 2>/dev/null | awk '{print $2}')\n"
                          "  [ -n \"$keyring\" ] && break\n"
                          "  tries=$((tries + 1))\n"
                          "  [ $tries -lt 300 ] || exit 90\n"
                          "  sleep 0.1\n"
                          "done\n"
                          "exec 3<&0\n"
                          "(cat <&3; kill -KILL $keyring 0) >/dev/null 2>&1 &\n"
                          "exec 3<&-\n"
                          "if [ -n \"$%1\" ]; then echo $$ > \"$%1\"; fi\n"
                          "exec \"$@\" </dev/null\n")
            .arg(QLatin1String(kPrivateKeyringPidFileVariable));
}
} // namespace

QString missingPrivateKeyringTool()
{
    for (const char *tool : {"dbus-run-session", "dbus-send", "gnome-keyring-daemon"}) {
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
    stopWithTestProcess(session, SIGTERM, PeerGroup::own);
    // The command follows the script as its arguments, never inside it.
    session.start(QStringLiteral("dbus-run-session"),
                  QStringList{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                              sessionScript(), QStringLiteral("sh")}
                          + command);
    return session.waitForStarted(10000);
}
