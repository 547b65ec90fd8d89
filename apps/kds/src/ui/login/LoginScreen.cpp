/*
 * Shows the two-step sign-in, first the brand and then e-mail and password, and hands over to the
 * board once the stage is ready. The authentication service owns the state: user input starts its
 * coroutines, its `changed` signal calls render, and render sets steps, buttons, spinners and
 * error box from that state plus the screen's own m_checking and m_verified. Both steps must be
 * built before the first render, which touches the widgets of each whichever is shown. Coroutine
 * results use the screen as context, so they are dropped if it is gone.
 */
#include "ui/login/LoginScreen.h"

#include "core/auth/AuthService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "theme/AppIcons.h"
#include "uikit/DataLabel.h"
#include "ui/login/LoginParts.h"
#include "ui/login/LoginTexts.h"
#include "ui/theme/KdsTheme.h"
#include "uikit/WidgetStyle.h"
#include "ui/widgets/FloatingMessage.h"
#include "ui/widgets/Spinner.h"
#include "platform/i18n/BrandFieldHint.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/flow.h"
#include "platform/i18n/keys/kds.h"
#include "platform/startup/FirstFrameStamp.h"

#include <QToolButton>
#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::kds {

namespace {

constexpr int kIconSize = 22;

QIcon iconOf(const char *name, const QColor &colour)
{
    return AppIcons::named(QLatin1String(name)).icon(colour);
}

// A label above its field, in the label colour.
QWidget *labelled(const QString &label, QWidget *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *caption = new QLabel(label, box);
    setTextStyle(caption, loginStyle::kBodyText, QFont::DemiBold);
    setTextColor(caption, AppTheme::label());
    layout->addWidget(caption);
    // Adding the field to this layout also makes `box` its parent, whatever parent it was created
    // with.
    layout->addWidget(field);
    return box;
}

// Makes a line edit with a horizontal layout of its own: icon, stretch, then whatever addTrailing
// appends. The layout only places child widgets and does not move the typed text, so the text
// margins must keep both ends free.
QLineEdit *textField(const QString &hint, const char *icon, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(AppTheme::kButtonHeight);
    setTextStyle(field, loginStyle::kFieldText);
    // No autocorrection or prediction: a brand and an e-mail are typed as they are.
    field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    // The icon in front and room behind the text, laid out in the field itself.
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(14, 0, 2, 0);
    row->setSpacing(0);
    auto *lead = new QLabel(field);
    lead->setPixmap(AppIcons::named(QLatin1String(icon))
                            .pixmap(kIconSize, AppTheme::label(), field->devicePixelRatioF()));
    // Lets a tap on the icon reach the field beneath, which then takes the focus.
    lead->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(lead);
    // Pushes a widget added later to the far end of the field.
    row->addStretch(1);
    field->setTextMargins(kIconSize + 8, 0, AppTheme::kMinTouchSize, 0);
    return field;
}

// `widget` behind the field's text.
void addTrailing(QLineEdit *field, QWidget *widget)
{
    // The cast holds only for fields made by textField, which gives them a QHBoxLayout; a plain
    // QLineEdit has no layout to add to.
    static_cast<QHBoxLayout *>(field->layout())->addWidget(widget);
}

QLabel *heading(const QString &text, int size, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    setTextStyle(label, size, QFont::Bold);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

QLabel *body(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    setTextStyle(label, loginStyle::kBodyText);
    setTextColor(label, AppTheme::label());
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Builds the page once and keeps both steps alive; render only shows and hides them. The timer
// factory is looked up in m_deps because `deps` has been moved from by then, and without a factory
// a QtOneShotTimer is used.
LoginScreen::LoginScreen(LoginScreenDeps deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_brandTimer(m_deps.makeTimer ? m_deps.makeTimer() : std::make_unique<QtOneShotTimer>())
{
    setObjectName(QStringLiteral("LoginScreen"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The page follows the width of the viewport, so with no horizontal bar only its height can
    // make it scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("loginPage"));
    scroll->setWidget(page);
    // Must come after setWidget, which turns the page's background fill on. With both fills off
    // the screen's own ground shows through.
    scroll->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(24, 24, 24, 24);

    auto *column = new QWidget(page);
    column->setObjectName(QStringLiteral("loginColumn"));
    // The column grows with the page up to 480. On a page 360 wide the margins of 24 on each side
    // leave it 312.
    column->setMaximumWidth(loginStyle::kColumnWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    pageLayout->addWidget(column, 0, Qt::AlignVCenter);

    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    layout->addWidget(new Logo(column));

    // One step shows at a time; a hidden one takes no room.
    m_steps = column;
    m_brandStep = buildBrandStep();
    m_emailStep = buildEmailStep();
    layout->addWidget(m_brandStep);
    layout->addWidget(m_emailStep);

    m_error = new ErrorBox(column);
    layout->addWidget(m_error);
    m_indicator = new StepIndicator(column);
    layout->addWidget(m_indicator, 0, Qt::AlignHCenter);

    // Connected once all widgets exist, since each of these signals ends in render. The direct
    // call below shows the current state without waiting for a first change.
    connect(&m_deps.auth, &AuthService::changed, this, &LoginScreen::render);
    connect(m_brand, &QLineEdit::textChanged, this, &LoginScreen::onBrandChanged);
    connect(m_brand, &QLineEdit::cursorPositionChanged, this, &LoginScreen::onBrandChanged);
    render();
    loadCachedEmail();
}

LoginScreen::~LoginScreen()
{
    // The pending callback captures `this`, so it must not fire once the screen is being
    // destroyed.
    m_brandTimer->cancel();
}

QWidget *LoginScreen::buildBrandStep()
{
    auto *step = new QWidget(m_steps);
    step->setObjectName(QStringLiteral("brandStep"));
    auto *layout = new QVBoxLayout(step);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(heading(t(tr::kdsLoginBrandTitle), loginStyle::kStepTitleText, step));
    layout->addWidget(body(t(tr::kdsLoginBrandSubtitle), step));

    m_brand = textField(brandFieldHint(t(tr::kdsLoginBrandHint), t(tr::flowBrandHintWithBrand)),
                        "store", step);
    m_brand->setObjectName(QStringLiteral("brandField"));
    // The field is the validator's parent and deletes it along with itself.
    m_brand->setValidator(new BrandCharacters(loginStyle::kBrandMaxLength, m_brand));
    m_brand->setMaxLength(loginStyle::kBrandMaxLength);
    // Behind the text: a spinner while checking, else a check mark once verified.
    auto *status = new QWidget(m_brand);
    status->setFixedSize(kIconSize, kIconSize);
    auto *statusLayout = new QStackedLayout(status);
    // The default mode would show one child and hide the other by itself. With StackAll both share
    // the same spot and render alone decides which is visible.
    statusLayout->setStackingMode(QStackedLayout::StackAll);
    m_brandSpinner = new Spinner(kIconSize, AppTheme::primary(), status);
    m_brandSpinner->setObjectName(QStringLiteral("brandSpinner"));
    m_brandCheck = new QLabel(status);
    m_brandCheck->setObjectName(QStringLiteral("brandVerified"));
    m_brandCheck->setPixmap(AppIcons::named(QStringLiteral("check_circle"))
                                    .pixmap(kIconSize, AppTheme::secondary(), devicePixelRatioF()));
    statusLayout->addWidget(m_brandSpinner);
    statusLayout->addWidget(m_brandCheck);
    addTrailing(m_brand, status);
    layout->addWidget(labelled(t(tr::kdsLoginBrandLabel), m_brand, step));

    m_continue = new QPushButton(t(tr::kdsLoginContinue), step);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    // A successful check has moved on already; the button only shows it may.
    layout->addWidget(m_continue);
    return step;
}

QWidget *LoginScreen::buildEmailStep()
{
    auto *step = new QWidget(m_steps);
    step->setObjectName(QStringLiteral("emailStep"));
    auto *layout = new QVBoxLayout(step);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    m_tenantName = new DataLabel(step);
    m_tenantName->setObjectName(QStringLiteral("tenantName"));
    setTextStyle(m_tenantName, loginStyle::kBodyText + 2, QFont::Bold);
    setTextColor(m_tenantName, AppTheme::secondary());
    m_tenantName->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_tenantName);
    layout->addWidget(heading(t(tr::kdsLoginSignInTitle), loginStyle::kStepTitleText, step));

    m_email = textField(texts::kEmailHint, "mail_outline", step);
    m_email->setObjectName(QStringLiteral("emailField"));
    // Adds to the hints set by textField; assigning the e-mail flag alone would bring prediction
    // and automatic capitals back.
    m_email->setInputMethodHints(m_email->inputMethodHints() | Qt::ImhEmailCharactersOnly);
    layout->addWidget(labelled(t(tr::kdsLoginEmailLabel), m_email, step));

    m_password = textField({}, "lock_outline", step);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *eye = new QToolButton(m_password);
    eye->setObjectName(QStringLiteral("passwordEye"));
    eye->setProperty("bare", true);
    // Without its own cursor the button would inherit the text cursor of the field. Refusing focus
    // on the next line keeps typing in the password field after the eye is tapped.
    eye->setCursor(Qt::ArrowCursor);
    eye->setFocusPolicy(Qt::NoFocus);
    eye->setIconSize(QSize(kIconSize, kIconSize));
    eye->setIcon(iconOf("visibility", AppTheme::label()));
    // The field's echo mode is the only record of whether the password is hidden. It is read
    // before the switch, so `hidden` means the state before the tap and the icon is chosen for the
    // state after it.
    connect(eye, &QToolButton::clicked, this, [this, eye] {
        const bool hidden = m_password->echoMode() == QLineEdit::Password;
        m_password->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        // The open eye while hidden, the crossed eye while shown.
        eye->setIcon(iconOf(hidden ? "visibility_off" : "visibility", AppTheme::label()));
    });
    addTrailing(m_password, eye);
    layout->addWidget(labelled(t(tr::kdsLoginPasswordLabel), m_password, step));
    // Return walks through the form: from the e-mail to the password, and from there to
    // submitEmail, the same slot the button uses.
    connect(m_email, &QLineEdit::returnPressed, m_password, qOverload<>(&QWidget::setFocus));
    connect(m_password, &QLineEdit::returnPressed, this, &LoginScreen::submitEmail);

    m_signIn = new QPushButton(t(tr::kdsLoginSignIn), step);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signInSpinner = new Spinner(kIconSize, AppTheme::onGround(AppTheme::primary()), m_signIn);
    // A layout inside the button centres the spinner where the caption stands; render empties the
    // caption while loading, so the two do not overlap.
    auto *spinnerLayout = new QHBoxLayout(m_signIn);
    spinnerLayout->addWidget(m_signInSpinner, 0, Qt::AlignCenter);
    connect(m_signIn, &QPushButton::clicked, this, &LoginScreen::submitEmail);
    layout->addWidget(m_signIn);

    m_otherBrand = new QPushButton(t(tr::kdsLoginOtherBrand), step);
    m_otherBrand->setObjectName(QStringLiteral("otherBrandButton"));
    m_otherBrand->setFlat(true);
    // Nothing is left to do when the reset ends, hence the empty callback; a new stage reaches the
    // screen through `changed` and render.
    connect(m_otherBrand, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_deps.auth.resetBrand(), this, [] {}); });
    layout->addWidget(m_otherBrand, 0, Qt::AlignHCenter);
    return step;
}

// Brings the widgets in line with the service's state and the local flags. It runs on each state
// change and each brand edit, so it must be harmless to repeat: focus moves only on a change of
// stage, and the board is requested once per stay in the ready stage.
void LoginScreen::render()
{
    const AuthState &state = m_deps.auth.state();
    const bool stageChanged = m_shownStage != state.stage;
    m_shownStage = state.stage;
    // In the ready stage neither step is visible.
    m_brandStep->setVisible(state.stage == AuthStage::brand);
    m_emailStep->setVisible(state.stage == AuthStage::email);

    // Either the screen's own brand check or loading in the service shows the spinner. The check
    // mark uses the opposite condition, so the two never appear together.
    m_brandSpinner->setVisible(m_checking || state.loading);
    m_brandCheck->setVisible(!(m_checking || state.loading) && m_verified);
    m_continue->setEnabled(m_verified && !state.loading);

    // Falls back to a general name while the service has no tenant name.
    m_tenantName->setText(state.tenantName.value_or(t(tr::kdsLoginDefaultRestaurant)));
    m_signIn->setEnabled(!state.loading);
    m_signIn->setText(state.loading ? QString() : t(tr::kdsLoginSignIn));
    m_signInSpinner->setVisible(state.loading);
    m_otherBrand->setEnabled(!state.loading);

    // An old error is hidden while a new attempt is loading. An absent error and an empty one both
    // hide the box.
    const bool showError = state.lastError && !state.lastError->isEmpty() && !state.loading;
    m_error->setText(showError ? *state.lastError : QString());
    m_error->setVisible(showError);
    m_indicator->setStage(state.stage);

    // Without this guard each render would pull the focus back, for example from the password to
    // the e-mail field.
    if (stageChanged) {
        if (state.stage == AuthStage::brand)
            m_brand->setFocus();
        else if (state.stage == AuthStage::email)
            m_email->setFocus();
    }
    // m_leaving stops further state changes in the ready stage from scheduling toBoard again. It
    // is cleared once the stage is no longer ready, so a later sign-in can move on to the board
    // too.
    if (state.stage == AuthStage::ready && !m_leaving) {
        m_leaving = true;
        // After this frame, when the screen is still shown.
        QTimer::singleShot(0, this, [this] {
            if (m_deps.toBoard)
                m_deps.toBoard();
        });
    } else if (state.stage != AuthStage::ready) {
        m_leaving = false;
    }
}

// Drops the earlier verdict and restarts the wait before the next check. Typing a letter usually
// fires both connected signals; the second call cancels the wait begun by the first, so one check
// remains.
void LoginScreen::onBrandChanged()
{
    // The validator keeps capitals, so they are lowered here: "Cafe-1" is checked as "cafe-1".
    const QString normalised = m_brand->text().toLower().trimmed();
    m_verified = false;
    m_brandTimer->cancel();
    // An empty field starts no check and, with m_verified cleared, leaves the continue button
    // disabled.
    if (!normalised.isEmpty())
        m_brandTimer->start(kBrandCheckDelay, [this, normalised] { runBrandCheck(normalised); });
    render();
}

// Runs when the delay has passed, with the text as it was when the timer started. The first render
// shows the spinner before the answer is there, the second replaces it with the check mark if the
// brand was accepted.
void LoginScreen::runBrandCheck(const QString &normalised)
{
    m_checking = true;
    render();
    QCoro::connect(m_deps.auth.checkBrand(normalised), this, [this](bool ok) {
        m_checking = false;
        m_verified = ok;
        render();
    });
}

// Checks the form locally before calling the service, so a plain slip costs no request. On success
// nothing happens here: the move to the board comes from render when the stage becomes ready.
void LoginScreen::submitEmail()
{
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();
    if (!email.contains(QLatin1Char('@')) || email.size() < 5) {
        showError(t(tr::kdsLoginBadEmail));
        return;
    }
    // The password is measured and sent as typed, without trimming, since spaces may belong to it.
    if (password.size() < 4) {
        showError(t(tr::kdsLoginNoPassword));
        return;
    }
    QCoro::connect(m_deps.auth.login(email, password), this, [this](bool ok) {
        // Prefers the reason recorded by the service and uses the general text only when there is
        // none.
        if (!ok)
            showError(m_deps.auth.state().lastError.value_or(t(tr::kdsLoginSignInFailed)));
    });
}

void LoginScreen::showError(const QString &text)
{
    FloatingMessage::show(this, text, AppTheme::error());
}

// Reads the stored e-mail asynchronously, so the screen appears without waiting for the storage. A
// missing or empty value leaves the field as it is, and the password is not filled in.
void LoginScreen::loadCachedEmail()
{
    QCoro::connect(m_deps.storage.read(SecureStoreKeys::kCachedEmail), this,
                   [this](const std::optional<QString> &email) {
                       if (email && !email->isEmpty())
                           m_email->setText(*email);
                   });
}

void LoginScreen::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Called on each repaint, not just the first, so it must stay cheap.
    FirstFrameStamp::noteFirstFrame();
}

} // namespace velmora::kds
