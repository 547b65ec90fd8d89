/*
 * Builds the staff PIN sign-in screen and keeps it in step with the services it is given. Four
 * typed digits, an NFC card or a USB card lead through tryLogin to AuthService, and a successful
 * sign-in with a known tenant navigates to "/pos". Changes in sign-in state, settings, hardware
 * configuration, connectivity or language end in refresh, which reads the values again instead of
 * keeping copies. The screen itself holds little more than the typed PIN and the custom background
 * address. The services are held by reference or pointer and must outlive it, since the destructor
 * still calls the card readers.
 */
#include "features/auth/LoginScreen.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "platform/i18n/LanguageCase.h"

#include "core/update/TerminalVersion.h"
#include "platform/api/ApiBase.h"
#include "core/auth/BackgroundPictures.h"
#include "core/auth/AuthService.h"
#include "platform/connectivity/Connectivity.h"
#include "ui/i18n/LanguageSelectorButton.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "uikit/AppDialog.h"
#include "uikit/MenuPlacement.h"
#include "features/auth/AuthParts.h"
#include "features/auth/AuthStyle.h"
#include "uikit/WidgetStyle.h"
#include "features/auth/LoginParts.h"
#include "core/settings/SettingsService.h"
#include "platform/startup/FirstFrameStamp.h"
#include "platform/i18n/keys/auth.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/flow.h"
#include "uikit/DataLabel.h"
#include "uikit/Buttons.h"
#include "uikit/DialogScaffold.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

Q_DECLARE_LOGGING_CATEGORY(lcAuthScreens)

namespace {

// A PIN dot: filled in the control colour once its digit is typed, else a
// ring in the muted text colour.
class PinDot : public QWidget
{
public:
    explicit PinDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(AuthStyle::kPinDot, AuthStyle::kPinDot);
        setFilled(false);
    }
    void setFilled(bool filled)
    {
        // The state lives in a dynamic property that paintEvent reads back. Setting a property
        // does not repaint a plain widget, so update is called as well.
        setProperty("filled", filled);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (property("filled").toBool()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppTheme::control());
            painter.drawEllipse(QRectF(rect()));
        } else {
            // A pen is centred on its outline. Moving the circle in by half the ring, 1 of 2,
            // keeps the whole stroke inside the widget.
            constexpr qreal kRing = 2;
            painter.setPen(QPen(AppTheme::textMuted(), kRing));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(
                    QRectF(rect()).adjusted(kRing / 2, kRing / 2, -kRing / 2, -kRing / 2));
        }
    }
};

// Gives digit, clear and backspace keys the same size and look; the caller adds text or icon,
// object name and click action.
QPushButton *padKey(QWidget *parent)
{
    auto *key = new QPushButton(parent);
    key->setFixedSize(AuthStyle::kPadKeyWidth, AuthStyle::kPadKeyHeight);
    key->setCursor(Qt::PointingHandCursor);
    key->setFocusPolicy(Qt::NoFocus); // the pad takes no keyboard input of its own
    key->setProperty("outlined", true);
    QFont font = AppTheme::current().textTheme.headlineSmall.font();
    font.setWeight(QFont::DemiBold);
    key->setFont(font);
    return key;
}

} // namespace

// The order matters: widgets first, then the signal connections, then retranslate, which also runs
// refresh and touches nearly all of those widgets. The card listeners start last, because their
// callbacks use the bottom bar and the sign-in path.
LoginScreen::LoginScreen(AuthService &auth, BackgroundPictures &backgrounds,
                         SettingsService &settings, LoginScreenDeps deps, Navigate navigate,
                         QWidget *parent)
    : QWidget(parent)
    , m_auth(auth)
    , m_backgrounds(backgrounds)
    , m_settings(settings)
    , m_deps(std::move(deps))
    , m_navigate(std::move(navigate))
{
    setObjectName(QStringLiteral("loginScreen"));
    // Filled in when the caller gave none, so download can call it without a test.
    if (!m_deps.openUrl)
        m_deps.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_hero = new HeroPicture(m_backgrounds, {}, /*glow=*/true, this);
    // The hero takes the stretch, so extra window width goes to the picture.
    row->addWidget(m_hero, 1);

    const SidePanel panel = makeSidePanel(this);
    QWidget *side = panel.widget;
    QVBoxLayout *column = panel.column;

    // Top bar: support chip, language, menu with the restaurant change, online indicator.
    auto *top = new QHBoxLayout;
    top->setContentsMargins(20, 16, 20, 8);
    top->setSpacing(8);
    m_support = makeSupportChip(side);
    connect(m_support, &QPushButton::clicked, this, &LoginScreen::showAbout);
    top->addWidget(m_support);
    top->addStretch();
    top->addWidget(new LanguageSelectorButton(m_settings, side));
    m_menuButton = new QToolButton(side);
    m_menuButton->setObjectName(QStringLiteral("menuButton"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setIcon(authGlyph(AuthGlyph::menu).icon(AppTheme::textSecondary()));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_menuButton);
    // Created without text. retranslate finds this action as the first one in the menu, so no
    // other may be placed ahead of it.
    QAction *change = menu->addAction(authGlyph(AuthGlyph::swap).icon(authErrorRed()), QString());
    change->setObjectName(QStringLiteral("changeBrandAction"));
    connect(change, &QAction::triggered, this, &LoginScreen::confirmChangeBrand);
    m_menuButton->setMenu(menu);
    keepMenuInsideWindow(menu);
    top->addWidget(m_menuButton);
    m_wifi = new WifiIndicator(side);
    top->addWidget(m_wifi);
    column->addLayout(top);

    // Update banner.
    QColor bannerFill = AppTheme::color(Semantic::pending);
    bannerFill.setAlphaF(0.12f);
    QColor bannerEdge = AppTheme::color(Semantic::pending);
    bannerEdge.setAlphaF(0.5f);
    m_banner = new RoundedPanel(bannerFill, bannerEdge, AuthStyle::kBannerRadius, side);
    m_banner->setObjectName(QStringLiteral("updateBanner"));
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(12, 8, 8, 8);
    bannerRow->setSpacing(10);
    bannerRow->addWidget(
            glyphLabel(AuthGlyph::systemUpdate, 22, AppTheme::color(Semantic::pending), m_banner));
    auto *bannerTexts = new QVBoxLayout;
    bannerTexts->setSpacing(2);
    m_bannerTitle = new QLabel(m_banner);
    QFont bannerFont = m_bannerTitle->font();
    bannerFont.setBold(true);
    m_bannerTitle->setFont(bannerFont);
    AuthStyle::styleStrongText(m_bannerTitle);
    bannerTexts->addWidget(m_bannerTitle);
    m_bannerLine = new DataLabel(m_banner);
    m_bannerLine->setProperty("secondary", true);
    bannerTexts->addWidget(m_bannerLine);
    bannerRow->addLayout(bannerTexts, 1);
    m_bannerButton = new QPushButton(m_banner);
    m_bannerButton->setObjectName(QStringLiteral("updateButton"));
    m_bannerButton->setIcon(authGlyph(AuthGlyph::download).icon(AppTheme::onControl()));
    connect(m_bannerButton, &QPushButton::clicked, this, &LoginScreen::download);
    bannerRow->addWidget(m_bannerButton);
    auto *bannerWrap = new QHBoxLayout;
    bannerWrap->setContentsMargins(20, 4, 20, 4);
    bannerWrap->addWidget(m_banner);
    column->addLayout(bannerWrap);
    // The update source is optional; without it the banner stays hidden. Its signal refreshes just
    // the banner, as nothing else here depends on it.
    if (m_deps.updates)
        connect(m_deps.updates, &LoginUpdateSource::changed, this, &LoginScreen::refreshBanner);

    // Sign-in area: logo, header, dots, pad, spinner.
    column->addStretch(1);
    auto *area = new QVBoxLayout;
    area->setSpacing(14);
    area->addWidget(new BrandLogo(96, 80, 40, side));
    m_header = new QLabel(side);
    m_header->setObjectName(QStringLiteral("pinHeader"));
    m_header->setAlignment(Qt::AlignCenter);
    QFont headerFont = AppTheme::current().textTheme.labelLarge.font();
    headerFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    headerFont.setBold(true);
    m_header->setFont(headerFont);
    m_header->setProperty("secondary", true);
    area->addWidget(m_header);
    auto *dotRow = new QHBoxLayout;
    dotRow->setSpacing(16);
    dotRow->addStretch();
    // One dot for each PIN digit. The same length of four is written in appendDigit and in the
    // timer's test, and the three must change together.
    for (int i = 0; i < 4; ++i) {
        auto *dot = new PinDot(side);
        // refreshDots casts these entries back to PinDot, so nothing else may be added to the
        // list.
        m_dots.append(dot);
        dotRow->addWidget(dot);
    }
    dotRow->addStretch();
    area->addLayout(dotRow);

    auto *pad = new QWidget(side);
    pad->setObjectName(QStringLiteral("numpad"));
    pad->setFixedWidth(320);
    auto *grid = new QGridLayout(pad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    for (int d = 1; d <= 9; ++d) {
        QPushButton *key = padKey(pad);
        key->setText(QString::number(d));
        key->setObjectName(QStringLiteral("digit%1").arg(d));
        // d is captured by value, so each key keeps its own digit: for 7, the code of '0' plus 7
        // is '7'.
        connect(key, &QPushButton::clicked, this, [this, d] { appendDigit(QChar(u'0' + d)); });
        // Three keys to a row: 5 goes to row 4 / 3 = 1, column 4 % 3 = 1, the middle of the pad.
        // Row 3 is left for clear, 0 and backspace.
        grid->addWidget(key, (d - 1) / 3, (d - 1) % 3);
        m_digitKeys[d] = key;
    }
    m_clear = padKey(pad);
    m_clear->setObjectName(QStringLiteral("clearKey"));
    m_clear->setIcon(authGlyph(AuthGlyph::refresh).icon(AppTheme::textSecondary()));
    m_clear->setIconSize(QSize(24, 24));
    connect(m_clear, &QPushButton::clicked, this, &LoginScreen::clearPin);
    grid->addWidget(m_clear, 3, 0);
    QPushButton *zero = padKey(pad);
    zero->setText(QStringLiteral("0"));
    zero->setObjectName(QStringLiteral("digit0"));
    connect(zero, &QPushButton::clicked, this, [this] { appendDigit(u'0'); });
    grid->addWidget(zero, 3, 1);
    // The array is indexed by the digit itself, so zero takes index 0 although it is created last.
    m_digitKeys[0] = zero;
    m_backspace = padKey(pad);
    m_backspace->setObjectName(QStringLiteral("backspaceKey"));
    m_backspace->setIcon(authGlyph(AuthGlyph::backspace).icon(AppTheme::textSecondary()));
    m_backspace->setIconSize(QSize(24, 24));
    connect(m_backspace, &QPushButton::clicked, this, &LoginScreen::backspace);
    grid->addWidget(m_backspace, 3, 2);
    auto *padRow = new QHBoxLayout;
    padRow->addStretch();
    padRow->addWidget(pad);
    padRow->addStretch();
    area->addLayout(padRow);
    m_spinner = new SmallSpinner(22, side);
    // Its room is kept while it is hidden: the pad does not move when a sign-in starts.
    QSizePolicy spinnerPolicy = m_spinner->sizePolicy();
    spinnerPolicy.setRetainSizeWhenHidden(true);
    m_spinner->setSizePolicy(spinnerPolicy);
    auto *spinRow = new QHBoxLayout;
    spinRow->addStretch();
    spinRow->addWidget(m_spinner);
    spinRow->addStretch();
    area->addLayout(spinRow);
    column->addLayout(area);
    column->addStretch(1);

    m_bottom = new LoginBottomInfo(m_deps.updates, side);
    column->addWidget(m_bottom);
    row->addWidget(side);

    m_attemptTimer = new QTimer(this);
    m_attemptTimer->setSingleShot(true);
    // The delay between the fourth digit and the attempt leaves time to see the last dot fill and
    // to take the digit back.
    m_attemptTimer->setInterval(m_deps.attemptDelayMs);
    // The length is tested again when the time is up, so an attempt starts only with a complete
    // PIN.
    connect(m_attemptTimer, &QTimer::timeout, this, [this] {
        if (m_pin.size() == 4)
            tryLogin();
    });

    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &LoginScreen::retranslate);
    connect(&m_auth, &AuthService::changed, this, &LoginScreen::refresh);
    connect(&m_settings, &SettingsService::changed, this, &LoginScreen::refresh);
    // A name saved in the hardware settings shows at once.
    if (m_deps.hardware)
        connect(m_deps.hardware, &HardwareConfigService::changed, this, &LoginScreen::refresh);
    if (m_deps.connectivity)
        connect(m_deps.connectivity, &ConnectivityWatcher::changed, this, &LoginScreen::refresh);

    // Fills in the texts and, through refresh at its end, the first state of the whole screen. The
    // connections above report only later changes.
    retranslate();

    // Start: NFC, the USB reader and the legacy custom background, none waiting for another.
    startNfcListener();
    startUsbCardListener();
    // Until the address arrives, refresh shows the setting or the teal template. A missing address
    // changes nothing, and a non-empty setting still wins over one that arrives.
    QCoro::connect(m_backgrounds.customAddress(), this, [this](std::optional<QString> address) {
        if (!address)
            return;
        m_customBackground = address;
        refresh();
    });
}

LoginScreen::~LoginScreen()
{
    // Set before anything is torn down: refresh returns at once from here on and no longer touches
    // the widgets.
    m_closed = true;
    if (m_deps.cards) {
        // Called even if NFC was never found; LoginCardReaders allows stopping without a start.
        m_deps.cards->stopNfc();
        // The id is set only once the USB listener was added, and removal needs exactly that id.
        if (m_usbListener)
            m_deps.cards->removeUsbListener(*m_usbListener);
    }
}

// Reports every paint, not just the first one; telling them apart is left to FirstFrameStamp.
void LoginScreen::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    FirstFrameStamp::noteFirstFrame();
}

// Asks for NFC first and starts polling only after a yes. The answer comes later, so the chip can
// appear some time after the screen. If the screen is destroyed before that, the callback does not
// run and polling is not started.
void LoginScreen::startNfcListener()
{
    if (!m_deps.cards)
        return;
    QCoro::connect(m_deps.cards->nfcAvailable(), this, [this](bool available) {
        if (!available)
            return;
        m_nfcAvailable = true;
        m_bottom->setNfcAvailable(true);
        // The reader keeps the callback and may hold it longer than the screen lives. The QPointer
        // then reads null and the card is ignored.
        QPointer<LoginScreen> self(this);
        m_deps.cards->startNfc(this, [self](const QString &uid) {
            if (self)
                self->tryLogin(uid);
        });
    });
}

// Unlike NFC this asks for no availability first. The returned id is kept for the destructor, and
// the QPointer guards the callback in the same way.
void LoginScreen::startUsbCardListener()
{
    if (!m_deps.cards)
        return;
    QPointer<LoginScreen> self(this);
    m_usbListener = m_deps.cards->addUsbListener([self](const QString &uid) {
        if (self)
            self->tryLogin(uid);
    });
}

// A fifth digit is dropped, also while an attempt is running, because the PIN keeps its four
// digits until it is cleared or shortened. The fourth digit starts the delay; the attempt itself
// comes from the timer.
void LoginScreen::appendDigit(QChar digit)
{
    if (m_pin.size() >= 4 || !digit.isDigit())
        return;
    // A desktop terminal has no haptic actuator: the tick is the key's own press feedback.
    m_pin.append(digit);
    refreshDots();
    if (m_pin.size() == 4)
        m_attemptTimer->start();
}

// Stops a waiting attempt as well: going from "1234" to "123" cancels it, and the next fourth
// digit starts the full delay again. An attempt already sent is not called back.
void LoginScreen::backspace()
{
    if (m_pin.isEmpty())
        return;
    m_pin.chop(1);
    m_attemptTimer->stop();
    refreshDots();
}

// Serves the clear key and a failed PIN sign-in. Stopping the timer keeps a waiting attempt from
// running after the digits are gone.
void LoginScreen::clearPin()
{
    m_pin.clear();
    m_attemptTimer->stop();
    refreshDots();
}

// Without a connectivity watcher the terminal counts as online. The value also goes to AuthService
// and the card readers with each attempt.
bool LoginScreen::isOnline() const
{
    return m_deps.connectivity ? m_deps.connectivity->isOnline() : true;
}

// Without a card number it signs in with the typed PIN, otherwise with the card. The two paths
// differ on failure: a refused card leaves the typed digits alone, a refused PIN clears them.
void LoginScreen::tryLogin(std::optional<QString> nfcUid)
{
    if (!nfcUid) {
        signIn(m_pin);
        return;
    }
    // With no card readers there is no link to look up, so the user sees the message for a card
    // that is not linked.
    if (!m_deps.cards) {
        showErrorToast(this, t(tr::flowLoginCardNotLinked));
        return;
    }
    // The number is brought to upper case here, so cards from the NFC and USB readers are looked
    // up in the same form.
    QCoro::connect(m_deps.cards->signInWithCard(m_auth, upperAscii(*nfcUid), isOnline()), this,
                   [this](const Result<> &signedIn) {
                       if (!signedIn) {
                           // The digits typed so far stay.
                           showErrorToast(this, signedIn.failure().message);
                           return;
                       }
                       // A successful result alone is not enough to leave: the state must also be
                       // authenticated and have a tenant. Otherwise the screen stays where it is.
                       const AuthState &state = m_auth.state();
                       if (state.status == AuthStatus::authenticated && state.tenantId
                           && m_navigate)
                           m_navigate(QStringLiteral("/pos"));
                   });
}

void LoginScreen::signIn(const QString &pin)
{
    QCoro::connect(m_auth.signInWithPin(pin, isOnline()), this, [this](const Result<> &signedIn) {
        if (!signedIn) {
            // Without clearing, the four wrong digits would block the pad, since appendDigit takes
            // no fifth one.
            clearPin();
            showErrorToast(this, signedIn.failure().message);
            return;
        }
        // The same condition as for a card; the state is read after the attempt, not taken from
        // its result.
        const AuthState &state = m_auth.state();
        if (state.status == AuthStatus::authenticated && state.tenantId && m_navigate)
            m_navigate(QStringLiteral("/pos"));
    });
}

// Asks before logging out. The two buttons close the dialog with false or true, and only true goes
// on.
void LoginScreen::confirmChangeBrand()
{
    auto builder = [](AppDialog &dialog) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("changeBrandDialog"));
        content->setMaximumWidth(440);
        DialogScaffold scaffold(*content, dialog, AuthStyle::dialogLook());
        scaffold.setTitle(t(tr::flowLoginChangeBrandTitle));
        auto *body = new QLabel(t(tr::flowLoginChangeBrandBody), content);
        body->setWordWrap(true);
        scaffold.body()->addWidget(body);
        scaffold.actions()->addStretch();
        scaffold.addClosingAction(ButtonRole::text, QStringLiteral("cancelButton"),
                                  t(tr::commonCancel), QVariant(false));
        scaffold.addClosingAction(ButtonRole::destructive, QStringLiteral("deleteBrandButton"),
                                  t(tr::flowLoginDeleteBrand), QVariant(true));
        return content;
    };
    openAppDialogOf<bool>(builder, this, [this](std::optional<bool> answer) {
        // A dialog closed without either button gives no value, which counts as a no.
        if (!answer.value_or(false))
            return;
        // The move to "/setup/brand" waits until the logout has finished, so the setup step does
        // not start while it is still running.
        QCoro::connect(m_auth.logout(true), this, [this] {
            if (m_navigate)
                m_navigate(QStringLiteral("/setup/brand"));
        });
    });
}

// Shows logo, version and contact lines. The dialog has no result to act on, so nothing follows
// when it closes.
void LoginScreen::showAbout()
{
    auto builder = [](AppDialog &dialog) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("aboutDialog"));
        content->setMaximumWidth(380);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(24, 22, 24, 16);
        column->setSpacing(10);
        column->addWidget(new BrandLogo(96, 80, 40, content));
        auto *version = new QLabel(QStringLiteral("v") + terminalVersion(), content);
        version->setAlignment(Qt::AlignCenter);
        version->setProperty("secondary", true);
        column->addWidget(version);
        column->addWidget(hairline(content));
        // The contact rows get an empty action, which makes them plain text without a hand cursor.
        column->addWidget(new InfoRow(AuthGlyph::business, AuthBrand::website, {}, content));
        column->addWidget(new InfoRow(AuthGlyph::phone, AuthBrand::supportPhone, {}, content));
        column->addWidget(new InfoRow(AuthGlyph::email, AuthBrand::supportEmail, {}, content));
        column->addWidget(hairline(content));
        auto *close = new QPushButton(t(tr::flowAuthClose), content);
        close->setObjectName(QStringLiteral("closeButton"));
        // The dialog is both the captured reference and the connection's context, so the lambda
        // cannot run after the dialog is destroyed.
        QObject::connect(close, &QPushButton::clicked, &dialog,
                         [&dialog] { dialog.closeWith(std::nullopt); });
        column->addWidget(close);
        return content;
    };
    openAppDialog(builder, this);
}

// Reads the offer again at the click, so the address belongs to the release known at that moment.
// It does not test whether that release is newer; the banner holding the button is shown only
// then.
void LoginScreen::download()
{
    if (!m_deps.updates)
        return;
    const std::optional<LoginUpdateOffer> offer = m_deps.updates->state();
    if (!offer)
        return;
    // Only a secure address is handed to the browser.
    if (!isHttpsAddress(offer->downloadUrl)) {
        qCWarning(lcAuthScreens) << "update address not opened (not https)";
        return;
    }
    // StrictMode turns a malformed address into an invalid QUrl instead of repairing it, and
    // trimming first keeps stray blanks from causing that.
    m_deps.openUrl(QUrl(offer->downloadUrl.trimmed(), QUrl::StrictMode));
}

// Prefers the current tenant's name, then the cached one, then the product name. An empty name is
// skipped like a missing one. Used for both the hero title and the bottom bar.
QString LoginScreen::venueName() const
{
    const AuthState &state = m_auth.state();
    if (state.tenantName && !state.tenantName->isEmpty())
        return *state.tenantName;
    if (state.cachedTenantName && !state.cachedTenantName->isEmpty())
        return *state.cachedTenantName;
    return AuthBrand::productName;
}

QString LoginScreen::terminalName() const
{
    // Trimmed, so a name made only of blanks counts as not set and the device name or the
    // translated default is used.
    const QString configured =
            m_deps.hardware ? m_deps.hardware->state().terminalName.trimmed() : QString();
    if (!configured.isEmpty())
        return configured;
    return m_deps.deviceName.isEmpty() ? t(tr::authDefaultTerminalName) : m_deps.deviceName;
}

// Recomputes everything from the services, whichever signal called it, so the order in which
// signals arrive does not matter. Reads no texts of its own beyond the names; labels belong to
// retranslate.
void LoginScreen::refresh()
{
    if (m_closed)
        return;
    const bool online = isOnline();
    showLoginBackground(*m_hero,
                        resolveLoginBackground(loginBackgroundChoice(
                                m_settings.state().loginBackground, m_customBackground)));
    m_hero->setTitle(venueName());
    m_hero->setActive(online);
    m_wifi->setOnline(online);
    m_bottom->setTerminalName(terminalName());
    m_bottom->setVenueName(venueName());
    // Follows the state of AuthService and not the key presses, so it turns for a card sign-in too
    // whenever the status is loading.
    m_spinner->setVisible(m_auth.state().status == AuthStatus::loading);
    refreshDots();
    refreshBanner();
}

// Dot i is filled while i is below the number of typed digits: with two digits, dots 0 and 1 are
// filled and 2 and 3 are rings.
void LoginScreen::refreshDots()
{
    for (int i = 0; i < m_dots.size(); ++i)
        static_cast<PinDot *>(m_dots[i])->setFilled(i < m_pin.size());
}

// Hidden without a source, without an offer, or when the offer is not newer than the running
// version. The line is written only when shown, because only then is there sure to be an offer to
// read.
void LoginScreen::refreshBanner()
{
    const std::optional<LoginUpdateOffer> offer =
            m_deps.updates ? m_deps.updates->state() : std::nullopt;
    const bool show = offer && offer->isUpdateAvailable();
    m_banner->setVisible(show);
    if (show)
        m_bannerLine->setText(QStringLiteral("v") + terminalVersion() + QStringLiteral(" → v")
                              + offer->latest);
}

// Sets the fixed texts, then ends with refresh, because the default terminal name is translated as
// well and has to reach the bottom bar. The dialogs are not touched; they take their texts when
// opened.
void LoginScreen::retranslate()
{
    m_support->setText(t(tr::flowAuthSupport));
    m_menuButton->setToolTip(t(tr::flowAuthMenuTooltip));
    if (QMenu *menu = m_menuButton->menu(); menu && !menu->actions().isEmpty())
        menu->actions().constFirst()->setText(t(tr::flowLoginChangeBrandTitle));
    m_bannerTitle->setText(t(tr::flowLoginUpdateAvailableTitle));
    m_bannerButton->setText(t(tr::flowLoginUpdateButton));
    m_header->setText(t(tr::flowLoginPinHeader));
    m_wifi->retranslate();
    m_bottom->retranslate();
    refresh();
}

} // namespace velmora::pos
