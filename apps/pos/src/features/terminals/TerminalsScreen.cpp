/*
 * Draws the local network's terminals from snapshots of the LAN service. A role event or a timer
 * tick calls refresh, which gathers role, master, address and peers into a Shown and compares it
 * with the one drawn last. Only a difference reaches draw, which rebuilds the whole panel from
 * that snapshot. The row helpers take plain values and keep no state, so the rows follow from the
 * Shown handed to draw.
 */
#include "features/terminals/TerminalsScreen.h"

#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/route.h"
#include "platform/i18n/keys/term.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/PageFrame.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kContentMaxWidth = 720;
constexpr int kRowPx = 15;
constexpr int kSmallPx = 13;
constexpr int kIconPx = 22;

// Renders at the parent's pixel ratio so that the icon stays sharp on a scaled display.
QLabel *terminalsIcon(const QString &name, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::named(name).pixmap(kIconPx, colour, parent->devicePixelRatioF()));
    return label;
}

// A role badge: the text in its colour, bold, on that colour at 12 % opacity.
DataLabel *roleBadge(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *badge = new DataLabel(text, parent);
    const QColor fill = AppTheme::mix(AppTheme::surface(), colour, 0.12);
    // Deepened only as far as the text must be to read on its tint.
    const QColor ink = AppTheme::withContrast(AppTheme::signalText(colour),
                                              AppTheme::textPrimary2(), {fill}, 4.5);
    // QColor::name() writes #rrggbb without alpha, which is why the fill is mixed with the surface
    // beforehand instead of being given as a translucent colour.
    badge->setStyleSheet(
            QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 3px 10px;")
                    .arg(fill.name(), ink.name()));
    setTextStyle(badge, kSmallPx, QFont::Bold);
    return badge;
}

QColor masterColour()
{
    return AppTheme::color(Semantic::synced); // green #16A34A in every theme
}

QWidget *selfRow(LanRole role, const QString &address, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("terminalsSelf"));
    row->setMinimumHeight(AppTheme::kMinTouchSize);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(12);
    line->addWidget(terminalsIcon(QStringLiteral("computer"), AppTheme::textPrimary2(), row));
    auto *text = new DataLabel(t(tr::termThisDevice).arg(address), row);
    text->setObjectName(QStringLiteral("terminalsSelfAddress"));
    setTextStyle(text, kRowPx, QFont::DemiBold);
    setTextColor(text, AppTheme::textPrimary2());
    line->addWidget(text, 1);
    DataLabel *badge = nullptr;
    // Each case has to set the badge, since it is used right after the switch without a null
    // check; a new role needs a case here.
    switch (role) {
    case LanRole::master: badge = roleBadge(t(tr::termMaster), masterColour(), row); break;
    case LanRole::slave:
        badge = roleBadge(t(tr::termSlave), AppTheme::color(Semantic::info), row); // #2563EB
        break;
    case LanRole::standalone:
        badge = roleBadge(t(tr::termAlone), AppTheme::textMuted(), row);
        break;
    }
    badge->setObjectName(QStringLiteral("terminalsSelfBadge"));
    line->addWidget(badge);
    return row;
}

// Puts the master badge right beside the address, which is not stretched, and lets the stretch
// after it push the dot and the uptime to the far end.
QWidget *peerRow(const LanPeer &peer, bool isMaster, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("terminalsPeer_") + peer.deviceId);
    row->setMinimumHeight(AppTheme::kMinTouchSize);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(12);
    line->addWidget(terminalsIcon(QStringLiteral("lan"), AppTheme::textSecondary(), row));
    auto *address = new DataLabel(peer.ip, row);
    address->setObjectName(QStringLiteral("terminalsPeerAddress"));
    setTextStyle(address, kRowPx);
    setTextColor(address, AppTheme::textPrimary2());
    line->addWidget(address);
    if (isMaster) {
        DataLabel *badge = roleBadge(t(tr::termMaster), masterColour(), row);
        badge->setObjectName(QStringLiteral("terminalsPeerMaster"));
        line->addWidget(badge);
    }
    line->addStretch(1);
    // The dot says the peer is heard; the minutes are those of its last announcement.
    auto *dot = new QLabel(row);
    dot->setObjectName(QStringLiteral("terminalsPeerDot"));
    dot->setFixedSize(8, 8);
    // A radius of 4 on an 8 by 8 label makes a full circle.
    dot->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 4px;").arg(masterColour().name()));
    line->addWidget(dot);
    // Divides by 60 to get minutes: an uptime of 180 reads as 3.
    auto *uptime = new DataLabel(t(tr::termUptime).arg(peer.uptime / 60), row);
    uptime->setObjectName(QStringLiteral("terminalsPeerUptime"));
    setTextStyle(uptime, kSmallPx);
    setTextColor(uptime, AppTheme::textSecondary());
    line->addWidget(uptime);
    return row;
}

} // namespace

// Decides whether refresh redraws, so a field added to Shown must be compared here or its changes
// would stay off the screen. Lists compare element by element, so the same peers in another order
// also count as a difference.
bool TerminalsScreen::Shown::operator==(const Shown &other) const
{
    return role == other.role && masterDeviceId == other.masterDeviceId && address == other.address
            && peers == other.peers;
}

// Lays out the empty panel first, because refresh at the end already fills m_rows. The back
// function is read from m_sources, as the parameter has been moved from.
TerminalsScreen::TerminalsScreen(TerminalsSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("terminalsScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const PageTopBar top = makePageTopBar(QStringLiteral("terminals"), t(tr::routeTerminals),
                                          m_sources.back, this);
    top.back->setToolTip(t(tr::commonBack));
    column->addWidget(top.bar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *outer = new QWidget(scroll);
    auto *centring = new QHBoxLayout(outer);
    centring->setContentsMargins(24, 16, 24, 24);
    auto *content = new QWidget(outer);
    // Caps the panel's width and lets the layout centre it: of a 1200 px viewport, 1152 px lie
    // between the margins, which leaves 216 px free on each side of the 720.
    content->setMaximumWidth(kContentMaxWidth);
    centring->addWidget(content, 1);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    m_panel = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, content);
    m_panel->setObjectName(QStringLiteral("terminalsPanel"));
    m_rows = new QVBoxLayout(m_panel);
    m_rows->setContentsMargins(0, 4, 0, 4);
    m_rows->setSpacing(0);
    contentColumn->addWidget(m_panel);
    contentColumn->addStretch(1);
    scroll->setWidget(outer);
    column->addWidget(scroll, 1);

    // The only event listened to is a role change; a peer that comes or goes is noticed at the
    // next tick.
    m_sources.lan.onRoleChanged(this, [this] { refresh(); });
    m_ticker.setInterval(m_sources.tick);
    connect(&m_ticker, &QTimer::timeout, this, &TerminalsScreen::refresh);
    m_ticker.start();
    refresh();
}

// The first call finds m_shown empty and so draws in any case. Skipping equal snapshots spares the
// widgets from being deleted and rebuilt at every tick.
void TerminalsScreen::refresh()
{
    const LanSyncServiceInterface &lan = m_sources.lan;
    Shown shown{.role = lan.role(),
                .masterDeviceId = lan.status().masterDeviceId,
                .address = lan.localAddress(),
                .peers = lan.peers()};
    if (m_shown && *m_shown == shown)
        return;
    // Drawn before the move, which hands the snapshot's contents to m_shown.
    draw(shown);
    m_shown = std::move(shown);
}

void TerminalsScreen::draw(const Shown &shown)
{
    // Deleting a layout item leaves its widget alive, so the widget is deleted first and then the
    // item.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }

    auto *header = new QWidget(m_panel);
    auto *headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(16, 12, 16, 12);
    headerLine->setSpacing(10);
    headerLine->addWidget(
            terminalsIcon(QStringLiteral("cell_tower"), AppTheme::controlText(), header));
    auto *heading = new DataLabel(t(tr::termLiveHeader), header);
    setTextStyle(heading, kSmallPx, QFont::Bold);
    setTextColor(heading, AppTheme::textSecondary());
    headerLine->addWidget(heading, 1);
    // This terminal counts too: two peers give 3, none gives 1.
    auto *count = new DataLabel(t(tr::termCount).arg(shown.peers.size() + 1), header);
    count->setObjectName(QStringLiteral("terminalsCount"));
    setTextStyle(count, kSmallPx, QFont::DemiBold);
    setTextColor(count, AppTheme::textSecondary());
    headerLine->addWidget(count);
    m_rows->addWidget(header);
    m_rows->addWidget(hairline(m_panel));

    m_rows->addWidget(selfRow(shown.role, shown.address, m_panel));
    if (shown.peers.isEmpty()) {
        auto *empty = new DataLabel(t(tr::termEmpty), m_panel);
        empty->setObjectName(QStringLiteral("terminalsEmpty"));
        empty->setWordWrap(true);
        empty->setContentsMargins(16, 12, 16, 16);
        setTextStyle(empty, kSmallPx);
        setTextColor(empty, AppTheme::textSecondary());
        m_rows->addWidget(hairline(m_panel));
        m_rows->addWidget(empty);
        return;
    }
    for (const LanPeer &peer : shown.peers) {
        // The line goes before each row, so the last peer has none below it.
        m_rows->addWidget(hairline(m_panel));
        // Keeps two empty ids from comparing equal, which would mark a peer as master while no
        // master id is set.
        const bool isMaster =
                !shown.masterDeviceId.isEmpty() && peer.deviceId == shown.masterDeviceId;
        m_rows->addWidget(peerRow(peer, isMaster, m_panel));
    }
}

} // namespace velmora::pos
