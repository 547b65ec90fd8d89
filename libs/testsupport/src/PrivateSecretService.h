#pragma once

#include <QProcessEnvironment>
#include <QString>

// Tests of the real secure store run inside a private D-Bus session with their
// own unlocked gnome-keyring, so they never touch the user's keyring and can
// run beside other tests. The outer test calls runInPrivateSecretService, which
// starts this same test program again inside such a session, running only the
// cases matched by `gtestFilter`; those inner cases call
// insidePrivateSecretService() and skip themselves when it is false. The
// keyring daemon leaves when the session bus ends.
void runInPrivateSecretService(const QString &gtestFilter,
                               const QProcessEnvironment &extraEnv = {});
bool insidePrivateSecretService();
