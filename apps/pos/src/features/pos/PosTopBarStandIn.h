#pragma once

#include "core/auth/AuthState.h"

#include <QWidget>

#include <functional>

class AuthService;
class QPushButton;

// The row above the cart and the catalog until the top bar is built: the way
// to the launcher for managers and signing out, which ends on the PIN pad for
// the next staff member.
class PosTopBarStandIn : public QWidget
{
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString &location)>;

    PosTopBarStandIn(AuthService &auth, Navigate go, QWidget *parent = nullptr);

    QPushButton *launcherButton() const { return m_launcher; }
    QPushButton *signOutButton() const { return m_signOut; }

    void setStaff(const AuthState &staff);
    void signOut();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();

    AuthService &m_auth;
    Navigate m_go;
    QPushButton *m_launcher = nullptr;
    QPushButton *m_signOut = nullptr;
};
