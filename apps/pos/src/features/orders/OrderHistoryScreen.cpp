/*
 * Shows the orders of one day as painted cards, with a day picker, filter chips and a row of
 * totals. A chosen day or filter is stored and handed to the model, whose signals then drive the
 * page: one refills the totals, another swaps the loading page for the list or the empty notice.
 * Cards are drawn straight from the model's orders and the tables feed, so no widget exists per
 * order. The constructor builds the widgets and connects the signals before it asks for the first
 * day, because that request already uses them.
 */
#include "features/orders/OrderHistoryScreen.h"

#include "theme/TextScale.h"
#include "core/database/AppDatabase.h"
#include "orders/Money.h"
#include "core/orders/TablesFeed.h"
#include "core/router/AppRouter.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "features/orders/OrderDetailDialog.h"
#include "features/orders/OrderHistoryRows.h"
#include "features/orders/OrderTexts.h"
#include "features/orders/OrdersStyle.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/LoadStates.h"
#include "uikit/PageFrame.h"
#include "uikit/WidgetStyle.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kRowHeight = 84;
// The gap belongs to the row itself: each item is 84 + 10 = 94 pixels high and the card leaves the
// lowest 10 unpainted.
constexpr int kRowGap = 10;

// One order as a card: stripe, type tile, number and badge, time and
// waiter, amount and status pill, chevron.
class HistoryRowDelegate : public QStyledItemDelegate
{
public:
    HistoryRowDelegate(const OrderHistoryModel &model, TablesFeed *tables, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
        , m_tables(tables)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The height does not depend on the order, which the list's uniform item sizes rely on.
        return {option.rect.width(), kRowHeight + kRowGap};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The row is checked against the orders held now, since orderAt is called with it below.
        if (index.row() >= m_model.orders().size())
            return;
        // Tables are read at each paint, so a change in the feed needs only a repaint. Until the
        // feed has data the card falls back to the order type.
        std::optional<QList<RestaurantTableEntity>> tables;
        if (m_tables && m_tables->state().hasData())
            tables = m_tables->state().value;
        const HistoryRowLook look = historyRowLook(m_model.orderAt(index.row()), tables);
        // The view uses the same painter for the other rows, so pen, brush, font and clip are put
        // back by the restore at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(option.rect).adjusted(0, 0, 0, -kRowGap);
        QPainterPath shape;
        shape.addRoundedRect(card, 12, 12);
        painter->fillPath(shape, AppTheme::surface());
        // The stripe is a plain rectangle; clipping to the card's shape gives it the rounded left
        // corners. Clipping goes off again before the tile is drawn.
        painter->setClipPath(shape);
        painter->fillRect(QRectF(card.left(), card.top(), 5, card.height()), look.statusColour);
        painter->setClipping(false);

        // Icons are rendered at the device's pixel ratio to stay sharp on dense screens; without a
        // device the ratio is 1.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QColor tint = look.statusColour;
        tint.setAlphaF(0.14);
        const QRectF tile(card.left() + 17, card.center().y() - 22, 44, 44);
        painter->setPen(Qt::NoPen);
        painter->setBrush(tint);
        painter->drawRoundedRect(tile, 10, 10);
        // Half of the 24 pixel icon is taken off the centre in both directions, leaving 10 pixels
        // around it in the 44 pixel tile.
        painter->drawPixmap(tile.center() - QPointF(12, 12),
                            AppIcons::named(look.typeIcon).pixmap(24, look.statusColour, dpr));

        const qreal left = tile.right() + 14;
        QFont bold = option.font;
        bold.setPixelSize(TextScale::pixels(16));
        bold.setBold(true);
        QFont small = option.font;
        small.setPixelSize(TextScale::pixels(12));
        painter->setFont(bold);
        painter->setPen(AppTheme::textPrimary2());
        const QFontMetricsF boldMetrics(bold);
        // The width is measured with the bold font because the badge starts 10 pixels after the
        // number, however long that is.
        const qreal numberWidth = boldMetrics.horizontalAdvance(look.number);
        painter->drawText(QPointF(left, card.top() + 26), look.number);

        // With a table, the badge names the table and the order type moves to the second line.
        // Without one, the badge holds the type and the second line shows only the time, so the
        // type appears once either way.
        const bool tableShown = look.tableLabel.has_value();
        const QString badgeText = tableShown ? *look.tableLabel : look.typeLabel;
        const QColor badgeColour = tableShown ? AppTheme::primary() : AppTheme::textSecondary();
        painter->setFont(small);
        const QFontMetricsF smallMetrics(small);
        // The extra 30 pixels are 5 before the icon, 14 for the icon, 4 between icon and text, and
        // 7 after the text. The text offset of 23 below is the first three together, so change
        // them as one.
        const QRectF badge(left + numberWidth + 10, card.top() + 12,
                           smallMetrics.horizontalAdvance(badgeText) + 30, 20);
        QColor badgeFill = badgeColour;
        badgeFill.setAlphaF(0.12);
        painter->setPen(Qt::NoPen);
        painter->setBrush(badgeFill);
        painter->drawRoundedRect(badge, 6, 6);
        painter->drawPixmap(
                QPointF(badge.left() + 5, badge.top() + 3),
                AppIcons::named(tableShown ? QStringLiteral("table_restaurant") : look.typeIcon)
                        .pixmap(14, badgeColour, dpr));
        painter->setPen(badgeColour);
        painter->drawText(badge.adjusted(23, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, badgeText);

        painter->setPen(AppTheme::textSecondary());
        QString second = QStringLiteral("🕐 ") + look.time;
        if (tableShown)
            second += QStringLiteral("  ·  ") + look.typeLabel;
        painter->drawText(QPointF(left, card.top() + 50), second);
        if (!look.waiter.isEmpty()) {
            // The waiter line ends 220 pixels before the card's right edge. Text starts 17 + 44 +
            // 14 = 75 pixels in, so a 600 pixel card leaves 305 before the name is cut with an
            // ellipsis.
            const qreal room = card.width() - (left - card.left()) - 220;
            painter->drawText(QPointF(left, card.top() + 68),
                              smallMetrics.elidedText(QStringLiteral("👤 ")
                                                              + OrderText::History::waiterPrefix()
                                                              + look.waiter,
                                                      Qt::ElideRight, room));
        }

        // Amount and status pill share this right edge. The 40 pixels beyond it hold the chevron,
        // which is 20 wide and starts 30 from the card's edge.
        const qreal right = card.right() - 40;
        painter->setFont(bold);
        painter->setPen(AppTheme::textPrimary2());
        painter->drawText(QRectF(right - 200, card.top() + 10, 200, 24),
                          Qt::AlignRight | Qt::AlignVCenter, look.amount);
        painter->setFont(small);
        // The pill grows with its text, 8 pixels on each side, and extends leftwards from the
        // shared edge.
        const qreal pillWidth = smallMetrics.horizontalAdvance(look.statusLabel) + 16;
        const QRectF pill(right - pillWidth, card.top() + 42, pillWidth, 20);
        QColor pillFill = look.statusColour;
        pillFill.setAlphaF(0.15);
        painter->setPen(Qt::NoPen);
        painter->setBrush(pillFill);
        painter->drawRoundedRect(pill, 10, 10);
        painter->setPen(AppTheme::signalText(look.statusColour));
        painter->drawText(pill, Qt::AlignCenter, look.statusLabel);
        painter->drawPixmap(QPointF(card.right() - 30, card.center().y() - 10),
                            AppIcons::named(QStringLiteral("chevron_right"))
                                    .pixmap(20, AppTheme::textMuted(), dpr));
        painter->restore();
    }

private:
    // Both are borrowed and must outlive the delegate. The feed may be null, and then cards carry
    // no table label.
    const OrderHistoryModel &m_model;
    TablesFeed *m_tables;
};

// A figure reads "0" until the first summary replaces it.
DataLabel *figure(QWidget *parent, const QColor &colour, int size)
{
    auto *value = new DataLabel(QStringLiteral("0"), parent);
    setTextStyle(value, size, QFont::Bold);
    setTextColor(value, colour);
    return value;
}

} // namespace

// The sources of the running app. The callbacks keep references to `data` and the router, and `db`
// points into the services, so all of these must outlive the screen that uses them. `tables` is
// left null, which makes the screen create its own feed.
OrderHistorySources liveOrderHistorySources(SellingScreenData &data,
                                            const OrderScreenServices &services)
{
    return OrderHistorySources{
            .db = &services.database,
            .tables = nullptr,
            .openDetail =
                    [&data, services](QWidget *context, QString orderId) {
                        OrderDetailDialog::show(context, data, orderId, services);
                    },
            .back = [&router = services.router] { router.go(QStringLiteral("/pos")); },
            .now = [] { return QDateTime::currentDateTime(); },
    };
}

OrderHistoryScreen::OrderHistoryScreen(OrderHistorySources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("orderHistoryScreen"));
    // The clock is called without a check from here on, and an empty std::function would throw, so
    // a missing one is replaced first.
    if (!m_sources.now)
        m_sources.now = [] { return QDateTime::currentDateTime(); };
    // A feed is made only when none was given. As a child of the screen it is deleted with it; a
    // feed passed in stays with its owner. This has to happen before the delegate below copies the
    // pointer.
    if (!m_sources.tables && m_sources.db)
        m_sources.tables = new TablesFeed(*m_sources.db, this);
    // `db` is dereferenced here, so it must be set even when a tables feed is supplied.
    m_model = new OrderHistoryModel(*m_sources.db, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(OrdersStyle::kPagePadding, OrdersStyle::kPagePadding,
                               OrdersStyle::kPagePadding, 0);
    column->setSpacing(12);

    // The page's padding is around the bar already.
    const PageTopBar top =
            makePageTopBar(QStringLiteral("history"), OrderText::History::title(), m_sources.back,
                           this, {.margins = QMargins(), .subtitle = true});
    m_subtitle = top.subtitle;
    column->addWidget(top.bar);

    auto *tools = new QHBoxLayout;
    tools->setSpacing(8);
    m_dayButton = makeButton(ButtonRole::secondary, QStringLiteral("historyDay"), {}, this);
    m_dayButton->setIcon(
            AppIcons::named(QStringLiteral("calendar_today")).icon(AppTheme::textPrimary2()));
    connect(m_dayButton, &QPushButton::clicked, this, &OrderHistoryScreen::pickDate);
    tools->addWidget(m_dayButton);
    // The order of the chips must match the numeric values of HistoryFilter: refreshHeader marks
    // the chip whose position equals the current filter's number.
    const QList<std::tuple<HistoryFilter, QString, QString>> chips{
            {HistoryFilter::all, OrderText::History::all(), QStringLiteral("list")},
            {HistoryFilter::paid, OrderText::History::paidFilter(), QStringLiteral("check_circle")},
            {HistoryFilter::voided, OrderText::History::voidFilter(), QStringLiteral("cancel")}};
    for (const auto &[filter, label, icon] : chips) {
        QPushButton *chip = makeChip(
                QStringLiteral("historyFilter-") + QString::number(int(filter)), label, this);
        chip->setIcon(AppIcons::named(icon).icon(AppTheme::chipContent()));
        // The init-capture copies the structured binding into the slot, so it stays valid after
        // this pass of the loop.
        connect(chip, &QPushButton::clicked, this, [this, filter = filter] { setFilter(filter); });
        tools->addWidget(chip);
        m_chips << chip;
    }
    tools->addStretch();
    column->addLayout(tools);

    auto *summary = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, this);
    summary->setObjectName(QStringLiteral("historySummary"));
    auto *summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(18, 12, 18, 12);
    summaryRow->setSpacing(18);
    const auto addFigure = [&](const QString &label, DataLabel *value, const char *name) {
        value->setObjectName(QString::fromLatin1(name));
        auto *box = new QVBoxLayout;
        box->addWidget(value);
        auto *caption = new QLabel(label, summary);
        setTextColor(caption, AppTheme::textSecondary());
        box->addWidget(caption);
        summaryRow->addLayout(box);
    };
    m_orders = figure(summary, AppTheme::textPrimary2(), 22);
    addFigure(OrderText::History::ordersFigure(), m_orders, "historyOrders");
    summaryRow->addWidget(hairline(summary, Qt::Vertical, 36));
    m_paid = figure(summary, AppTheme::signalText(AppTheme::accent()), 22);
    addFigure(OrderText::History::paidFigure(), m_paid, "historyPaid");
    summaryRow->addWidget(hairline(summary, Qt::Vertical, 36));
    m_voided = figure(summary, AppTheme::signalText(AppTheme::color(Semantic::danger)), 22);
    addFigure(OrderText::History::voidFigure(), m_voided, "historyVoided");
    // The stretch keeps the counts on the left and pushes the revenue to the right end.
    summaryRow->addStretch();
    m_revenue = figure(summary, AppTheme::textPrimary2(), 26);
    addFigure(QStringLiteral("📈 ") + OrderText::History::revenueFigure(), m_revenue,
              "historyRevenue");
    column->addWidget(summary);

    // The order in which pages are added is their index: 0 loading, 1 empty, 2 list. showDay,
    // setFilter and refreshContent switch by these numbers, so a new page belongs at the end.
    m_content = new QStackedWidget(this);
    QProgressBar *spinner = makeBusyBar(QSize(), m_content);
    spinner->setObjectName(QStringLiteral("historyLoading"));
    spinner->setMaximumWidth(160);
    auto *loading = new QWidget(m_content);
    auto *loadingBox = new QVBoxLayout(loading);
    loadingBox->addWidget(spinner, 0, Qt::AlignCenter);
    m_content->addWidget(loading);

    auto *empty = new QWidget(m_content);
    empty->setObjectName(QStringLiteral("historyEmpty"));
    auto *emptyBox = new QVBoxLayout(empty);
    emptyBox->addStretch();
    auto *emptyIcon = new QLabel(empty);
    emptyIcon->setPixmap(AppIcons::named(QStringLiteral("receipt_long"))
                                 .pixmap(56, AppTheme::textMuted(), devicePixelRatioF()));
    emptyBox->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    auto *emptyTitle = new QLabel(OrderText::History::emptyTitle(), empty);
    setTextStyle(emptyTitle, 18, QFont::Bold);
    emptyBox->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    auto *emptyBody = new QLabel(OrderText::History::emptyBody(), empty);
    setTextColor(emptyBody, AppTheme::textSecondary());
    emptyBox->addWidget(emptyBody, 0, Qt::AlignHCenter);
    emptyBox->addStretch();
    m_content->addWidget(empty);

    m_list = new QListView(m_content);
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setModel(m_model);
    // The delegate gets the same model as the view, so a view row is directly a position in the
    // model's orders.
    m_list->setItemDelegate(new HistoryRowDelegate(*m_model, m_sources.tables, m_list));
    m_list->viewport()->setAutoFillBackground(false);
    // Clicks open the detail by order id; without an openDetail source they do nothing.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && m_sources.openDetail)
            m_sources.openDetail(this, m_model->orderAt(index.row()).id());
    });
    m_content->addWidget(m_list);
    column->addWidget(m_content, 1);

    connect(m_model, &OrderHistoryModel::summaryChanged, this, &OrderHistoryScreen::refreshSummary);
    connect(m_model, &OrderHistoryModel::pageRead, this, &OrderHistoryScreen::refreshContent);
    // A model reset can lose the scroll position, so it is saved just before the reset and put
    // back once the model reports its rows reread. If fewer rows remain, the scroll bar limits the
    // value to its new range.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_keptScroll = m_list->verticalScrollBar()->value(); });
    connect(m_model, &OrderHistoryModel::rowsReread, this,
            [this] { m_list->verticalScrollBar()->setValue(m_keptScroll); });
    // A changed table name alters no model row, so repainting the viewport is enough. The viewport
    // is also the connection's context, which ends the connection when the list is destroyed.
    if (m_sources.tables)
        connect(m_sources.tables, &Observable::changed, m_list->viewport(),
                qOverload<>(&QWidget::update));

    // Comes last: it writes to the subtitle, day button, chips and page stack, and the model's
    // answer needs the connections above.
    showDay(m_sources.now().date());
}

// Keeps the current filter and reads another day. The loading page is set before the model is
// asked, so an answer arriving during that call would not be covered by it.
void OrderHistoryScreen::showDay(const QDate &date)
{
    m_day = date;
    refreshHeader();
    m_content->setCurrentIndex(0);
    m_model->show(m_day, m_filter);
}

// The counterpart of showDay: the day stays and the filter changes, with the same order of steps.
// Choosing the active filter again asks the model again.
void OrderHistoryScreen::setFilter(HistoryFilter filter)
{
    m_filter = filter;
    refreshHeader();
    m_content->setCurrentIndex(0);
    m_model->show(m_day, m_filter);
}

void OrderHistoryScreen::refreshHeader()
{
    // The clock is read at each refresh, so after midnight a day picked as today is labelled as a
    // chosen day from the next refresh on.
    const bool today = m_day == m_sources.now().date();
    m_subtitle->setText(today ? OrderText::History::today() : OrderText::History::chosenDay());
    m_dayButton->setText(historyDayText(m_day) + QStringLiteral("  ▾"));
    for (int i = 0; i < m_chips.size(); ++i)
        setChipChosen(m_chips.at(i), i == int(m_filter));
}

// While the model has no summary, the figures come from a default HistorySummary, so those of the
// previous day do not linger.
void OrderHistoryScreen::refreshSummary()
{
    const HistorySummary summary = m_model->summary().value_or(HistorySummary{});
    m_orders->setText(QString::number(summary.orders));
    m_paid->setText(QString::number(summary.paid));
    m_voided->setText(QString::number(summary.voided));
    m_revenue->setText(Money::format(summary.revenue) + QStringLiteral(" ₼"));
}

// Leaves the page as it is until the model has loaded; otherwise a row count of zero during
// loading would show the empty notice too early.
void OrderHistoryScreen::refreshContent()
{
    if (!m_model->loaded())
        return;
    m_content->setCurrentIndex(m_model->rowCount() == 0 ? 1 : 2);
}

// Opens the calendar over the screen and returns at once; the chosen day arrives in the last
// callback. The range is computed once and used both to limit the calendar and to check the
// answer, so the two agree even if midnight passes while the dialog is open.
void OrderHistoryScreen::pickDate()
{
    const HistoryDayRange range = historyDayRange(m_sources.now());
    const QDate current = m_day;
    // The screen may be destroyed while the dialog is open; the guarded pointer then turns null
    // and the answer is dropped.
    QPointer<OrderHistoryScreen> self(this);
    openAppDialogOf<QDate>(
            [range, current](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("historyDatePicker"));
                DialogScaffold scaffold(*content, dialog);
                auto *calendar = new QCalendarWidget(content);
                calendar->setObjectName(QStringLiteral("historyCalendar"));
                // The same locale as historyDayText, so the calendar and the day button name
                // months alike.
                calendar->setLocale(
                        QLocale(QLocale::Azerbaijani, QLocale::LatinScript, QLocale::Azerbaijan));
                calendar->setDateRange(range.first, range.last);
                calendar->setSelectedDate(current);
                calendar->setMinimumSize(360, 280);
                scaffold.body()->addWidget(calendar);
                AppDialog *owner = &dialog;
                // Both signals close the dialog with the day: activated covers the Enter key,
                // clicked a single mouse click, so no confirm button is needed.
                QObject::connect(calendar, &QCalendarWidget::activated, calendar,
                                 [owner](const QDate &date) { owner->closeWith(date); });
                QObject::connect(calendar, &QCalendarWidget::clicked, calendar,
                                 [owner](const QDate &date) { owner->closeWith(date); });
                return content;
            },
            this,
            [self, range](std::optional<QDate> chosen) {
                // Nothing is chosen when the dialog closes without a day, and the screen then
                // keeps its current one. Both ends of the range are allowed. Picking the day
                // already shown reads it again.
                if (chosen && self && *chosen >= range.first && *chosen <= range.last)
                    self->showDay(*chosen);
            });
}

} // namespace velmora::pos
