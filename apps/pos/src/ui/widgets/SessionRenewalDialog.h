#pragma once

#include <QPointer>
#include <QWidget>

namespace velmora::uikit {
class AppDialog;
}
namespace velmora::uikit {
class DataLabel;
}

class QLineEdit;
class QPushButton;

namespace velmora::pos {

class AuthService;
class SyncStatusSource;

// Asks for a PIN when the server refused the terminal's session: the content
// of an in-window dialog (`AppDialog`) over whatever screen is open, so a sale
// in progress stays where it is. A PIN the server takes renews the session,
// closes the dialog and starts a sync, so what waited goes out at once; one it
// refuses leaves the terminal signed in as it was and says why. When a PIN
// cannot renew the session (the terminal holds no restaurant), the owner's
// sign-in is the way on: it signs the staff member out to the owner's e-mail.
class SessionRenewalDialog : public QWidget
{
    Q_OBJECT
public:
    SessionRenewalDialog(velmora::uikit::AppDialog &dialog, AuthService &auth,
                         SyncStatusSource *sync);

    // Opens it over the window of `context`.
    static velmora::uikit::AppDialog *open(AuthService &auth, SyncStatusSource *sync,
                                           QWidget *context);

private:
    void submit();
    void toOwnerSignIn();

    QPointer<velmora::uikit::AppDialog> m_dialog;
    AuthService &m_auth;
    QPointer<SyncStatusSource> m_sync;
    QLineEdit *m_pin = nullptr;
    velmora::uikit::DataLabel *m_error = nullptr;
    QPushButton *m_submit = nullptr;
    QPushButton *m_owner = nullptr;
};

} // namespace velmora::pos
