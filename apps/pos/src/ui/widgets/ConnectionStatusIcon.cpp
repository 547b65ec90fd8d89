/*
 * Shows the connection state as a clickable icon with a badge, and opens a dialog with the
 * details. Signals from the connection notifier, the translations, the sync source and the auth
 * service all end in rebuild, which picks the current banner and schedules a repaint; painting and
 * the details dialog then read that stored banner. An expired session takes precedence over the
 * connection state: it changes the icon, brings up the renewal prompt and redirects clicks to it.
 * The details dialog works on copies taken when it opens, so later changes reach the icon but not
 * an open dialog.
 */
#include "ui/widgets/ConnectionStatusIcon.h"

#include "theme/TextScale.h"
#include "platform/async/Detached.h"
#include "core/auth/AuthService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/cat.h"
#include "uikit/AppDialog.h"
#include "uikit/WidgetStyle.h"
#include "uikit/DataLabel.h"
#include "ui/widgets/SessionRenewalDialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {
constexpr int kSheetWidth = 400;
constexpr int kSymbolDisc = 56;
constexpr int kSymbolPx = 24;
constexpr int kTitlePx = 17;
constexpr qreal kTipRadius = 8;

// Symbols drawn as text glyphs until the shared icon set exists.
QString glyphFor(ConnectionBanner::Symbol symbol)
{
    switch (symbol) {
    case ConnectionBanner::Symbol::wifiOff: return QStringLiteral("⚠");
    case ConnectionBanner::Symbol::cloudOff: return QStringLiteral("☁✕");
    case ConnectionBanner::Symbol::cloudDone: return QStringLiteral("☁✓");
    case ConnectionBanner::Symbol::cloudSync: return QStringLiteral("☁⟳");
    case ConnectionBanner::Symbol::locked: return QStringLiteral("🔒");
    }
    // The switch has no default, so a compiler can warn when a new symbol is left out; this return
    // only covers values outside the enum.
    return {};
}
} // namespace

// Without an auth service sessionExpired is always false, so this form never shows the locked
// banner or asks for a renewal.
ConnectionStatusIcon::ConnectionStatusIcon(ConnectionStatusNotifier &notifier,
                                           SyncStatusSource *sync, QWidget *parent)
    : ConnectionStatusIcon(notifier, sync, nullptr, parent)
{
}

// The sync source and auth service may be null, and their signals are then simply not connected.
// The notifier is required and must outlive the icon.
ConnectionStatusIcon::ConnectionStatusIcon(ConnectionStatusNotifier &notifier,
                                           SyncStatusSource *sync, AuthService *auth,
                                           QWidget *parent)
    : QWidget(parent)
    , m_notifier(notifier)
    , m_sync(sync)
    , m_auth(auth)
{
    setCursor(Qt::PointingHandCursor);
    connect(&m_notifier, &ConnectionStatusNotifier::changed, this, &ConnectionStatusIcon::rebuild);
    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &ConnectionStatusIcon::rebuild);
    if (m_sync)
        connect(m_sync, &SyncStatusSource::statusChanged, this, &ConnectionStatusIcon::onSync);
    if (m_auth)
        connect(m_auth, &AuthService::changed, this, &ConnectionStatusIcon::onSession);
    // Gives the banner its values before the first paint, without waiting for a signal.
    rebuild();
}

bool ConnectionStatusIcon::sessionExpired() const
{
    // Signed in is part of the test, so an expired flag left on a signed-out state does not lead
    // to a prompt.
    return m_auth && m_auth->state().isSignedIn() && m_auth->state().sessionExpired;
}

// Runs on every auth change and reads the state from m_auth again through sessionExpired, not from
// the argument. The prompt appears by itself once per expiry; m_asked remembers that across
// repeated signals.
void ConnectionStatusIcon::onSession(const AuthState &)
{
    rebuild();
    if (!sessionExpired()) {
        // Once the session is valid or the user has signed out, the flag is cleared so that the
        // next expiry asks again, and a prompt still open is closed because it has nothing left to
        // renew.
        m_asked = false;
        if (m_prompt)
            m_prompt->closeWith(std::nullopt);
        return;
    }
    // A hidden icon does not ask; m_asked stays false and showEvent catches up when the icon
    // appears.
    if (!m_asked && isVisible())
        askForPin();
}

void ConnectionStatusIcon::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Covers a session that expired while the icon was hidden or before it was first shown.
    // Showing the icon again does not repeat a prompt that was already raised.
    if (sessionExpired() && !m_asked)
        askForPin();
}

// Callers must have checked sessionExpired first, since that also proves m_auth is not null before
// it is dereferenced here. A click calls this whatever m_asked says, so the user can bring the
// prompt back after dismissing it.
void ConnectionStatusIcon::askForPin()
{
    // Set before the dialog opens, so an auth change arriving meanwhile does not ask a second
    // time.
    m_asked = true;
    if (!m_prompt)
        m_prompt = SessionRenewalDialog::open(*m_auth, m_sync.data(), this);
}

void ConnectionStatusIcon::onSync(const SyncProgress &progress)
{
    // Count and time are stored because rebuild and openDetails need them long after this signal
    // has passed.
    m_waiting = progress.waitingCount();
    m_lastSyncAt = progress.lastSyncAt;
    rebuild();
}

void ConnectionStatusIcon::rebuild()
{
    // The expired session is tested first because a working connection would otherwise show a
    // green or orange state. Texts are looked up on each call, which is why a language change only
    // has to call rebuild.
    m_banner = sessionExpired() ? ConnectionBanner::sessionExpired(translationsProvider().state())
                                : ConnectionBanner::resolve(m_notifier.state(), m_waiting,
                                                            translationsProvider().state());
    setToolTip(m_banner.label);
    update();
}

void ConnectionStatusIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(m_banner.color);
    painter.drawText(rect(), Qt::AlignCenter, glyphFor(m_banner.symbol));
    const QString badge = badgeText();
    if (!badge.isEmpty()) {
        // A 16 px circle in the top right corner, 1 px from both edges: at a width of 40 it runs
        // from x = 23 to 39.
        const QRectF circle(width() - 17, 1, 16, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::color(Semantic::pending));
        painter.drawEllipse(circle);
        font.setPixelSize(TextScale::pixels(9));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(AppTheme::color(Semantic::onColour));
        painter.drawText(circle, Qt::AlignCenter, badge);
    }
}

void ConnectionStatusIcon::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must be inside the icon, so pressing and then dragging off it cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (sessionExpired())
        askForPin();
    else
        openDetails();
}

// Everything the dialog shows is copied into locals first, so the builder does not capture this
// and its values cannot shift when a signal triggers rebuild. The sync pointer may be null, which
// the dialog's syncNow handles.
AppDialog *ConnectionStatusIcon::openDetails()
{
    const ConnectionBanner banner = m_banner;
    const int waiting = m_waiting;
    const std::optional<QDateTime> lastSyncAt = m_lastSyncAt;
    ConnectionStatusNotifier &notifier = m_notifier;
    SyncStatusSource *sync = m_sync.data();
    return openAppDialog(
            [&notifier, sync, banner, waiting, lastSyncAt](AppDialog &dialog) -> QWidget * {
                return new ConnectionDetailsDialog(dialog, notifier, sync, banner, waiting,
                                                   lastSyncAt, translationsProvider().state());
            },
            this);
}

// Lays out the sheet from top to bottom once, from the values passed in; nothing here connects to
// the notifier or the sync source to update it later. The banner's tag selects title, description
// and tip, so all three match the icon that was clicked.
ConnectionDetailsDialog::ConnectionDetailsDialog(AppDialog &dialog,
                                                 ConnectionStatusNotifier &notifier,
                                                 SyncStatusSource *sync,
                                                 const ConnectionBanner &banner, int waiting,
                                                 std::optional<QDateTime> lastSyncAt,
                                                 const Translations &t)
    : m_dialog(&dialog)
    , m_notifier(notifier)
    , m_sync(sync)
{
    setObjectName(QStringLiteral("connectionDetailsDialog"));
    setFixedWidth(kSheetWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 16);
    column->setSpacing(10);

    auto *handle = new RoundedPanel(AppTheme::color(Semantic::sheetHandle), QColor(), 2, this);
    handle->setFixedSize(40, 4);
    column->addWidget(handle, 0, Qt::AlignHCenter);

    QColor disc = banner.color;
    disc.setAlphaF(0.15f);
    // Half the side as radius makes the 56 px square a circle.
    auto *symbolDisc = new RoundedPanel(disc, QColor(), kSymbolDisc / 2.0, this);
    symbolDisc->setFixedSize(kSymbolDisc, kSymbolDisc);
    auto *discLayout = new QVBoxLayout(symbolDisc);
    discLayout->setContentsMargins(0, 0, 0, 0);
    auto *symbol = new QLabel(glyphFor(banner.symbol), symbolDisc);
    symbol->setAlignment(Qt::AlignCenter);
    setTextStyle(symbol, kSymbolPx);
    setTextColor(symbol, banner.color);
    discLayout->addWidget(symbol);
    column->addWidget(symbolDisc, 0, Qt::AlignHCenter);

    auto *title = new QLabel(ConnectionBanner::titleFor(banner.tag, t), this);
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    setTextStyle(title, kTitlePx, QFont::DemiBold);
    column->addWidget(title);
    auto *description = new QLabel(ConnectionBanner::descriptionFor(banner.tag, t), this);
    description->setObjectName(QStringLiteral("description"));
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    setTextColor(description, AppTheme::textSecondary());
    column->addWidget(description);

    // Adds one line of glyph, label and value to the column. The label takes the stretch, which
    // pushes the values to the right edge, and the name goes on the value label so that it can be
    // found by object name.
    const auto statRow = [&](const QString &glyph, const QString &label, const QString &value,
                             const QColor &color, const QString &name) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(glyph, this));
        row->addWidget(new QLabel(label, this), 1);
        auto *valueLabel = new DataLabel(value, this);
        valueLabel->setObjectName(name);
        QFont bold = valueLabel->font();
        bold.setBold(true);
        valueLabel->setFont(bold);
        setTextColor(valueLabel, color);
        row->addWidget(valueLabel);
        column->addLayout(row);
    };
    statRow(QStringLiteral("⇪"), t.t(tr::catConnStatTitleSyncPending),
            QString::number(waiting) + t.t(tr::catConnStatOperationsSuffix),
            waiting == 0 ? AppTheme::color(Semantic::synced) : AppTheme::color(Semantic::pending),
            QStringLiteral("waitingValue"));
    // The app's language, not the system's, decides the month name; English gives for example 05
    // Mar 14:07:09. Without any sync so far a text stands in for the time.
    statRow(QStringLiteral("◷"), t.t(tr::catConnStatLastSync),
            lastSyncAt ? QLocale(t.languageCode())
                                 .toString(*lastSyncAt, QStringLiteral("dd MMM HH:mm:ss"))
                       : t.t(tr::catConnStatNotYet),
            AppTheme::textSecondary(), QStringLiteral("lastSyncValue"));

    auto *buttons = new QHBoxLayout;
    auto *recheckButton = new QPushButton(t.t(tr::catConnRecheck), this);
    recheckButton->setObjectName(QStringLiteral("recheck"));
    auto *syncButton = new QPushButton(t.t(tr::catConnSyncNow), this);
    syncButton->setObjectName(QStringLiteral("syncNow"));
    buttons->addWidget(recheckButton, 1);
    buttons->addWidget(syncButton, 1);
    column->addLayout(buttons);
    connect(recheckButton, &QPushButton::clicked, this, &ConnectionDetailsDialog::recheck);
    connect(syncButton, &QPushButton::clicked, this, &ConnectionDetailsDialog::syncNow);

    // Only the offline and server-down tags have a tip; for the others the text stays empty and no
    // panel is added.
    const QString tip = banner.tag == QStringLiteral("📡") ? t.t(tr::catConnTipOffline)
            : banner.tag == QStringLiteral("🔴")           ? t.t(tr::catConnTipServerDown)
                                                           : QString();
    if (!tip.isEmpty()) {
        auto *tipPanel = new RoundedPanel(AppTheme::color(Semantic::tipFill),
                                          AppTheme::color(Semantic::tipEdge), kTipRadius, this);
        auto *tipLayout = new QVBoxLayout(tipPanel);
        tipLayout->setContentsMargins(8, 8, 8, 8);
        auto *tipLabel = new QLabel(QStringLiteral("💡 ") + tip, tipPanel);
        tipLabel->setObjectName(QStringLiteral("tip"));
        tipLabel->setWordWrap(true);
        // The tip's panel is pale in every theme: its text stays dark.
        setTextColor(tipLabel, AppTheme::color(Semantic::tipText));
        tipLayout->addWidget(tipLabel);
        column->addWidget(tipPanel);
    }
}

// Leaves the dialog open, unlike syncNow, which closes it.
void ConnectionDetailsDialog::recheck()
{
    // The sheet keeps the values it opened with; the top-bar icon follows.
    startDetached(m_notifier.refresh(), "connection recheck");
}

void ConnectionDetailsDialog::syncNow()
{
    SyncStatusSource *sync = m_sync.data();
    // With no sync source there is nothing to wait for, so the button just closes the dialog.
    if (!sync) {
        if (m_dialog)
            m_dialog->closeWith(std::nullopt);
        return;
    }
    // The dialog stays open while the sync runs and closes when it ends. Passing this as context
    // drops the callback if the sheet is destroyed first, and m_dialog is checked again because
    // the surrounding dialog may have gone in the meantime.
    QCoro::connect(sync->syncNow(), this, [this] {
        if (m_dialog)
            m_dialog->closeWith(std::nullopt);
    });
}

} // namespace velmora::pos
