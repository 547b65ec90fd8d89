#pragma once

#include "core/auth/AuthState.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::kds {

class AuthService;

// The display's four screens.
namespace routes {
inline const QString kLogin = QStringLiteral("/login");
inline const QString kBoard = QStringLiteral("/kds");
inline const QString kStopList = QStringLiteral("/stoplist");
inline const QString kSettings = QStringLiteral("/settings");
} // namespace routes

// Where the display is: a stack of locations, the board at the bottom with the
// settings or the stop list pushed over it. Every navigation and every change
// of the sign-in runs the redirect on the top location, so the sign-in screen
// shows exactly while the stage is not ready and the board after.
class KdsRouter : public QObject
{
    Q_OBJECT
public:
    // The platform's start location; "/" (the usual one) is "/login".
    KdsRouter(AuthService &auth, const QString &startLocation = QStringLiteral("/"),
              QObject *parent = nullptr);

    // The location shown (the top of the stack).
    QString location() const { return m_stack.constLast(); }
    const QStringList &stack() const { return m_stack; }
    bool canPop() const { return m_stack.size() > 1; }

    // To `location`, in place of the whole stack.
    void go(const QString &location);
    // `location` over the one shown.
    void push(const QString &location);
    // Back to the location below; nothing at the bottom.
    void pop();

    // Where a navigation to `location` lands at `stage`: ready sends "/login"
    // to the board and keeps the rest; any other stage sends everything but
    // "/login" to "/login". None: it stays.
    static std::optional<QString> redirect(AuthStage stage, const QString &location);

signals:
    // The stack changed (the location shown, or what lies below it).
    void changed();

private:
    void setStack(QStringList stack);
    void onAuthChanged();

    AuthService &m_auth;
    QStringList m_stack;
};

} // namespace velmora::kds
