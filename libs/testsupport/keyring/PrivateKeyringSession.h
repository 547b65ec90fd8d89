#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A private D-Bus session bus with its own unlocked gnome-keyring (the Secret
// Service), for tests that use the real secure store without touching the
// user's keyring. The bus ends when the command ends or `session` is killed;
// whatever of the session is left (the keyring daemon) is stopped when
// `session` is destroyed or the test process ends, also without its
// destructors (killed, crashed). The command's standard input is empty.

// When the environment given to startInPrivateKeyring names a file in this
// variable, the command's process id is written there before it starts.
inline constexpr char kPrivateKeyringPidFileVariable[] = "VELMORA_PRIVATE_KEYRING_PID_FILE";

// The first tool such a session needs that is not installed, or empty.
QString missingPrivateKeyringTool();

// Starts `command` (a program and its arguments) in `session` inside a new
// session bus with an unlocked keyring (secrets only), with `environment`
// minus the caller's session bus address. The command replaces the shell that
// starts the keyring, so its process id (see kPrivateKeyringPidFileVariable)
// is the program's: a signal sent there reaches the program, not the bus.
// The session exits with code 90 when the keyring did not start, or did not
// take the Secret Service's name on the bus within 30 s. Gives whether
// the session started.
bool startInPrivateKeyring(QProcess &session, const QStringList &command,
                           QProcessEnvironment environment);
