#include "ui/widgets/ConnectionStatusIcon.h"

#include "core/async/Detached.h"
#include "core/i18n/TranslationsProvider.h"
#include "i18n/TextKeys.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Symbols drawn as text glyphs until the shared icon set exists.
QString glyphFor(ConnectionBanner::Symbol symbol)
{
    switch (symbol) {
    case ConnectionBanner::Symbol::wifiOff: return QStringLiteral("⚠");
    case ConnectionBanner::Symbol::cloudOff: return QStringLiteral("☁✕");
    case ConnectionBanner::Symbol::cloudDone: return QStringLiteral("☁✓");
    case ConnectionBanner::Symbol::cloudSync: return QStringLiteral("☁⟳");
    }
    return {};
}
} // namespace

ConnectionStatusIcon::ConnectionStatusIcon(QWidget *parent)
    : ConnectionStatusIcon(connectionStatusProvider(), parent)
{
}

ConnectionStatusIcon::ConnectionStatusIcon(ConnectionStatusNotifier &notifier, QWidget *parent)
    : QWidget(parent)
    , m_notifier(notifier)
{
    setCursor(Qt::PointingHandCursor);
    connect(&m_notifier, &ConnectionStatusNotifier::changed, this, &ConnectionStatusIcon::rebuild);
    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &ConnectionStatusIcon::rebuild);
    if (SyncStatusSource *sync = SyncStatusSource::current())
        connect(sync, &SyncStatusSource::statusChanged, this, &ConnectionStatusIcon::onSync);
    rebuild();
}

void ConnectionStatusIcon::onSync(const SyncProgress &progress)
{
    m_waiting = progress.waitingCount();
    m_lastSyncAt = progress.lastSyncAt;
    rebuild();
}

void ConnectionStatusIcon::rebuild()
{
    m_banner = ConnectionBanner::resolve(m_notifier.state(), m_waiting,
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
        const QRectF circle(width() - 17, 1, 16, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ConnectionBanner::kPending);
        painter.drawEllipse(circle);
        font.setPixelSize(9);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(circle, Qt::AlignCenter, badge);
    }
}

void ConnectionStatusIcon::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openDetails()->open();
}

QDialog *ConnectionStatusIcon::openDetails()
{
    auto *sheet = new ConnectionDetailsSheet(m_notifier, m_banner, m_waiting, m_lastSyncAt,
                                             translationsProvider().state(), window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    return sheet;
}

ConnectionDetailsSheet::ConnectionDetailsSheet(ConnectionStatusNotifier &notifier,
                                               const ConnectionBanner &banner, int waiting,
                                               std::optional<QDateTime> lastSyncAt,
                                               const Translations &t, QWidget *parent)
    : QDialog(parent)
    , m_notifier(notifier)
{
    setModal(true);
    setObjectName(QStringLiteral("connectionDetailsSheet"));
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    auto *handle = new QFrame;
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background:#CCCCCC;border-radius:2px;"));
    column->addWidget(handle, 0, Qt::AlignHCenter);

    auto *symbol = new QLabel(glyphFor(banner.symbol));
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setFixedSize(56, 56);
    QColor disc = banner.color;
    disc.setAlphaF(0.15f);
    symbol->setStyleSheet(
            QStringLiteral("color:%1;background:%2;border-radius:28px;font-size:24px;")
                    .arg(banner.color.name(), disc.name(QColor::HexArgb)));
    column->addWidget(symbol, 0, Qt::AlignHCenter);

    auto *title = new QLabel(ConnectionBanner::titleFor(banner.tag, t));
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-weight:600;font-size:17px;"));
    column->addWidget(title);
    auto *description = new QLabel(ConnectionBanner::descriptionFor(banner.tag, t));
    description->setObjectName(QStringLiteral("description"));
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    description->setStyleSheet(QStringLiteral("color:#6B7280;"));
    column->addWidget(description);

    const auto statRow = [&](const QString &glyph, const QString &label, const QString &value,
                             const QColor &color, const QString &name) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(glyph));
        row->addWidget(new QLabel(label), 1);
        auto *valueLabel = new QLabel(value);
        valueLabel->setObjectName(name);
        valueLabel->setStyleSheet(QStringLiteral("font-weight:bold;color:%1;").arg(color.name()));
        row->addWidget(valueLabel);
        column->addLayout(row);
    };
    statRow(QStringLiteral("⇪"), t.t(tr::catConnStatTitleSyncPending),
            QString::number(waiting) + t.t(tr::catConnStatOperationsSuffix),
            waiting == 0 ? ConnectionBanner::kSuccess : ConnectionBanner::kPending,
            QStringLiteral("waitingValue"));
    statRow(QStringLiteral("◷"), t.t(tr::catConnStatLastSync),
            lastSyncAt ? QLocale(t.languageCode())
                                 .toString(*lastSyncAt, QStringLiteral("dd MMM HH:mm:ss"))
                       : t.t(tr::catConnStatNotYet),
            QColor(0x6B, 0x72, 0x80), QStringLiteral("lastSyncValue"));

    auto *buttons = new QHBoxLayout;
    auto *recheckButton = new QPushButton(t.t(tr::catConnRecheck));
    recheckButton->setObjectName(QStringLiteral("recheck"));
    auto *syncButton = new QPushButton(t.t(tr::catConnSyncNow));
    syncButton->setObjectName(QStringLiteral("syncNow"));
    syncButton->setStyleSheet(QStringLiteral("background:#0D9BAA;color:white;"));
    buttons->addWidget(recheckButton, 1);
    buttons->addWidget(syncButton, 1);
    column->addLayout(buttons);
    connect(recheckButton, &QPushButton::clicked, this, &ConnectionDetailsSheet::recheck);
    connect(syncButton, &QPushButton::clicked, this, &ConnectionDetailsSheet::syncNow);

    const QString tip = banner.tag == QStringLiteral("📡") ? t.t(tr::catConnTipOffline)
            : banner.tag == QStringLiteral("🔴")           ? t.t(tr::catConnTipServerDown)
                                                           : QString();
    if (!tip.isEmpty()) {
        auto *tipLabel = new QLabel(QStringLiteral("💡 ") + tip);
        tipLabel->setObjectName(QStringLiteral("tip"));
        tipLabel->setWordWrap(true);
        tipLabel->setStyleSheet(
                QStringLiteral("background:#FFF7E6;border:1px solid "
                               "#FFDFA3;color:#4E342E;border-radius:8px;padding:8px;"));
        column->addWidget(tipLabel);
    }
    column->addStretch();
}

void ConnectionDetailsSheet::recheck()
{
    // The sheet keeps the values it opened with; the top-bar icon follows.
    startDetached(m_notifier.refresh(), "connection recheck");
}

void ConnectionDetailsSheet::syncNow()
{
    SyncStatusSource *sync = SyncStatusSource::current();
    if (!sync) {
        close();
        return;
    }
    QCoro::connect(sync->syncNow(), this, [this] { close(); });
}
