/*
 * Signs the owner in on a device whose restaurant is already known, or lets them go back and pick
 * another one. Return or the button leads to submit(), which tests the input locally, sets
 * m_submitting and starts the login; onSubmitted() clears the flag and either moves on to the
 * staff sign-in or shows the failure. While the flag is set, refresh() locks the buttons and shows
 * the spinner. refresh() also runs when the auth service reports a change, so the restaurant's
 * name follows its state.
 */
#include "features/auth/EmailSetupScreen.h"

#include "core/auth/AuthService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "uikit/TopToast.h"
#include "features/auth/AuthFields.h"
#include "features/auth/AuthParts.h"
#include "features/auth/AuthStyle.h"
#include "uikit/WidgetStyle.h"
#include "platform/i18n/keys/flow.h"
#include "uikit/DataLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// The name is optional and may also be present but empty; both cases give the product name, so the
// pill and the hero title do not go blank.
QString tenantNameOf(const AuthState &state)
{
    return state.cachedTenantName && !state.cachedTenantName->isEmpty() ? *state.cachedTenantName
                                                                        : AuthBrand::productName;
}

} // namespace

// Builds step 2 of 3, with the number of the step filled in before the total. Signals are
// connected and texts set only after all widgets exist, because retranslate() and refresh() use
// them without null checks.
EmailSetupScreen::EmailSetupScreen(AuthService &auth, BackgroundPictures &backgrounds,
                                   SettingsService &settings, Navigate navigate, QWidget *parent)
    : SetupScreenFrame(auth, backgrounds, settings, std::move(navigate),
                       t(tr::flowAuthSetupStep).arg(2).arg(3), t(tr::flowAuthSetupStepEmail),
                       parent)
{
    setObjectName(QStringLiteral("emailSetupScreen"));
    QWidget *side = this->side();
    QVBoxLayout *form = this->form();

    // The restaurant pill: pale green, green border, green dot and the name.
    const QColor green = AppTheme::color(Semantic::online);
    QColor paleGreen = green;
    // The fill is the border's green at 12 % opacity, so both follow the same theme colour.
    paleGreen.setAlphaF(0.12f);
    auto *pill = new RoundedPanel(paleGreen, green, AuthStyle::kTenantPillRadius, side);
    pill->setObjectName(QStringLiteral("tenantPill"));
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(12, 5, 14, 5);
    pillRow->setSpacing(8);
    // A radius of 4 on an 8 x 8 panel makes a full circle; change the two together.
    auto *dot = new RoundedPanel(green, QColor(), 4, pill);
    dot->setFixedSize(8, 8);
    pillRow->addWidget(dot);
    m_pillText = new DataLabel(pill);
    QFont pillFont = m_pillText->font();
    pillFont.setBold(true);
    m_pillText->setFont(pillFont);
    AuthStyle::styleStrongText(m_pillText);
    pillRow->addWidget(m_pillText);
    auto *pillLine = new QHBoxLayout;
    pillLine->addStretch();
    pillLine->addWidget(pill);
    pillLine->addStretch();
    form->addLayout(pillLine);

    m_title = new QLabel(side);
    m_title->setAlignment(Qt::AlignCenter);
    AuthStyle::styleTitle(m_title);
    form->addWidget(m_title);

    // Neither field reserves an error line: bad input and failed logins are shown as toasts.
    m_email = new AuthField(AuthGlyph::mail, AuthField::ErrorLine::none, side);
    m_email->setObjectName(QStringLiteral("emailField"));
    // Whitespace is refused whatever its kind, since QChar::isSpace() also covers tabs and
    // no-break spaces.
    m_email->edit()->setValidator(
            new CharFilterValidator([](QChar c) { return !c.isSpace(); }, 0, m_email->edit()));
    m_email->edit()->setPlaceholderText(QStringLiteral("admin@restoran.az"));
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    form->addWidget(m_email);

    m_password = new AuthField(AuthGlyph::lock, AuthField::ErrorLine::none, side);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->edit()->setPlaceholderText(QStringLiteral("••••••••"));
    m_password->edit()->setEchoMode(QLineEdit::Password);
    m_eye = new QToolButton;
    m_eye->setObjectName(QStringLiteral("eyeButton"));
    m_eye->setAutoRaise(true);
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setProperty("bare", true);
    m_eye->setMinimumSize(44, 44);
    connect(m_eye, &QToolButton::clicked, this, [this] { setPasswordHidden(!m_passwordHidden); });
    m_password->setTrailingWidget(m_eye);
    form->addWidget(m_password);

    // Return walks through the form: from the e-mail to the password, and from there to submit().
    connect(m_email->edit(), &QLineEdit::returnPressed, this,
            [this] { m_password->edit()->setFocus(); });
    connect(m_password->edit(), &QLineEdit::returnPressed, this, &EmailSetupScreen::submit);

    m_forgot = new QPushButton(side);
    m_forgot->setObjectName(QStringLiteral("forgotLink"));
    m_forgot->setFlat(true);
    m_forgot->setCursor(Qt::PointingHandCursor);
    connect(m_forgot, &QPushButton::clicked, this, [this] {
        TopToast::showSnack(this,
                            SnackBar{t(tr::flowEmailForgotComingSoon), AppTheme::textSecondary(),
                                     std::nullopt});
    });
    auto *forgotLine = new QHBoxLayout;
    forgotLine->addStretch();
    forgotLine->addWidget(m_forgot);
    form->addLayout(forgotLine);

    m_submit = makePrimaryButton(side);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    // A layout inside the button centres the spinner between two stretches. It shares that spot
    // with the button's text, which refresh() empties while the spinner shows.
    auto *submitInner = new QHBoxLayout(m_submit);
    submitInner->addStretch();
    m_submitSpinner = new SmallSpinner(20, m_submit);
    m_submitSpinner->setColor(AppTheme::onControl());
    m_submitSpinner->hide();
    submitInner->addWidget(m_submitSpinner);
    submitInner->addStretch();
    connect(m_submit, &QPushButton::clicked, this, &EmailSetupScreen::submit);
    form->addWidget(m_submit);

    m_otherBrand = new QPushButton(side);
    m_otherBrand->setObjectName(QStringLiteral("otherBrandLink"));
    AuthStyle::styleQuietLink(m_otherBrand);
    m_otherBrand->setCursor(Qt::PointingHandCursor);
    connect(m_otherBrand, &QPushButton::clicked, this, &EmailSetupScreen::chooseOtherBrand);
    auto *otherLine = new QHBoxLayout;
    otherLine->addStretch();
    otherLine->addWidget(m_otherBrand);
    otherLine->addStretch();
    form->addLayout(otherLine);

    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &EmailSetupScreen::retranslate);
    // The name on the pill and the hero comes from the auth state, so it is read again on each
    // change.
    connect(&m_auth, &AuthService::changed, this, &EmailSetupScreen::refresh);
    retranslate();
    refresh();
    focusWhenShown(this, m_email->edit());

    // The remembered address arrives asynchronously, after the screen is built. A missing or empty
    // one leaves the field as it is, and `this` as context drops the answer if the screen is gone.
    QCoro::connect(m_auth.cachedEmail(), this, [this](std::optional<QString> email) {
        if (email && !email->isEmpty())
            m_email->edit()->setText(*email);
    });
}

// The eye's icon and tooltip depend on the flag and are set in retranslate(), so that runs here
// although the language is the same.
void EmailSetupScreen::setPasswordHidden(bool hidden)
{
    m_passwordHidden = hidden;
    m_password->edit()->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    retranslate();
}

void EmailSetupScreen::submit()
{
    // Disabling the button does not stop Return in the password field, so this test is what
    // prevents a second login during the first.
    if (m_submitting)
        return;
    const QString email = m_email->edit()->text().trimmed();
    // Unlike the e-mail, the password is not trimmed, as spaces can be part of it.
    const QString password = m_password->edit()->text();
    if (!email.contains(QLatin1Char('@')) || email.size() <= 4) {
        showErrorToast(this, t(tr::flowEmailInvalid));
        return;
    }
    // Four characters are the shortest password that is sent.
    if (password.size() <= 3) {
        showErrorToast(this, t(tr::flowEmailPasswordRequired));
        return;
    }
    m_submitting = true;
    refresh();
    QCoro::connect(m_auth.loginWithEmail(email, password), this,
                   [this](const Result<> &signedIn) { onSubmitted(signedIn); });
}

void EmailSetupScreen::onSubmitted(const Result<> &signedIn)
{
    // The controls are released before the outcome is looked at, so after a failure the owner can
    // try again with the text still in the fields.
    m_submitting = false;
    refresh();
    if (signedIn) {
        navigate(QStringLiteral("/login"));
        return;
    }
    showErrorToast(this, signedIn.failure().message);
}

// Refused during a login, which would otherwise run while its brand is being forgotten. The screen
// is left only once forgetting has succeeded; on failure it stays and shows the message.
void EmailSetupScreen::chooseOtherBrand()
{
    if (m_submitting)
        return;
    QCoro::connect(m_auth.forgetBrand(), this, [this](const Result<> &forgotten) {
        if (!forgotten)
            showErrorToast(this, forgotten.failure().message);
        else
            navigate(QStringLiteral("/setup/brand"));
    });
}

void EmailSetupScreen::refresh()
{
    const QString name = tenantNameOf(m_auth.state());
    m_pillText->setText(name);
    hero()->setTitle(name);
    hero()->setActive(!m_submitting);
    m_submit->setEnabled(!m_submitting);
    // The text depends on m_submitting as well as on the language, so it is set here and not in
    // retranslate().
    m_submit->setText(m_submitting ? QString() : t(tr::flowEmailSubmit));
    m_submitSpinner->setVisible(m_submitting);
    m_otherBrand->setEnabled(!m_submitting);
}

void EmailSetupScreen::retranslate()
{
    m_title->setText(t(tr::flowEmailTitle));
    m_email->setLabel(t(tr::flowEmailEmailLabel));
    m_password->setLabel(t(tr::flowEmailPasswordLabel));
    // Icon and tooltip name what a click will do, not the present state: a hidden password gets
    // the open eye and "show".
    m_eye->setIcon(authGlyph(m_passwordHidden ? AuthGlyph::visibility : AuthGlyph::visibilityOff)
                           .icon(AppTheme::textSecondary()));
    m_eye->setToolTip(m_passwordHidden ? t(tr::flowEmailShow) : t(tr::flowEmailHide));
    m_forgot->setText(t(tr::flowEmailForgot));
    m_otherBrand->setText(t(tr::flowEmailChooseOtherBrand));
    retranslateFrame();
    // Needed for the submit button, whose text in the new language is set only by refresh().
    refresh();
}

} // namespace velmora::pos
