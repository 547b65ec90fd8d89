/*
 * Leads from a progress bar through a password card to the service panel, with one body widget at
 * a time under the top bar. The constructor waits for readStart(), whose answer picks the card;
 * submit() sends the inputs and takeAnswer() turns the verdict into an error line or the next
 * stage. Each change of body goes through clearBody(), which also resets the input pointers that
 * the other methods test. Answers are connected with the screen as context, so none is delivered
 * once it is destroyed.
 */
#include "features/servicemode/ServiceModeScreen.h"

#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "features/servicemode/ServicePanel.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/svcm.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/PageFrame.h"
#include "uikit/WidgetStyle.h"
#include "uikit/LoadStates.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroTask>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Set as a fixed width, so the card neither grows nor shrinks with the window.
constexpr int kCardMaxWidth = 380;
constexpr int kCardIconPx = 40;

// Gives the local clock time at which the lock ends, such as "14:07:09". The text is set once and
// does not count down.
QString lockedText(const QDateTime &until)
{
    return t(tr::svcmLocked).arg(until.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
}

// The echo mode changes only what is drawn; text() still returns what was typed, which is what
// submit() sends.
QLineEdit *maskedInput(const QString &objectName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;")); // "•"
    edit->setMinimumHeight(AppTheme::kMinTouchSize);
    return edit;
}

DataLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new DataLabel(text, parent);
    setTextStyle(label, 13, QFont::DemiBold);
    setTextColor(label, AppTheme::textSecondary());
    return label;
}

} // namespace

// The body works with m_deps, since deps has already been moved from.
ServiceModeScreen::ServiceModeScreen(ServiceModeDeps deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("serviceModeScreen"));
    setAutoFillBackground(true);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_bar = gateBar();
    m_root->addWidget(m_bar);
    showLoading();

    // The answer may come later, so the progress bar is put up first and the stage stays at
    // loading until then.
    QCoro::connect(m_deps.password.readStart(), this, [this](const ServiceGateStart &start) {
        // A store that cannot be read keeps the progress indicator; back still leaves.
        if (!start.stage.ok())
            return;
        showStage(start.stage.value() == ServiceGateStage::setPassword ? Stage::setPassword
                                                                       : Stage::enterPassword);
        // Must follow showStage(), because the error label belongs to the card made there; with no
        // card, setError() does nothing.
        if (start.lockedUntil.ok() && start.lockedUntil.value())
            setError(lockedText(*start.lockedUntil.value()));
    });
}

QWidget *ServiceModeScreen::gateBar()
{
    const PageTopBar top =
            makePageTopBar(QStringLiteral("svcGate"), t(tr::svcmTitle), m_deps.back, this);
    top.back->setToolTip(t(tr::commonBack));
    return top.bar;
}

// The body is deleted later and not at once, since this can run beneath a signal of one of its own
// children. It is hidden straight away so that it does not linger beside its successor. The null
// pointers make setError(), setBusy() and submit() pass over widgets that are about to go.
void ServiceModeScreen::clearBody()
{
    if (m_body) {
        m_root->removeWidget(m_body);
        m_body->deleteLater();
        m_body->hide();
    }
    m_body = nullptr;
    m_first = nullptr;
    m_second = nullptr;
    m_error = nullptr;
    m_submit = nullptr;
}

void ServiceModeScreen::showLoading()
{
    clearBody();
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    QProgressBar *spinner = makeBusyBar(QSize(160, 0), m_body);
    spinner->setObjectName(QStringLiteral("svcLoading"));
    column->addStretch(1);
    column->addWidget(spinner, 0, Qt::AlignCenter);
    column->addStretch(1);
    m_root->addWidget(m_body, 1);
    m_body->show();
}

// The stage is stored before the body is built, as submit() and takeAnswer() decide by it. The
// gate stages return from the switch; only unlocked goes on to build the panel.
void ServiceModeScreen::showStage(Stage stage)
{
    m_stage = stage;
    switch (stage) {
    case Stage::loading: showLoading(); return;
    case Stage::setPassword:
    case Stage::enterPassword: showCard(stage); return;
    case Stage::unlocked: break;
    }
    clearBody();
    // ServicePanel brings a bar of its own with the same title and back action, so leaving this
    // one would show two.
    m_bar->hide();
    m_panel = new ServicePanel(ServicePanelDeps{.log = m_deps.log,
                                                .lan = m_deps.lan,
                                                .hardware = m_deps.hardware,
                                                .routing = m_deps.routing,
                                                .dispatch = m_deps.dispatch,
                                                .version = m_deps.version,
                                                .back = m_deps.back},
                               this);
    m_body = m_panel;
    m_root->addWidget(m_body, 1);
    m_body->show();
}

// Builds the card for both gate stages. Only setPassword gets the repeat input, so m_second stays
// null while an existing password is asked for.
void ServiceModeScreen::showCard(Stage stage)
{
    clearBody();
    const bool choosing = stage == Stage::setPassword;
    m_body = new QWidget(this);
    auto *centring = new QVBoxLayout(m_body);
    centring->setContentsMargins(24, 24, 24, 24);
    auto *card = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 16, m_body);
    card->setObjectName(QStringLiteral("svcGateCard"));
    card->setFixedWidth(kCardMaxWidth);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);

    auto *icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("svcGateIcon"));
    icon->setPixmap(AppIcons::named(choosing ? QStringLiteral("lock_open") : QStringLiteral("lock"))
                            .pixmap(kCardIconPx, AppTheme::controlText(), devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new DataLabel(choosing ? t(tr::svcmSetTitle) : t(tr::svcmTitle), card);
    title->setObjectName(QStringLiteral("svcGateCardTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    setTextStyle(title, 18, QFont::Bold);
    column->addWidget(title);
    auto *subtitle =
            new DataLabel(choosing ? t(tr::svcmSetSubtitle) : t(tr::svcmEnterSubtitle), card);
    subtitle->setObjectName(QStringLiteral("svcGateSubtitle"));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    setTextStyle(subtitle, 13);
    setTextColor(subtitle, AppTheme::textSecondary());
    column->addWidget(subtitle);
    column->addSpacing(6);

    column->addWidget(fieldLabel(choosing ? t(tr::svcmNewPassword) : t(tr::svcmPassword), card));
    m_first = maskedInput(QStringLiteral("svcPassword"), card);
    column->addWidget(m_first);
    // Made empty and hidden so that it takes no room; setError() shows it when there is text.
    m_error = new DataLabel(QString(), card);
    m_error->setObjectName(QStringLiteral("svcGateError"));
    m_error->setWordWrap(true);
    setTextStyle(m_error, 12);
    setTextColor(m_error, AppTheme::signalText(AppTheme::color(Semantic::danger)));
    m_error->hide();
    column->addWidget(m_error);
    if (choosing) {
        column->addWidget(fieldLabel(t(tr::svcmRepeatPassword), card));
        m_second = maskedInput(QStringLiteral("svcPasswordRepeat"), card);
        column->addWidget(m_second);
        connect(m_second, &QLineEdit::returnPressed, this, &ServiceModeScreen::submit);
    }
    connect(m_first, &QLineEdit::returnPressed, this, &ServiceModeScreen::submit);
    column->addSpacing(6);
    m_submit = makeButton(ButtonRole::primary, QStringLiteral("svcGateSubmit"),
                          choosing ? t(tr::svcmSetAndOpen) : t(tr::svcmSignIn), card);
    connect(m_submit, &QPushButton::clicked, this, &ServiceModeScreen::submit);
    column->addWidget(m_submit);

    // One part of the spare height goes above the card and two below, which seats it over the
    // middle: of 300 spare pixels, 100 lie above and 200 below.
    centring->addStretch(1);
    centring->addWidget(card, 0, Qt::AlignHCenter);
    centring->addStretch(2);
    m_root->addWidget(m_body, 1);
    m_body->show();
    m_first->setFocus();
    // Clears the busy flag along with enabling the new button, so a fresh card always accepts
    // input.
    setBusy(false);
}

// Uses isHidden() so that a set error is reported even while the screen itself is not shown.
QString ServiceModeScreen::errorText() const
{
    return m_error && !m_error->isHidden() ? m_error->text() : QString();
}

// Without a card, as while loading or once unlocked, there is no label and the text is dropped. An
// empty text hides the line.
void ServiceModeScreen::setError(const QString &text)
{
    if (!m_error)
        return;
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

// The flag is needed beside the disabled button, because the Return key in an input calls submit()
// without going through the button.
void ServiceModeScreen::setBusy(bool busy)
{
    m_busy = busy;
    if (m_submit)
        m_submit->setEnabled(!busy);
}

// Does nothing while an answer is pending or no card is up, so a double press sends one request.
// takeAnswer() ends the busy state.
void ServiceModeScreen::submit()
{
    if (m_busy || !m_first || (m_stage != Stage::setPassword && m_stage != Stage::enterPassword))
        return;
    setBusy(true);
    if (m_stage == Stage::setPassword) {
        // m_second is set here because showCard() makes the repeat input for exactly this stage.
        QCoro::connect(m_deps.password.setPassword(m_first->text(), m_second->text()), this,
                       [this](const Result<ServiceGateAnswer> &answer) { takeAnswer(answer); });
    } else {
        QCoro::connect(m_deps.password.enter(m_first->text()), this,
                       [this](const Result<ServiceGateAnswer> &answer) { takeAnswer(answer); });
    }
}

// Busy is lifted first, on every path, so a failed call leaves a card that can be sent again.
void ServiceModeScreen::takeAnswer(const Result<ServiceGateAnswer> &answer)
{
    setBusy(false);
    if (!answer.ok()) {
        // A password stored meanwhile (another opening of the screen): ask for it.
        if (answer.failure().kind == FailureKind::refused && m_stage == Stage::setPassword) {
            // The new card comes first, since it replaces the label the message is then written
            // to.
            showStage(Stage::enterPassword);
            setError(answer.failure().message);
        }
        // Anything else (the store failed) leaves the stage, error and inputs as they are.
        return;
    }
    switch (answer.value().verdict) {
    case ServiceGateVerdict::unlocked:
        // Has to happen before showStage(), which sets these pointers to null and only schedules
        // the inputs for deletion; otherwise the typed text would stay in them until then.
        m_first->clear();
        if (m_second)
            m_second->clear();
        setError(QString());
        showStage(Stage::unlocked);
        return;
    // This verdict and those below keep the card and the typed text; only the error line changes.
    case ServiceGateVerdict::tooShort: setError(t(tr::svcmTooShort)); return;
    case ServiceGateVerdict::mismatch: setError(t(tr::svcmMismatch)); return;
    case ServiceGateVerdict::wrong: setError(t(tr::svcmWrong)); return;
    case ServiceGateVerdict::locked:
        // If the answer carries no end time, the current time is shown in its place.
        setError(lockedText(answer.value().lockedUntil.value_or(QDateTime::currentDateTime())));
        return;
    }
}

} // namespace velmora::pos
