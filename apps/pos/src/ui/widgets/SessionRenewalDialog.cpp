/*
 * Builds the PIN sheet and runs its two ways forward: renewing the session with a PIN, or signing
 * out to the owner's sign-in. submit() disables its button while a request runs, and that button
 * state is also the guard against a second request. Success starts a sync and closes the dialog
 * with true; failure keeps the sheet open with the message shown. The dialog and the sync source
 * are held as QPointer and checked before use, while the auth service is a plain reference and
 * must outlive the sheet.
 */
#include "ui/widgets/SessionRenewalDialog.h"

#include "platform/async/Detached.h"
#include "core/auth/AuthService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/sync/SyncStatusSource.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/auth.h"
#include "uikit/AppDialog.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/WidgetStyle.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {
constexpr int kRenewalSheetWidth = 420;
} // namespace

SessionRenewalDialog::SessionRenewalDialog(AppDialog &dialog, AuthService &auth,
                                           SyncStatusSource *sync)
    : m_dialog(&dialog)
    , m_auth(auth)
    , m_sync(sync)
{
    setObjectName(QStringLiteral("sessionRenewalDialog"));
    setFixedWidth(kRenewalSheetWidth);
    DialogScaffold scaffold(*this, dialog);
    scaffold.setTitle(t(tr::authRenewTitle));
    auto *message = new DataLabel(t(tr::authRenewMessage), this);
    message->setObjectName(QStringLiteral("sessionRenewalMessage"));
    message->setWordWrap(true);
    setTextColor(message, AppTheme::textSecondary());
    scaffold.body()->addWidget(message);
    m_pin = new QLineEdit(this);
    m_pin->setObjectName(QStringLiteral("sessionRenewalPin"));
    m_pin->setPlaceholderText(t(tr::authRenewPin));
    m_pin->setEchoMode(QLineEdit::Password);
    // Accepts up to twelve digits and refuses a letter or a thirteenth digit as it is typed. The
    // empty text is valid too, so Return on an empty field still reaches submit(), which has to
    // check for it.
    m_pin->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\d{0,12}")), m_pin));
    scaffold.body()->addWidget(m_pin);
    m_error = new DataLabel(QString(), this);
    m_error->setObjectName(QStringLiteral("sessionRenewalError"));
    m_error->setWordWrap(true);
    setTextColor(m_error, AppTheme::color(Semantic::danger));
    m_error->hide();
    scaffold.body()->addWidget(m_error);

    m_owner = scaffold.addAction(ButtonRole::quiet, QStringLiteral("sessionRenewalOwner"),
                                 t(tr::authRenewOwner));
    scaffold.actions()->addStretch();
    // Closes with no value, where a renewal closes with true and the owner's way with false.
    scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("sessionRenewalLater"),
                              t(tr::authRenewLater), std::nullopt);
    m_submit = scaffold.addAction(ButtonRole::primary, QStringLiteral("sessionRenewalSubmit"),
                                  t(tr::authRenewSubmit));
    connect(m_submit, &QPushButton::clicked, this, &SessionRenewalDialog::submit);
    connect(m_pin, &QLineEdit::returnPressed, this, &SessionRenewalDialog::submit);
    connect(m_owner, &QPushButton::clicked, this, &SessionRenewalDialog::toOwnerSignIn);
    // Focus given to the sheet lands in the PIN field, so typing can start at once.
    setFocusProxy(m_pin);
}

AppDialog *SessionRenewalDialog::open(AuthService &auth, SyncStatusSource *sync, QWidget *context)
{
    // The content gets the dialog that holds it because it closes that dialog itself.
    return openAppDialog(
            [&auth, sync](AppDialog &dialog) -> QWidget * {
                return new SessionRenewalDialog(dialog, auth, sync);
            },
            context, {}, /*barrierDismissible=*/false);
}

void SessionRenewalDialog::submit()
{
    const QString pin = m_pin->text();
    // Return in the PIN field calls this directly, whatever the button's state, so a disabled
    // button has to be checked here.
    if (pin.isEmpty() || !m_submit->isEnabled())
        return;
    m_submit->setEnabled(false);
    m_error->hide();
    // With `this` as the context, the callback is dropped if the sheet is destroyed before the
    // answer comes.
    QCoro::connect(m_auth.renewSession(pin), this, [this](const Result<> &renewed) {
        m_submit->setEnabled(true);
        if (renewed) {
            if (m_sync)
                startDetached(m_sync->syncNow(), "sync after a renewed session");
            if (m_dialog)
                m_dialog->closeWith(true);
            return;
        }
        m_pin->clear();
        m_error->setText(renewed.failure().message);
        m_error->show();
        // No PIN can help here: the owner's sign-in is the way on.
        if (renewed.failure().kind == FailureKind::notSetUp) {
            setButtonRole(m_owner, ButtonRole::primary);
            // Takes back the enabling at the top of this callback, so it must come after it.
            m_submit->setEnabled(false);
        }
    });
}

void SessionRenewalDialog::toOwnerSignIn()
{
    if (m_dialog)
        m_dialog->closeWith(false);
    startDetached(m_auth.signOutToOwnerSignIn(), "sign-out to the owner's sign-in");
}

} // namespace velmora::pos
