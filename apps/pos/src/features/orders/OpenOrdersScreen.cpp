/*
 * Draws a board from two watched lists, open orders and occupied tables, and hands taps to the
 * callbacks in OpenOrdersSources. The constructor builds the lasting frame once: title bar,
 * figures, strip and a stacked area with loading, empty, failed and content pages. After that a
 * change in either list, a language change or the redraw timer runs rebuild(), which reads the
 * lists' current state again and replaces the variable widgets instead of patching them. refresh()
 * starts the pulls and switches the spinner; it draws no data itself, because new data comes back
 * through the lists. The lists are held as plain pointers and must outlive the screen.
 */
#include "features/orders/OpenOrdersScreen.h"

#include "theme/TextScale.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/OpenOrdersFeed.h"
#include "core/orders/OpenTablesBoard.h"
#include "core/checkout/SellingScreenData.h"
#include "core/router/AppRouter.h"
#include "core/sync/SyncService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "features/orders/OrderDetailDialog.h"
#include "features/orders/OrdersStyle.h"
#include "features/orders/TableOrdersDialog.h"
#include "features/orders/TapPanel.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/ops.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/PageFrame.h"
#include "uikit/WidgetStyle.h"
#include "ui/widgets/FriendlyErrorView.h"

#include <QCoroCore>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// One occupied table, painted: the status strip with its staleness badge, the
// number, the waiters and the footer. Ages are those of the moment it paints.
class OccupiedTableCard : public QWidget
{
public:
    // The card keeps its own copy of the table and of both callbacks, so it can still paint and
    // answer taps after the list it came from has been replaced.
    OccupiedTableCard(OccupiedTable table, std::function<QDateTime()> now,
                      std::function<void()> tapped, QWidget *parent)
        : QWidget(parent)
        , m_table(std::move(table))
        , m_now(std::move(now))
        , m_tapped(std::move(tapped))
    {
        // The number is painted, not held in a label, so the accessible name is what gives it to
        // assistive tools. The object name carries the table's id, which tells the cards apart.
        setObjectName(QStringLiteral("tableCard-") + m_table.table.id());
        setAccessibleName(m_table.table.number());
        setCursor(Qt::PointingHandCursor);
    }

    const OccupiedTable &table() const { return m_table; }
    // The badge's text, none while the table is fresh (for tests and the look).
    QString badgeText() const
    {
        // Uses the same two steps as paintEvent, age and then level, so the text and the painted
        // badge follow one rule. Each of them reads the clock for itself.
        const int age = oldestUnpaidAgeMinutes(m_table, m_now());
        return staleLevelOf(age) == StaleLevel::fresh ? QString() : formatStaleAge(age);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A tap counts on release and only if the pointer is still over the card, so pressing and
        // then sliding off cancels it. An empty callback makes the card inert.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && m_tapped)
            m_tapped();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The status of the oldest order gives one colour that the shadow, the strip, the border
        // and the dot all share.
        const QColor status = orderStatusColor(m_table.oldestOrder().status());
        const int age = oldestUnpaidAgeMinutes(m_table, m_now());
        const StaleLevel level = staleLevelOf(age);
        // The 3 px inset leaves room for what is drawn outside the box: the outer half of the 2 px
        // border and the shadow, which is moved down by 2 px. Without it the widget's edge would
        // cut them off.
        const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
        const qreal radius = 14;

        // A soft shadow in the status colour, then the card with its border.
        QColor shadow = status;
        shadow.setAlphaF(0.18);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawRoundedRect(box.translated(0, 2), radius, radius);
        // Painted over the shadow, so that just the part sticking out below the card stays
        // visible.
        p.setBrush(AppTheme::surface());
        p.drawRoundedRect(box, radius, radius);

        const qreal stripHeight = 28;
        QPainterPath clip;
        clip.addRoundedRect(box, radius, radius);
        // The clip gives the square strip the card's rounded top corners. It has to be undone
        // before the border is drawn, or the outer half of the border's line would be clipped
        // away.
        p.save();
        p.setClipPath(clip);
        QColor tint = status;
        tint.setAlphaF(0.08);
        p.fillRect(QRectF(box.left(), box.top(), box.width(), stripHeight), tint);
        p.restore();
        p.setPen(QPen(status, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, radius, radius);

        // The dot glows once the oldest unpaid order is critical.
        const QPointF dot(box.left() + 14, box.top() + stripHeight / 2);
        // The halo, 8 px in radius, goes down before the 4 px dot, so the dot stays solid on top
        // of it.
        if (level == StaleLevel::critical) {
            QColor halo = status;
            halo.setAlphaF(0.5);
            p.setPen(Qt::NoPen);
            p.setBrush(halo);
            p.drawEllipse(dot, 8, 8);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(status);
        p.drawEllipse(dot, 4, 4);

        QFont small = font();
        small.setPixelSize(TextScale::pixels(11));
        small.setWeight(QFont::DemiBold);
        if (level != StaleLevel::fresh) {
            const QString text = formatStaleAge(age);
            p.setFont(small);
            const qreal textWidth = QFontMetricsF(small).horizontalAdvance(text);
            // The badge is sized from its text. For a text 40 px wide it is 68 px wide and starts
            // 74 px left of the box's right edge, so it ends 6 px before that edge. The text
            // begins 20 px in, after the 12 px icon, and has 44 px of room.
            const QRectF badge(box.right() - textWidth - 34, box.top() + 5, textWidth + 28, 18);
            QColor fill = AppTheme::textMuted();
            fill.setAlphaF(0.85);
            // The pen is still off from the dot, so the badge gets no outline. The pen is set
            // again below, just before the text, which needs one.
            p.setBrush(fill);
            p.drawRoundedRect(badge, 9, 9);
            const AppIcon icon =
                    AppIcons::named(level == StaleLevel::critical ? QStringLiteral("warning_amber")
                                                                  : QStringLiteral("schedule"));
            icon.paint(p, QRectF(badge.left() + 5, badge.top() + 3, 12, 12), AppTheme::surface());
            p.setPen(AppTheme::surface());
            p.drawText(badge.adjusted(20, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        }

        // The number, on one line, shrunk until it fits.
        const QString number = m_table.table.number();
        QFont big = font();
        big.setWeight(QFont::Bold);
        const qreal room = box.width() - 16;
        int size = OrdersStyle::kTableNumberSize;
        // Sizes go down in steps of 2 and stop above 10. From 16, for example, it would try 16, 14
        // and 12. If none fits, the font keeps the last size tried, so a very long number is drawn
        // at the smallest step.
        for (; size > 10; size -= 2) {
            big.setPixelSize(TextScale::pixels(size));
            if (QFontMetricsF(big).horizontalAdvance(number) <= room)
                break;
        }
        const qreal footerHeight = 26;
        const qreal waiterHeight = 20;
        // The number gets what the fixed rows leave: 28 for the strip, 26 for the footer, 20 for
        // the waiters and a gap of 4. A card 150 px high has a box of 144, which leaves 66 here.
        const QRectF middle(box.left() + 8, box.top() + stripHeight, room,
                            box.height() - stripHeight - footerHeight - waiterHeight - 4);
        p.setFont(big);
        p.setPen(AppTheme::textPrimary2());
        p.drawText(middle, Qt::AlignCenter, number);

        QFont line = font();
        line.setPixelSize(TextScale::pixels(12));
        p.setFont(line);
        const QString waiters = waiterLine(m_table);
        // With no waiters the row stays blank, but its height was already taken from the middle,
        // so the numbers of neighbouring cards stay at the same height.
        if (!waiters.isEmpty()) {
            const QRectF row(box.left() + 10, middle.bottom(), box.width() - 20, waiterHeight);
            AppIcons::named(QStringLiteral("person"))
                    .paint(p, QRectF(row.left(), row.top() + 3, 14, 14), AppTheme::textMuted());
            p.setPen(AppTheme::textSecondary());
            const QRectF text = row.adjusted(18, 0, 0, 0);
            p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetricsF(line).elidedText(waiters, Qt::ElideRight, text.width()));
        }

        // The order count and the total share this rectangle, one aligned left after the icon and
        // the other aligned right. The last 4 px above the border stay free.
        const QRectF footer(box.left() + 10, box.bottom() - footerHeight, box.width() - 20,
                            footerHeight - 4);
        AppIcons::named(QStringLiteral("receipt_long"))
                .paint(p, QRectF(footer.left(), footer.top() + 4, 14, 14), AppTheme::textMuted());
        p.setPen(AppTheme::textSecondary());
        p.drawText(footer.adjusted(18, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::number(m_table.orders.size()));
        // The painter holds a copy of the font, so making it bold takes effect only once the font
        // is set again.
        line.setWeight(QFont::Bold);
        p.setFont(line);
        p.setPen(AppTheme::textPrimary2());
        p.drawText(footer, Qt::AlignVCenter | Qt::AlignRight, moneyText(m_table.totalAmount()));
    }

private:
    OccupiedTable m_table;
    std::function<QDateTime()> m_now;
    std::function<void()> m_tapped;
};

// One of the three figures: an icon in a tinted square, a label and a value.
QWidget *summaryFigure(const QString &name, const QString &icon, const QString &label,
                       const QString &value, const QColor &colour, QWidget *parent)
{
    // The value's label is named after the figure with "Value" added, so "summaryTables" holds
    // "summaryTablesValue".
    auto *figure = new QWidget(parent);
    figure->setObjectName(name);
    auto *row = new QHBoxLayout(figure);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    QColor tint = colour;
    tint.setAlphaF(0.12);
    auto *square = new RoundedPanel(tint, QColor(), 10, figure);
    square->setFixedSize(40, 40);
    auto *squareBox = new QVBoxLayout(square);
    squareBox->setContentsMargins(0, 0, 0, 0);
    auto *glyph = new QLabel(square);
    // Rendered for the screen's pixel ratio, so the icon stays sharp on scaled displays.
    glyph->setPixmap(AppIcons::named(icon).pixmap(22, colour, figure->devicePixelRatioF()));
    glyph->setAlignment(Qt::AlignCenter);
    squareBox->addWidget(glyph);
    row->addWidget(square);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *caption = new QLabel(label, figure);
    setTextStyle(caption, 12);
    setTextColor(caption, AppTheme::textSecondary());
    auto *amount = new DataLabel(value, figure);
    amount->setObjectName(name + QStringLiteral("Value"));
    setTextStyle(amount, 22, QFont::Bold);
    setTextColor(amount, AppTheme::signalText(colour));
    texts->addWidget(caption);
    texts->addWidget(amount);
    row->addLayout(texts);
    row->addStretch();
    return figure;
}

// One chip of the strip: the type with its channel, the reference, the time
// and the total, in the take-away or delivery colour.
QWidget *stripChip(const StripChip &chip, std::function<void()> tapped, QWidget *parent)
{
    // Take-away decides the colour alone, while the icon further down tests dine-in first. A chip
    // that is neither dine-in nor take-away gets the delivery look in both.
    const QColor accent =
            AppTheme::color(chip.takeaway ? Semantic::takeawayOrder : Semantic::deliveryOrder);
    auto *panel = new TapPanel(std::move(tapped), parent);
    panel->setObjectName(QStringLiteral("stripChip-") + chip.orderId);
    panel->setFixedSize(OrdersStyle::kChipWidth, OrdersStyle::kStripHeight - 12);
    QColor fill = accent;
    fill.setAlphaF(0.06);
    QColor edge = accent;
    edge.setAlphaF(0.35);
    // The selector names this one panel. QLabel is a QFrame too, so a plain QFrame rule would also
    // draw a border around each label inside. The colours are written with their alpha (HexArgb),
    // because the default form of name() drops it and the tint would turn solid.
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3;"
                                        " border-radius: 12px; }")
                                 .arg(panel->objectName(), fill.name(QColor::HexArgb),
                                      edge.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(2);
    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(6);
    auto *icon = new QLabel(panel);
    icon->setPixmap(AppIcons::named(chip.dineIn             ? QStringLiteral("restaurant")
                                            : chip.takeaway ? QStringLiteral("takeout_dining")
                                                            : QStringLiteral("delivery_dining"))
                            .pixmap(16, accent, panel->devicePixelRatioF()));
    typeRow->addWidget(icon);
    auto *type = new DataLabel(chip.typeLabel, panel);
    setTextStyle(type, 12, QFont::DemiBold);
    // On the chip's own tint, which is a shade darker than the page.
    const QColor under = AppTheme::mix(AppTheme::pageBg(), accent, 0.06);
    // The background is mixed with the same 0.06 as the panel's fill, so the contrast is measured
    // against what lies behind the text. Change the two together.
    setTextColor(type, AppTheme::withContrast(accent, AppTheme::textPrimary2(), {under}, 4.5));
    typeRow->addWidget(type, 1);
    column->addLayout(typeRow);
    auto *reference = new DataLabel(chip.reference, panel);
    reference->setObjectName(QStringLiteral("stripReference"));
    setTextStyle(reference, 15, QFont::Bold);
    column->addWidget(reference);
    auto *when = new DataLabel(chip.openedAt + QStringLiteral("   ") + chip.total, panel);
    setTextStyle(when, 12);
    setTextColor(when, AppTheme::textSecondary());
    column->addWidget(when);
    return panel;
}

} // namespace

// Binds the board to the program's services. `data` is captured by reference and must outlive the
// returned sources, while `services` is copied into the callbacks that open dialogs.
OpenOrdersSources liveOpenOrdersSources(SellingScreenData &data,
                                        const OrderScreenServices &services)
{
    // Designated initialisers have to follow the order in which the members of OpenOrdersSources
    // are declared. The sync getter is called at each refresh, not once here.
    return OpenOrdersSources{
            .openOrders = &data.openOrders(),
            .occupiedTables = &data.occupiedTables(),
            .refresh = [sync = services.sync] { return sync().pullOpenOrdersThenMasterData(); },
            .openTable =
                    [&data, services](QWidget *context, const OccupiedTable &table) {
                        // Just the table's id is passed on, so the sheet works from `data` and not
                        // from the copy held by the tapped card.
                        TableOrdersDialog::show(context, data, table.table.id(), services);
                    },
            .openOrder =
                    [&data, services](QWidget *context, const QString &orderId) {
                        OrderDetailDialog::show(context, data, orderId, services);
                    },
            .leave = [&router = services.router] { router.go(QStringLiteral("/pos")); },
            .now = [] { return QDateTime::currentDateTime(); },
    };
}

OpenOrdersScreen::OpenOrdersScreen(OpenOrdersSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("openOrdersScreen"));
    // rebuild() uses both lists without a check, so a missing one is refused here. The callbacks
    // for opening, leaving and refreshing may be empty.
    if (!m_sources.openOrders || !m_sources.occupiedTables)
        throw std::logic_error("the open-tables board needs its lists");
    if (!m_sources.now)
        m_sources.now = [] { return QDateTime::currentDateTime(); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const PageTopBar top = makePageTopBar(QStringLiteral("openOrders"), t(tr::opsOpenTablesTitle),
                                          m_sources.leave, this);
    QWidget *titleBar = top.bar;
    QHBoxLayout *titleRow = top.line;
    m_back = top.back;
    m_title = top.title;
    // Spinner and refresh button sit side by side in the title row; rebuildTitle() shows exactly
    // one of them.
    m_spinner = makeBusyBar(QSize(OrdersStyle::kSpinnerSide, OrdersStyle::kSpinnerSide), titleBar);
    m_spinner->setObjectName(QStringLiteral("openOrdersSpinner"));
    m_spinner->hide();
    titleRow->addWidget(m_spinner);
    // The size of the back arrow's icon, so the two glyphs of the bar match.
    m_refresh = makeBareIconButton(QStringLiteral("openOrdersRefresh"),
                                   AppIcons::named(QStringLiteral("refresh")),
                                   AppTheme::textPrimary2(), PageTopBarLook{}.arrowPx, titleBar);
    connect(m_refresh, &QToolButton::clicked, this, &OpenOrdersScreen::refresh);
    titleRow->addWidget(m_refresh);
    column->addWidget(titleBar);

    m_summary = new QWidget(this);
    m_summary->setObjectName(QStringLiteral("openOrdersSummary"));
    // The layout installs itself on the widget, so no pointer is kept; rebuildSummary() gets at it
    // through layout().
    new QHBoxLayout(m_summary);
    m_summary->layout()->setContentsMargins(OrdersStyle::kPagePadding, 8, OrdersStyle::kPagePadding,
                                            12);
    column->addWidget(m_summary);
    m_rule = hairline(this);
    column->addWidget(m_rule);

    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("openOrdersStrip"));
    m_stripColumn = new QVBoxLayout(m_strip);
    m_stripColumn->setContentsMargins(OrdersStyle::kPagePadding, 10, OrdersStyle::kPagePadding, 0);
    m_stripColumn->setSpacing(6);
    column->addWidget(m_strip);

    auto *areaHost = new QWidget(this);
    // Created here and not in the initialiser list, because it needs its host widget first.
    m_area.emplace(areaHost);
    m_area->setPage(LoadStates::State::loading,
                    makeLoadingPage(QString(), areaHost, QSize(160, 0)));
    // The empty page is built once. Its text is filled in by rebuildGrid() each time the page is
    // shown, so it follows the language.
    m_empty = new QWidget(areaHost);
    m_empty->setObjectName(QStringLiteral("openOrdersEmpty"));
    auto *emptyBox = new QVBoxLayout(m_empty);
    emptyBox->addStretch();
    auto *emptyIcon = new QLabel(m_empty);
    emptyIcon->setPixmap(AppIcons::named(QStringLiteral("table_restaurant"))
                                 .pixmap(72, AppTheme::textMuted(), devicePixelRatioF()));
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyBox->addWidget(emptyIcon);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setObjectName(QStringLiteral("openOrdersEmptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    setTextStyle(m_emptyText, 16);
    setTextColor(m_emptyText, AppTheme::textSecondary());
    emptyBox->addWidget(m_emptyText);
    emptyBox->addStretch();
    m_area->setPage(LoadStates::State::empty, m_empty);
    m_gridScroll = new QScrollArea(areaHost);
    m_gridScroll->setObjectName(QStringLiteral("openOrdersGrid"));
    m_gridScroll->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the viewport, and the columns are computed to fit it, so no
    // horizontal bar is needed.
    m_gridScroll->setWidgetResizable(true);
    m_gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setPage(LoadStates::State::content, m_gridScroll);
    column->addWidget(areaHost, 1);

    // These three signals lead to the same full rebuild, so a change of language redraws the texts
    // along with the data.
    connect(m_sources.openOrders, &Observable::changed, this, &OpenOrdersScreen::rebuild);
    connect(m_sources.occupiedTables, &Observable::changed, this, &OpenOrdersScreen::rebuild);
    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &OpenOrdersScreen::rebuild);
    m_redraw.setInterval(OrdersStyle::kRedrawMs);
    // A hidden board skips the tick. The lists still rebuild it while it is hidden, so what it
    // holds does not fall behind.
    connect(&m_redraw, &QTimer::timeout, this, [this] {
        if (isVisible())
            rebuild();
    });
    m_redraw.start();
    // Runs last, since it writes into the widgets made above. The width may not be final yet;
    // resizeEvent() lays the cards out again when it changes.
    rebuild();
    // The first frame comes from the local lists; the pulls follow it.
    QTimer::singleShot(0, this, &OpenOrdersScreen::refresh);
}

void OpenOrdersScreen::refresh()
{
    if (m_syncing || !m_sources.refresh)
        return;
    // Set before the pulls start, because their continuation is what clears it. In the other
    // order, a task that finished at once would leave the flag stuck on.
    m_syncing = true;
    rebuildTitle();
    // The pulls write the store, and the watched lists redraw the board.
    QCoro::connect(m_sources.refresh(), this, [this] {
        // The continuation is bound to this screen and does not run once the screen is gone.
        // Nothing else clears the flag, so the task has to finish, whatever its result, for the
        // button to return.
        m_syncing = false;
        rebuildTitle();
    });
}

void OpenOrdersScreen::resizeEvent(QResizeEvent *event)
{
    // Compares with the width the grid was last built for, so a change in height alone does not
    // rebuild the cards.
    QWidget::resizeEvent(event);
    // The cards' size follows the width, and the number of columns with it.
    if (gridWidth() != m_builtWidth)
        rebuildGrid();
}

int OpenOrdersScreen::gridWidth() const
{
    // Room is kept for the vertical scroll bar, so a long list does not cut the last column.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Measured from the screen's own width, not from the viewport, so the result does not jump
    // when the scroll bar comes or goes. With a width of 1000, a padding of 16 and a 14 px bar it
    // is 954. A very narrow screen gives 0, not a negative width.
    return std::max(0, width() - 2 * OrdersStyle::kPagePadding - scrollBar);
}

// Each part reads the lists for itself and none depends on another having run, so parts can also
// be redrawn alone, as refresh() does with the title and resizeEvent() with the grid.
void OpenOrdersScreen::rebuild()
{
    rebuildTitle();
    rebuildSummary();
    rebuildStrip();
    rebuildGrid();
}

void OpenOrdersScreen::rebuildTitle()
{
    m_back->setToolTip(t(tr::commonBack));
    m_title->setText(t(tr::opsOpenTablesTitle));
    m_refresh->setIcon(AppIcons::named(QStringLiteral("refresh")).icon(AppTheme::textPrimary2()));
    m_refresh->setToolTip(t(tr::opsRefreshFromServer));
    m_refresh->setVisible(!m_syncing);
    m_spinner->setVisible(m_syncing);
}

void OpenOrdersScreen::rebuildSummary()
{
    const OccupiedTablesState &occupied = m_sources.occupiedTables->state();
    // No figures are shown while the tables have no data, or when boardSummary() returns none; the
    // row and the line under it are then hidden together.
    const std::optional<BoardSummary> summary =
            occupied.hasData() ? boardSummary(occupied.value) : std::nullopt;
    QLayout *row = m_summary->layout();
    // takeAt() hands over the item but deletes nothing. The widget goes first, because the item is
    // what leads to it, and deleting a null widget does no harm.
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_summary->setVisible(summary.has_value());
    m_rule->setVisible(summary.has_value());
    if (!summary)
        return;
    row->addWidget(summaryFigure(QStringLiteral("summaryTables"),
                                 QStringLiteral("table_restaurant"), t(tr::opsSummaryOpenTable),
                                 QString::number(summary->tables), AppTheme::primary(), m_summary));
    row->addWidget(summaryFigure(QStringLiteral("summaryOrders"), QStringLiteral("receipt_long"),
                                 t(tr::opsSummaryOrder), QString::number(summary->orders),
                                 AppTheme::primaryDark(), m_summary));
    row->addWidget(summaryFigure(QStringLiteral("summaryUnpaid"), QStringLiteral("payments"),
                                 t(tr::opsSummaryUnpaid), moneyText(summary->unpaid),
                                 AppTheme::color(Semantic::danger), m_summary));
}

void OpenOrdersScreen::rebuildStrip()
{
    // The heading and the scroll area are direct items of this column; deleting the scroll area
    // takes its row of chips with it.
    while (QLayoutItem *item = m_stripColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto &open = m_sources.openOrders->state();
    const auto &occupied = m_sources.occupiedTables->state();
    // The tables go in as an optional, so stripChips() can tell "not known yet" from "none
    // occupied". Without data for the open orders there are no chips at all.
    const QList<StripChip> chips = open.hasData()
            ? stripChips(open.value,
                         occupied.hasData() ? std::optional(occupied.value) : std::nullopt)
            : QList<StripChip>();
    m_strip->setVisible(!chips.isEmpty());
    if (chips.isEmpty())
        return;
    auto *heading = new QLabel(stripHeading(int(chips.size())), m_strip);
    heading->setObjectName(QStringLiteral("stripHeading"));
    setTextStyle(heading, 12, QFont::Bold);
    setTextColor(heading, AppTheme::textSecondary());
    m_stripColumn->addWidget(heading);
    auto *scroll = new QScrollArea(m_strip);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(OrdersStyle::kStripHeight);
    auto *row = new QWidget(scroll);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(OrdersStyle::kGridSpacing);
    for (const StripChip &chip : chips) {
        // The id is copied into the callback because `chips` is local and is gone long before a
        // tap.
        rowLayout->addWidget(stripChip(
                chip,
                [this, id = chip.orderId] {
                    if (m_sources.openOrder)
                        m_sources.openOrder(this, id);
                },
                row));
    }
    // Keeps a few chips at their fixed size on the left instead of spreading them over the width.
    rowLayout->addStretch();
    // The row is filled before it is handed over, since a scroll area does not show a widget whose
    // layout is added later. From here on the scroll area owns it.
    scroll->setWidget(row);
    m_stripColumn->addWidget(scroll);
}

// Shows exactly one page of the area. An error is tested first, then loading, then an empty list,
// and what is left builds the cards.
void OpenOrdersScreen::rebuildGrid()
{
    const OccupiedTablesState &occupied = m_sources.occupiedTables->state();
    // Recorded before the early returns below, so the failed, loading and empty pages also count
    // as built for this width.
    m_builtWidth = gridWidth();
    m_columns = boardColumns(m_builtWidth);
    // The old failure page leaves the stack and its slot before it is deleted, so neither keeps a
    // pointer to it. deleteLater() lets a handler of that page, such as its retry, finish first.
    if (m_failure) {
        m_area->stack()->removeWidget(m_failure);
        m_area->setPage(LoadStates::State::failed, nullptr);
        m_failure->deleteLater();
        m_failure = nullptr;
    }
    if (occupied.hasError()) {
        // The lists are watched queries: a refresh writes the store and reads them again.
        m_failure = new FriendlyErrorView(
                std::runtime_error(occupied.error.toStdString()), [this] { refresh(); },
                m_area->stack()->parentWidget());
        // This page is made on demand, because it carries the text of the current error. m_failure
        // remembers it for removal at the next rebuild.
        m_area->setPage(LoadStates::State::failed, m_failure);
        m_area->show(LoadStates::State::failed);
        return;
    }
    if (occupied.isLoading()) {
        m_area->show(LoadStates::State::loading);
        return;
    }
    if (occupied.value.isEmpty()) {
        m_emptyText->setText(t(tr::opsNoOpenOrderTables));
        m_area->show(LoadStates::State::empty);
        return;
    }
    const int spacing = OrdersStyle::kGridSpacing;
    // Integer division: 954 px with 5 columns and a spacing of 12 gives (954 - 48) / 5 = 181, and
    // the leftover pixel stays on the right. m_columns must be at least 1, here and in the cell
    // arithmetic below.
    const int cardWidth = std::max(40, (gridWidth() - (m_columns - 1) * spacing) / m_columns);
    const int cardHeight = int(cardWidth / OrdersStyle::kCardAspect);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("openOrdersGridBody"));
    auto *floors = new QVBoxLayout(body);
    floors->setContentsMargins(OrdersStyle::kPagePadding, OrdersStyle::kPagePadding,
                               OrdersStyle::kPagePadding, OrdersStyle::kPagePadding);
    floors->setSpacing(14);
    for (const FloorGroup &group : floorGroups(occupied.value)) {
        auto *header = new QWidget(body);
        header->setObjectName(QStringLiteral("floorHeader"));
        // The plain floor name is kept as a property, so a header can be found without reading its
        // label.
        header->setProperty("floor", group.name);
        auto *headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 0, 0);
        headerRow->setSpacing(8);
        auto *icon = new QLabel(header);
        icon->setPixmap(AppIcons::named(QStringLiteral("layers"))
                                .pixmap(18, AppTheme::textSecondary(), devicePixelRatioF()));
        headerRow->addWidget(icon);
        auto *name = new DataLabel(group.name, header);
        setTextStyle(name, 15, QFont::Bold);
        headerRow->addWidget(name);
        auto *count = new DataLabel(QString::number(group.tables.size()), header);
        setTextStyle(count, 11, QFont::Bold);
        setTextColor(count, AppTheme::signalText(AppTheme::primary()));
        headerRow->addWidget(count);
        headerRow->addWidget(hairline(header), 1);
        floors->addWidget(header);

        auto *grid = new QWidget(body);
        auto *gridLayout = new QGridLayout(grid);
        gridLayout->setContentsMargins(0, 0, 0, 0);
        gridLayout->setSpacing(spacing);
        for (qsizetype i = 0; i < group.tables.size(); ++i) {
            const OccupiedTable &table = group.tables[i];
            // The callback holds its own copy of the table, as the groups looped over here live
            // only until the grid is built.
            auto *card = new OccupiedTableCard(
                    table, m_sources.now,
                    [this, table] {
                        if (m_sources.openTable)
                            m_sources.openTable(this, table);
                    },
                    grid);
            card->setFixedSize(cardWidth, cardHeight);
            // The badge as it was at build time. The painted one is worked out at each paint, and
            // the redraw timer brings this one up to date.
            card->setProperty("badge", card->badgeText());
            // Cells fill row by row: with 5 columns, card 7 goes to row 1, column 2, both counted
            // from 0.
            gridLayout->addWidget(card, int(i / m_columns), int(i % m_columns),
                                  Qt::AlignLeft | Qt::AlignTop);
        }
        // An empty column after the last one takes the spare width, so a row that is not full
        // keeps its cards together on the left.
        gridLayout->setColumnStretch(m_columns, 1);
        floors->addWidget(grid);
    }
    // Keeps the floors at the top when they do not fill the height.
    floors->addStretch();
    m_gridScroll->setWidget(body); // deletes the previous body
    m_area->show(LoadStates::State::content);
}

} // namespace velmora::pos
