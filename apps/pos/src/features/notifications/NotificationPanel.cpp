/*
 * Builds the notification drop-down: a header with unread count and connection state, a low-stock
 * section, the order rows and an empty note. build() makes the fixed widgets once, retranslate()
 * fills their texts, and the refresh methods copy the holders' current state into them whenever a
 * holder reports a change. Low-stock rows are thrown away and remade on each refresh, while order
 * rows are matched by key and reused, so that an answer under way survives. Taps leave through the
 * action callbacks.
 */
#include "NotificationPanel.h"

#include "FloatingMessage.h"
#include "NotificationRow.h"
#include "NotificationStyle.h"

#include "platform/api/ApiClient.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/inventory/StockQuantity.h"
#include "core/realtime/LowStockNotifier.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/realtime/SocketStatusNotifier.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/nav.h"
#include "platform/i18n/keys/notif.h"
#include "uikit/WidgetStyle.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

using namespace NotificationStyle;

const QString kInventory = QStringLiteral("/settings/inventory");

// "3", "2.50", "1.01" for 1.005: the inventory's one number display.
QString stockText(double stock)
{
    // A value that cannot be turned into a quantity is shown as the default StockQuantity.
    return StockQuantity::fromDouble(stock).value_or(StockQuantity()).display();
}

QLabel *iconLabel(const QString &name, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Rendered at the parent's pixel ratio so the glyph stays sharp on scaled screens.
    label->setPixmap(AppIcons::named(name).pixmap(size, color, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

QFrame *divider(QWidget *parent, int thickness)
{
    QFrame *line = hairline(parent);
    line->setFixedHeight(thickness);
    return line;
}

// A list that grows with its rows up to `maxHeight` and scrolls beyond.
QScrollArea *boundedList(QWidget *parent, QVBoxLayout *&rows)
{
    // The scroll area owns the content widget and the content owns the layout; `rows` only hands
    // the caller a pointer to fill. The height is not bounded here but by fitList(), once there
    // are rows.
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    scroll->setWidget(content);
    return scroll;
}

// Fixes the list's height to what its rows need, at most `maxHeight`. Call it after the rows have
// changed, as the height does not follow them by itself.
void fitList(QScrollArea *scroll, int maxHeight)
{
    QLayout *layout = scroll->widget()->layout();
    // The panel's column has a 1 px margin on both sides, so the list is 2 px narrower than the
    // panel.
    const int width = NotificationPanel::kWidth - 2;
    // Brings the layout up to date with rows just added or removed before it is measured.
    layout->activate();
    // Wrapping text makes the height depend on the width, so the plain size hint serves only
    // layouts without such rows.
    const int natural = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                    : layout->totalSizeHint().height();
    scroll->setFixedHeight(std::min(natural, maxHeight));
}

// One low-stock entry: tap opens the inventory, the cross removes it.
class LowStockRow : public QWidget
{
public:
    LowStockRow(const LowStockNotification &entry, std::function<void()> open,
                std::function<void()> dismiss, QWidget *parent)
        : QWidget(parent)
        , m_open(std::move(open))
    {
        setObjectName(QStringLiteral("notifStockRow"));
        // Lets a row be told apart by its product, since all the rows share one object name.
        setProperty("productId", entry.productId);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kMargin, 4, 4, 4);
        row->setSpacing(kGap);
        row->addWidget(iconLabel(QStringLiteral("inventory_2"), 20,
                                 AppTheme::color(Semantic::warning), this));
        auto *text = new QVBoxLayout;
        text->setSpacing(1);
        auto *name = new DataLabel(entry.name, this);
        name->setObjectName(QStringLiteral("notifStockName"));
        setTextStyle(name, 13, QFont::DemiBold);
        text->addWidget(name);
        auto *remaining = new DataLabel(t(tr::notifStockRemainingPrefix) + QLatin1Char(' ')
                                                + stockText(entry.currentStock) + QLatin1Char(' ')
                                                + t(tr::notifStockRemainingSuffix),
                                        this);
        remaining->setObjectName(QStringLiteral("notifStockRemaining"));
        setTextStyle(remaining, 12);
        setTextColor(remaining, AppTheme::textSecondary());
        text->addWidget(remaining);
        row->addLayout(text, 1);
        auto *close = new QToolButton(this);
        close->setObjectName(QStringLiteral("notifStockDismiss"));
        close->setProperty("bare", true);
        close->setIcon(AppIcons::named(QStringLiteral("close")).icon(AppTheme::textMuted()));
        close->setIconSize(QSize(18, 18));
        close->setFixedSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
        // The button handles its own mouse events, so a tap on the cross does not also reach the
        // row and open the inventory.
        connect(close, &QToolButton::clicked, this, [dismiss = std::move(dismiss)] { dismiss(); });
        row->addWidget(close);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release and only inside the row, so a press can be called off by sliding away
        // before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_open();
    }

private:
    std::function<void()> m_open;
};

} // namespace

// The order matters: the clock is settled before any row can copy it, build() makes the widgets
// the other methods write to without checking, and the closing refresh() shows the state the
// holders already have, since their signals only tell of later changes.
NotificationPanel::NotificationPanel(NotificationPanelActions actions, NotificationHolders holders,
                                     NotificationPanelSources sources, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_holders(holders)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("notificationPanel"));
    setFixedWidth(kWidth);
    if (!m_sources.clock)
        m_sources.clock = [] { return QDateTime::currentDateTime(); };

    build();
    retranslate();
    connect(&m_holders.notifications, &Observable::changed, this, [this] { refresh(); });
    connect(&m_holders.lowStock, &Observable::changed, this, [this] { refresh(); });
    // The connection state appears only in the header, so the lists are left alone.
    connect(&m_holders.socket, &Observable::changed, this, [this] { refreshHeader(); });
    connect(&translationsProvider(), &TranslationsProvider::changed, this, [this] {
        // The rows are redrawn in place: answers under way stay.
        retranslate();
        refresh();
    });
    refresh();
}

// Makes every widget that lives as long as the panel and sets up its connections. It runs once;
// texts and visibility come from retranslate() and the refresh methods.
void NotificationPanel::build()
{
    auto *column = new QVBoxLayout(this);
    // Leaves the 1 px frame drawn by paintEvent uncovered. fitList() counts on this margin for its
    // width.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(kMargin + 2, 8, 4, 8);
    header->setSpacing(8);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("notifHeaderTitle"));
    setTextStyle(m_title, 16, QFont::Bold);
    header->addWidget(m_title);
    m_socketDot = new QLabel(this);
    m_socketDot->setObjectName(QStringLiteral("notifSocketDot"));
    m_socketDot->setFixedSize(8, 8);
    header->addWidget(m_socketDot, 0, Qt::AlignVCenter);
    m_socketText = new QLabel(this);
    m_socketText->setObjectName(QStringLiteral("notifSocketText"));
    setTextStyle(m_socketText, 12, QFont::DemiBold);
    header->addWidget(m_socketText);
    header->addStretch();
    m_clearAll = new LinkButton(QStringLiteral("notifClearAll"), AppTheme::color(Semantic::danger),
                                this);
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        // The callback is optional. The panel does not empty the holders itself; the lists change
        // when the holders report it.
        if (m_actions.clearAll)
            m_actions.clearAll();
    });
    header->addWidget(m_clearAll);
    column->addLayout(header);
    column->addWidget(divider(this, 1));

    m_stockSection = new QWidget(this);
    m_stockSection->setObjectName(QStringLiteral("notifStockSection"));
    auto *stock = new QVBoxLayout(m_stockSection);
    stock->setContentsMargins(0, 0, 0, 0);
    stock->setSpacing(0);
    auto *strip = new RoundedPanel(
            AppTheme::mix(AppTheme::surface(), AppTheme::color(Semantic::warning), 0.14), QColor(),
            0, m_stockSection);
    strip->setObjectName(QStringLiteral("notifStockStrip"));
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(kMargin, 2, 4, 2);
    stripRow->setSpacing(8);
    stripRow->addWidget(iconLabel(QStringLiteral("warning_amber"), 18,
                                  AppTheme::color(Semantic::warning), strip));
    auto *warning = m_stockWarning = new QLabel(strip);
    warning->setObjectName(QStringLiteral("notifStockWarning"));
    setTextStyle(warning, 13, QFont::Bold);
    // The warning colour is adjusted for a contrast of 4.5 against the strip's own tinted fill,
    // not against the panel's surface.
    setTextColor(warning,
                 AppTheme::withContrast(AppTheme::color(Semantic::warning),
                                        AppTheme::textPrimary2(), {strip->fill()}, 4.5));
    stripRow->addWidget(warning, 1);
    auto *viewAll = m_viewAll =
            new LinkButton(QStringLiteral("notifViewAll"),
                           AppTheme::withContrast(AppTheme::color(Semantic::warning),
                                                  AppTheme::textPrimary2(), {strip->fill()}, 4.5),
                           strip);
    connect(viewAll, &QPushButton::clicked, this, [this] { openInventory(); });
    stripRow->addWidget(viewAll);
    stock->addWidget(strip);
    // Also sets m_stockRows, the layout refreshStock() fills.
    m_stockScroll = boundedList(m_stockSection, m_stockRows);
    m_stockScroll->setObjectName(QStringLiteral("notifStockList"));
    stock->addWidget(m_stockScroll);
    stock->addWidget(divider(m_stockSection, 3));
    column->addWidget(m_stockSection);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("notifEmpty"));
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(kMargin, 28, kMargin, 28);
    empty->setSpacing(8);
    empty->addWidget(
            iconLabel(QStringLiteral("notifications_off"), 40, AppTheme::textMuted(), m_empty), 0,
            Qt::AlignHCenter);
    auto *emptyText = m_emptyText = new QLabel(m_empty);
    emptyText->setObjectName(QStringLiteral("notifEmptyText"));
    emptyText->setAlignment(Qt::AlignCenter);
    setTextColor(emptyText, AppTheme::textMuted());
    empty->addWidget(emptyText);
    column->addWidget(m_empty);

    m_rowScroll = boundedList(this, m_rows);
    m_rowScroll->setObjectName(QStringLiteral("notifRowList"));
    column->addWidget(m_rowScroll);
}

// Covers only the texts that do not depend on state. The title and the connection text are set by
// refreshHeader(), so a language change needs refresh() after this.
void NotificationPanel::retranslate()
{
    m_clearAll->setText(t(tr::notifClearAll));
    m_stockWarning->setText(t(tr::notifStockWarning));
    m_viewAll->setText(t(tr::notifViewAll));
    m_emptyText->setText(t(tr::notifEmpty));
}

void NotificationPanel::refresh()
{
    refreshHeader();
    refreshStock();
    refreshRows();
    const bool anyStock = !m_holders.lowStock.state().items.isEmpty();
    const bool anyRow = !m_holders.notifications.state().items.isEmpty();
    // The empty note appears only when both lists are empty; low stock alone is enough to hide it.
    m_empty->setVisible(!anyStock && !anyRow);
    m_rowScroll->setVisible(anyRow);
    // Placed by the top bar outside any layout: it takes its new height itself.
    if (!parentWidget() || !parentWidget()->layout())
        adjustSize();
}

// Also called on its own when the connection changes, so it reads all it needs from the holders
// and relies on no earlier step of refresh().
void NotificationPanel::refreshHeader()
{
    const int unread = m_holders.notifications.state().unreadCount();
    // With 3 unread the title ends in " (3)"; with none there is no bracket.
    m_title->setText(t(tr::navNotifications)
                     + (unread > 0 ? QStringLiteral(" (%1)").arg(unread) : QString()));
    const bool online = m_holders.socket.state();
    const QColor color = online ? AppTheme::accent() : AppTheme::color(Semantic::danger);
    // The pixmap is sized in device pixels and then marked with the ratio: at ratio 2 it holds 16
    // by 16 pixels, while the painting below still works in 8 by 8 units.
    QPixmap dot(QSize(8, 8) * devicePixelRatioF());
    dot.setDevicePixelRatio(devicePixelRatioF());
    dot.fill(Qt::transparent);
    {
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(0, 0, 8, 8));
    }
    m_socketDot->setPixmap(dot);
    m_socketText->setText(online ? t(tr::commonOnline) : t(tr::commonOffline));
    // Online, the accent colour is adjusted to a contrast of 3 against the surface; offline, the
    // danger colour is used as it is.
    setTextColor(m_socketText,
                 online ? AppTheme::withContrast(color, AppTheme::textPrimary2(),
                                                 {AppTheme::surface()}, 3.0)
                        : AppTheme::color(Semantic::danger));
    m_socketText->setProperty("online", online);
    // Offered as soon as either list has something in it.
    m_clearAll->setVisible(!m_holders.notifications.state().items.isEmpty()
                           || !m_holders.lowStock.state().items.isEmpty());
}

void NotificationPanel::refreshStock()
{
    const QList<LowStockNotification> &items = m_holders.lowStock.state().items;
    m_stockSection->setVisible(!items.isEmpty());
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately.
    while (QLayoutItem *item = m_stockRows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Not deleted directly: the refresh may have been set off by a tap on this very row,
            // whose handler is then still running.
            widget->deleteLater();
        }
        delete item;
    }
    for (const LowStockNotification &entry : items) {
        // Copied because the callback runs much later, when the list that `entry` refers to may
        // have changed.
        const QString productId = entry.productId;
        auto *row = new LowStockRow(
                entry, [this] { openInventory(); },
                [this, productId] { m_holders.lowStock.dismiss(productId); },
                m_stockScroll->widget());
        m_stockRows->addWidget(row);
    }
    if (!items.isEmpty())
        fitList(m_stockScroll, kStockListMaxHeight);
}

// Works in two passes: first it settles which row widgets exist, then it lays them out in list
// order. If rows A and B are shown and the list is now B, C, then B is updated in place, C is
// made, and A is hidden and deleted.
void NotificationPanel::refreshRows()
{
    const QList<QrOrderNotification> &items = m_holders.notifications.state().items;
    QHash<QString, QPointer<NotificationRow>> kept;
    for (const QrOrderNotification &n : items) {
        const QString key = NotificationRow::keyOf(n);
        NotificationRow *row = m_rowByKey.value(key);
        if (row) {
            // The widget stays and only takes the new data, which keeps whatever it has in
            // progress.
            row->setNotification(n);
        } else {
            NotificationRowContext context;
            context.api = &m_sources.api;
            context.list = &m_holders.notifications;
            context.clock = m_sources.clock;
            context.mayAnswer = m_sources.mayAnswer;
            // The panel serves as anchor because it outlives the single rows, which can vanish
            // with the next refresh.
            context.anchor = this;
            context.confirmed = [this](const QString &message) { answered(message); };
            row = new NotificationRow(n, std::move(context), m_rowScroll->widget());
        }
        kept.insert(key, row);
    }
    // Retires the rows whose notification has left the list. The null test skips rows that are
    // already destroyed.
    for (auto it = m_rowByKey.cbegin(); it != m_rowByKey.cend(); ++it) {
        if (!kept.contains(it.key()) && it.value()) {
            it.value()->hide();
            it.value()->deleteLater();
        }
    }
    // Replaced only now, as the loop above still needs the old table to find the rows that dropped
    // out.
    m_rowByKey = kept;

    // The list's order, a thin line between two rows.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // Only the dividers are deleted, as they are made anew below. Row widgets merely lose
        // their layout item and are added again in the new order.
        if (QWidget *widget = item->widget(); widget && widget->objectName() == "notifRowDivider")
            widget->deleteLater();
        delete item;
    }
    bool first = true;
    for (const QrOrderNotification &n : items) {
        if (!first) {
            QFrame *line = divider(m_rowScroll->widget(), 1);
            line->setObjectName(QStringLiteral("notifRowDivider"));
            m_rows->addWidget(line);
        }
        first = false;
        NotificationRow *row = m_rowByKey.value(NotificationRow::keyOf(n));
        m_rows->addWidget(row);
        // A new child widget starts hidden and a layout gives hidden widgets no room, so the row
        // is shown before fitList() measures.
        row->show();
    }
    if (!items.isEmpty())
        fitList(m_rowScroll, kRowListMaxHeight);
}

void NotificationPanel::openInventory()
{
    // After the tap has been handled: closing may take the panel (and the
    // row that was tapped) away. Close first, so the page opens over the
    // selling screen and not under the panel.
    QMetaObject::invokeMethod(
            qApp,
            [close = m_actions.close, push = m_actions.push] {
                if (close)
                    close();
                if (push)
                    push(kInventory);
            },
            Qt::QueuedConnection);
}

void NotificationPanel::answered(const QString &message)
{
    // An answer can arrive after the panel was closed; it is then not announced.
    if (!isVisible())
        return;
    // The card belongs to the window and not to the panel, so it stays up if the panel is closed
    // while it shows.
    FloatingMessage::show(this, message, AppTheme::accent(), std::chrono::milliseconds(kMessageMs));
}

void NotificationPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::borderColor(), 1));
    painter.setBrush(AppTheme::surface());
    // The half-pixel inset puts the 1 px line fully inside the widget on whole pixels, so it is
    // not cut off at the edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius,
                            kPanelRadius);
}

} // namespace velmora::pos
