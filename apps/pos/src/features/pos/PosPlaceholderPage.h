#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class AuthService;
class QPushButton;

// The page at "/pos" until the selling screen exists: the placeholder with a
// way on from there, to the launcher ("/dashboard") and signing out, which
// ends on the PIN pad ("/login") for the next staff member.
class PosPlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString &location)>;

    PosPlaceholderPage(AuthService &auth, Navigate navigate, const QString &location,
                       QWidget *parent = nullptr);

    QPushButton *launcherButton() const { return m_launcher; }
    QPushButton *signOutButton() const { return m_signOut; }

    void signOut();

private:
    void retranslate();

    AuthService &m_auth;
    Navigate m_navigate;
    QPushButton *m_launcher = nullptr;
    QPushButton *m_signOut = nullptr;
};

// Puts the page on the "pos" route.
void registerPosPlaceholderPage();
