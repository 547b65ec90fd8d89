/*
 * Lets a new device name its restaurant and opens the next step once the back end knows the brand.
 * Each edit is lower-cased and trimmed, then waits in a single-shot timer that further typing
 * restarts; when it fires, the slug goes to the auth service and the answer is kept in the
 * screen's flags. Handlers change those flags first and then call refresh(), which alone turns
 * them into the field's status, the Continue button and the hero picture.
 */
#include "features/auth/BrandSetupScreen.h"

#include "core/auth/AuthService.h"
#include "platform/i18n/BrandFieldHint.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "features/auth/AuthFields.h"
#include "features/auth/AuthParts.h"
#include "features/auth/AuthStyle.h"
#include "platform/i18n/keys/flow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

// Compares plain ASCII ranges on purpose: QChar::isLetter() would also let through letters such as
// "ü". Capitals may be typed because onTextChanged() lower-cases the text before it is checked.
bool isSlugChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
            || u == '_';
}

// Goes to both the validator and the line edit's own limit, which have to agree.
constexpr int kMaxSlugLength = 48;

} // namespace

// Builds step 1 of 3: each arg() fills the lowest placeholder left, so 1 must come before 3. The
// widgets get their texts from retranslate() at the end, so that call needs all of them to exist.
BrandSetupScreen::BrandSetupScreen(AuthService &auth, BackgroundPictures &backgrounds,
                                   SettingsService &settings, Navigate navigate, QWidget *parent)
    : SetupScreenFrame(auth, backgrounds, settings, std::move(navigate),
                       t(tr::flowAuthSetupStep).arg(1).arg(3), t(tr::flowAuthSetupStepBrand),
                       parent)
{
    setObjectName(QStringLiteral("brandSetupScreen"));
    QWidget *side = this->side();
    QVBoxLayout *form = this->form();
    form->addSpacing(12);
    m_title = new QLabel(side);
    m_title->setAlignment(Qt::AlignCenter);
    AuthStyle::styleTitle(m_title);
    form->addWidget(m_title);
    m_subtitle = new QLabel(side);
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    m_subtitle->setProperty("secondary", true);
    form->addWidget(m_subtitle);
    form->addSpacing(12);

    // The field shows the check's errors: their line is kept, so the form never moves.
    m_field = new AuthField(AuthGlyph::storefront, AuthField::ErrorLine::reserved, side);
    m_field->setObjectName(QStringLiteral("slugField"));
    m_field->edit()->setValidator(
            new CharFilterValidator(isSlugChar, kMaxSlugLength, m_field->edit()));
    m_field->edit()->setMaxLength(kMaxSlugLength);
    m_field->edit()->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    connect(m_field->edit(), &QLineEdit::textChanged, this, &BrandSetupScreen::onTextChanged);
    connect(m_field->edit(), &QLineEdit::returnPressed, this, &BrandSetupScreen::submit);
    form->addWidget(m_field);
    form->addSpacing(8);

    m_continue = makePrimaryButton(side);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    connect(m_continue, &QPushButton::clicked, this, &BrandSetupScreen::submit);
    form->addWidget(m_continue);

    m_checkTimer = new QTimer(this);
    m_checkTimer->setSingleShot(true);
    m_checkTimer->setInterval(500);
    // Reads m_pendingSlug when the pause ends, not when it starts, so the check gets the latest
    // text.
    connect(m_checkTimer, &QTimer::timeout, this, [this] { startCheck(m_pendingSlug); });

    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &BrandSetupScreen::retranslate);
    retranslate();
    refresh();
    focusWhenShown(this, m_field->edit());
}

// The timer is a child and is deleted only in the base destructor, after this class's own members.
// Stopping it here keeps a check from starting in between.
BrandSetupScreen::~BrandSetupScreen()
{
    m_checkTimer->stop();
}

// Qt restarts a running timer with the new interval, so a pause already under way starts over.
void BrandSetupScreen::setCheckDelayMs(int ms)
{
    m_checkTimer->setInterval(ms);
}

void BrandSetupScreen::onTextChanged(const QString &text)
{
    const QString slug = text.toLower().trimmed();
    // An edit that leaves the slug equal keeps the last answer: after "cafe-1" was checked,
    // "Cafe-1" still counts as confirmed. The second test covers the time before the first check,
    // when value_or() yields an empty string that an empty field would match.
    if (slug != m_lastCheckedSlug.value_or(QString()) || !m_lastCheckedSlug) {
        m_confirmed = false;
        m_foundName.reset();
        m_errorText.reset();
    }
    // Stopped on every edit, so clearing the field also cancels a waiting check and no empty slug
    // is sent.
    m_checkTimer->stop();
    if (slug.isEmpty()) {
        m_checking = false;
    } else {
        m_pendingSlug = slug;
        m_checkTimer->start();
    }
    refresh();
}

void BrandSetupScreen::startCheck(const QString &slug)
{
    m_checking = true;
    m_errorText.reset();
    refresh();
    // `this` is the context object: if the screen is destroyed before the answer comes, the
    // callback is not run.
    QCoro::connect(m_auth.checkBrand(slug), this,
                   [this, slug](const Result<> &checked) { onChecked(slug, checked); });
}

void BrandSetupScreen::onChecked(const QString &slug, const Result<> &checked)
{
    const AuthState &state = m_auth.state();
    m_checking = false;
    m_confirmed = checked.ok();
    m_lastCheckedSlug = slug;
    if (checked) {
        // The result tells only success or failure, so the name is read from the auth state.
        m_foundName = state.cachedTenantName;
        m_errorText.reset();
    } else {
        m_foundName.reset();
        m_errorText = checked.failure().message;
    }
    refresh();
}

void BrandSetupScreen::submit()
{
    // Return in the field lands here too and is not held back by the disabled button, hence the
    // test.
    if (!m_confirmed)
        return;
    navigate(QStringLiteral("/setup/email"));
}

void BrandSetupScreen::refresh()
{
    // The order is the priority: a running check hides an earlier answer, so checking a confirmed
    // slug again shows busy, not ok.
    if (m_checking)
        m_field->setStatus(AuthField::Status::busy);
    else if (m_confirmed)
        m_field->setStatus(AuthField::Status::ok);
    else if (m_errorText)
        m_field->setStatus(AuthField::Status::failed);
    else
        m_field->setStatus(AuthField::Status::none);
    m_field->setError(m_errorText.value_or(QString()));
    m_continue->setEnabled(m_confirmed);
    const QString name = m_confirmed && m_foundName && !m_foundName->isEmpty()
            ? *m_foundName
            : AuthBrand::productName;
    hero()->setTitle(name);
    hero()->setActive(!m_checking);
}

void BrandSetupScreen::retranslate()
{
    m_title->setText(t(tr::flowBrandWelcome));
    m_subtitle->setText(t(tr::flowBrandSubtitle));
    m_field->setLabel(t(tr::flowBrandLabel));
    m_field->edit()->setPlaceholderText(
            brandFieldHint(t(tr::flowBrandHint), t(tr::flowBrandHintWithBrand)));
    m_continue->setText(t(tr::flowBrandContinue));
    retranslateFrame();
}

} // namespace velmora::pos
