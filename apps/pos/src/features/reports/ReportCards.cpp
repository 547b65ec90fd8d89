/*
 * Builds the widgets that show report figures: two grids of metric cards, and list cards for
 * products, staff, payment methods and sales types. The local helpers do the shared work:
 * borderedCard gives the frame, cardText the coloured text, and metricCard the cards that
 * MetricGrid arranges by width. The list builders first settle the figure that bars or percentages
 * are measured against, then add one row per record. Child widgets get a Qt parent on creation, so
 * deleting the returned widget deletes its contents. Values are written into labels once, so
 * changed figures need a newly built card.
 */
#include "ReportCards.h"

#include "platform/i18n/LanguageCase.h"
#include "ReportTexts.h"
#include "ReportsStyle.h"

#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "core/reports/ReportPeriod.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/flow.h"
#include "uikit/DataLabel.h"
#include "uikit/ShareBar.h"
#include "uikit/WidgetStyle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// A function rather than a constant, so the theme is asked on each call and not once at program
// start.
QColor violetColour()
{
    return AppTheme::color(Semantic::combo);
}

QColor orangeColour()
{
    return AppTheme::color(Semantic::warning);
}

// The icon is drawn at the parent's pixel ratio so that it stays sharp on dense screens. That
// ratio is read here, so `parent` must not be null. Size and colour are fixed in the pixmap from
// then on.
QLabel *cardGlyph(const QString &icon, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::named(icon).pixmap(size, colour, parent->devicePixelRatioF()));
    return label;
}

// The icon on a small tile tinted with its colour.
QWidget *iconTile(const QString &icon, const QColor &colour, QWidget *parent)
{
    auto *tile =
            new RoundedPanel(AppTheme::mix(AppTheme::surface(), colour, 0.14), QColor(), 8, parent);
    tile->setFixedSize(ReportsStyle::kIconTile, ReportsStyle::kIconTile);
    auto *line = new QHBoxLayout(tile);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(cardGlyph(icon, colour, 18, tile), 0, Qt::AlignCenter);
    return tile;
}

// Gives only the frame: the caller sets the object name and installs the layout.
RoundedPanel *borderedCard(QWidget *parent)
{
    return new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), ReportsStyle::kCardRadius,
                            parent);
}

// The colour passed in is a wish: signalText may adjust it for contrast against the card or page.
// Text on any other background needs a second setTextColor after this call, as the missing-cost
// strip and the rank badge do.
DataLabel *cardText(const QString &text, int px, QFont::Weight weight, const QColor &colour,
                    QWidget *parent)
{
    auto *label = new DataLabel(text, parent);
    setTextStyle(label, px, weight);
    // Coloured figures and muted lines alike read at 4.5:1 on the cards and the page.
    setTextColor(label, AppTheme::signalText(colour));
    return label;
}

// Four cards in 4 columns from the wide width on, else in 2.
class MetricGrid : public QWidget
{
public:
    explicit MetricGrid(QWidget *parent)
        : QWidget(parent)
        , m_grid(new QGridLayout(this))
    {
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(10);
    }
    // Placing at once puts the card in the layout even if no resize follows. Before the first
    // layout pass the width is only Qt's default, so the final column count is settled by
    // resizeEvent.
    void add(QWidget *card)
    {
        m_cards.append(card);
        place();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    // Card i goes to row i / columns and column i % columns. The third card (i = 2) is thus in row
    // 0, column 2 of the wide grid, but in row 1, column 0 of the narrow one.
    void place()
    {
        const int columns = width() >= ReportsStyle::kGridWideFrom ? 4 : 2;
        // Resizing calls this very often, so nothing is moved while the column count holds and no
        // card was added. Both parts are needed: without the second, a card added at an unchanged
        // width would never get a cell.
        if (columns == m_columns && m_placed == m_cards.size())
            return;
        // Takes the cards out of their old cells first, as addWidget alone would leave stale
        // entries in the layout. removeWidget does not delete them or change their parent.
        for (QWidget *card : m_cards)
            m_grid->removeWidget(card);
        for (int i = 0; i < m_cards.size(); ++i)
            m_grid->addWidget(m_cards[i], i / columns, i % columns);
        // Runs over all four columns, not just those in use. When going from 4 to 2, columns 2 and
        // 3 must fall back to stretch 0, or they would keep half the width while empty.
        for (int c = 0; c < 4; ++c)
            m_grid->setColumnStretch(c, c < columns ? 1 : 0);
        m_columns = columns;
        m_placed = static_cast<int>(m_cards.size());
    }

    QGridLayout *m_grid;
    QList<QWidget *> m_cards;
    // Zero is never a result of place(), so the first call always gets past the early return.
    int m_columns = 0;
    int m_placed = 0;
};

// `name` is also the stem for the labels inside: "kpiOrders" gives "kpiOrdersValue" and, with a
// hint, "kpiOrdersHint". Renaming a card therefore renames its labels too. An empty hint adds no
// label, so it takes no space.
QWidget *metricCard(const QString &name, const QString &label, const QString &value,
                    const QString &icon, const QColor &colour, const QString &hint, QWidget *parent)
{
    RoundedPanel *card = borderedCard(parent);
    card->setObjectName(name);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    // Made without a parent: addLayout below hands it to the column, which then owns it. The
    // widgets put in it already have the card as parent.
    auto *top = new QHBoxLayout;
    DataLabel *caption =
            cardText(label, ReportsStyle::kSmallPx, QFont::Normal, AppTheme::textMuted(), card);
    top->addWidget(caption, 1);
    top->addWidget(iconTile(icon, colour, card));
    column->addLayout(top);
    DataLabel *shown = cardText(value, ReportsStyle::kMetricValuePx, QFont::Bold, colour, card);
    shown->setObjectName(name + QStringLiteral("Value"));
    column->addWidget(shown);
    if (!hint.isEmpty()) {
        DataLabel *under =
                cardText(hint, ReportsStyle::kSmallPx, QFont::Normal, AppTheme::textMuted(), card);
        under->setObjectName(name + QStringLiteral("Hint"));
        column->addWidget(under);
    }
    return card;
}

// Whole quantities lose their decimals and others keep one: 3.0 gives "3", 2.5 gives "2.5" and
// 1.96 gives "2.0". The cast to an integer also avoids the exponent form that QString::number uses
// for large doubles, such as "1e+06".
QString quantityText(double quantity)
{
    return quantity == std::floor(quantity) ? QString::number(static_cast<qint64>(quantity))
                                            : QString::number(quantity, 'f', 1);
}

} // namespace

QString reportMoney(double amount)
{
    return Money::format(amount) + QStringLiteral(" ₼");
}

// The guard keeps an empty or negative total from being divided by. Halves round away from zero,
// so 12.5 of 100 gives 13. Each share is rounded by itself, so shares need not add up to 100:
// three equal parts give 33 each.
int reportSharePercent(double amount, double total)
{
    return total > 0 ? static_cast<int>(std::lround(amount / total * 100.0)) : 0;
}

// The folded code serves only for the comparison. An unknown method is returned in its original
// spelling, not in upper case. "M10" is the one known code whose label is not translated.
QString reportMethodLabel(const QString &method)
{
    const QString code = upperAscii(method);
    if (code == QLatin1String("CASH"))
        return t(tr::flowReportsMethodCash);
    if (code == QLatin1String("CARD"))
        return t(tr::flowReportsMethodCard);
    if (code == QLatin1String("M10"))
        return QStringLiteral("M10");
    if (code == QLatin1String("TRANSFER"))
        return t(tr::flowReportsMethodTransfer);
    if (code == QLatin1String("GIFT_CARD"))
        return t(tr::flowReportsMethodGiftCard);
    return method;
}

// Tests the same codes as reportMethodLabel. Keep the two in step: a code added only there would
// get a name but still the neutral colour.
QColor reportMethodColor(const QString &method)
{
    const QString code = upperAscii(method);
    if (code == QLatin1String("CASH"))
        return AppTheme::accent();
    if (code == QLatin1String("CARD"))
        return AppTheme::primary();
    if (code == QLatin1String("M10"))
        return violetColour();
    if (code == QLatin1String("TRANSFER"))
        return orangeColour();
    if (code == QLatin1String("GIFT_CARD"))
        return AppTheme::color(Semantic::discount);
    return AppTheme::color(Semantic::neutral);
}

// The text column takes the stretch, so the icon tile keeps its fixed size at the left. The 8 px
// top margin sets the title off from the block above it.
QWidget *reportSectionTitle(const QString &icon, const QString &title, const QString &subtitle,
                            QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 0);
    line->setSpacing(10);
    line->addWidget(iconTile(icon, AppTheme::primary(), row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(cardText(title, ReportsStyle::kSectionTitlePx, QFont::Bold,
                              AppTheme::textPrimary2(), row));
    texts->addWidget(
            cardText(subtitle, ReportsStyle::kSmallPx, QFont::Normal, AppTheme::textMuted(), row));
    line->addLayout(texts, 1);
    return row;
}

// Stands in for the products, payments and sales type cards when their list is empty, so the
// section still shows a framed line of text.
QWidget *reportEmptyCard(const QString &text, QWidget *parent)
{
    RoundedPanel *card = borderedCard(parent);
    card->setObjectName(QStringLiteral("reportEmptyCard"));
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(16, 20, 16, 20);
    line->addWidget(
            cardText(text, ReportsStyle::kBodyPx, QFont::Normal, AppTheme::textMuted(), card), 0,
            Qt::AlignCenter);
    return card;
}

QWidget *reportSummaryGrid(const DashboardSummary &s, QWidget *parent)
{
    auto *grid = new MetricGrid(parent);
    grid->setObjectName(QStringLiteral("reportSummaryGrid"));
    // The hint sits under the number of paid orders and gives the total for comparison. With 12
    // orders, 2 of them void, it reads prefix, "12 · 2", suffix; without void orders it stops
    // after the 12. The space after the total separates it from the dot.
    QString hint = t(tr::flowReportsKpiTotalPrefix) + QLatin1Char(' ')
            + QString::number(s.totalOrders) + QLatin1Char(' ');
    if (s.voidOrders >= 1)
        hint += QStringLiteral("· ") + QString::number(s.voidOrders) + QLatin1Char(' ')
                + t(tr::flowReportsKpiVoidSuffix);
    grid->add(metricCard(QStringLiteral("kpiRevenue"), t(tr::flowReportsKpiRevenue),
                         reportMoney(s.totalRevenue), QStringLiteral("payments"),
                         AppTheme::primary(), QString(), grid));
    grid->add(metricCard(QStringLiteral("kpiOrders"), t(tr::flowReportsKpiOrders),
                         QString::number(s.paidOrders), QStringLiteral("receipt_long"),
                         AppTheme::accent(), hint, grid));
    grid->add(metricCard(QStringLiteral("kpiAvgTicket"), t(tr::flowReportsKpiAvgTicket),
                         reportMoney(s.avgTicket), QStringLiteral("analytics"), violetColour(),
                         QString(), grid));
    // Open orders stand out in the warning colour from the first one on; a zero stays muted.
    grid->add(metricCard(QStringLiteral("kpiOpen"), t(tr::flowReportsKpiOpen),
                         QString::number(s.openOrders), QStringLiteral("pending_actions"),
                         s.openOrders >= 1 ? orangeColour() : AppTheme::textMuted(), QString(),
                         grid));
    return grid;
}

// The extra box lets the warning strip sit below the grid at full width, instead of becoming a
// fifth card in it. The four figures are shown as they come in the record; none is worked out from
// the others here.
QWidget *reportProfitGrid(const ProfitSummary &p, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("reportProfitGrid"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *grid = new MetricGrid(box);
    grid->add(metricCard(QStringLiteral("profitRevenue"), t(tr::flowReportsProfitRevenue),
                         reportMoney(p.revenue), QStringLiteral("payments"), AppTheme::primary(),
                         QString(), grid));
    grid->add(metricCard(QStringLiteral("profitCogs"), t(tr::flowReportsProfitCogs),
                         reportMoney(p.costOfGoods), QStringLiteral("inventory_2"), orangeColour(),
                         QString(), grid));
    // Break-even counts as good: a gross profit of exactly 0 gets the accent colour, and only a
    // loss gets the danger colour.
    grid->add(
            metricCard(QStringLiteral("profitGross"), t(tr::flowReportsProfitGross),
                       reportMoney(p.grossProfit), QStringLiteral("trending_up"),
                       p.grossProfit >= 0 ? AppTheme::accent() : AppTheme::color(Semantic::danger),
                       QString(), grid));
    // marginPercent is already in percent and is not multiplied by 100: 62.46 is shown as "62.5%".
    grid->add(metricCard(QStringLiteral("profitMargin"), t(tr::flowReportsProfitMargin),
                         QString::number(p.marginPercent, 'f', 1) + QLatin1Char('%'),
                         QStringLiteral("percent"), violetColour(), QString(), grid));
    column->addWidget(grid);
    // Shown only when at least one product lacks a cost, so a complete set of costs leaves just
    // the grid.
    if (p.productsWithoutCost >= 1) {
        const QColor orange = orangeColour();
        const QColor stripFill = AppTheme::mix(AppTheme::surface(), orange, 0.12);
        auto *strip = new RoundedPanel(stripFill, orange, 8, box);
        strip->setObjectName(QStringLiteral("reportMissingCost"));
        auto *line = new QHBoxLayout(strip);
        line->setContentsMargins(12, 8, 12, 8);
        DataLabel *text = cardText(t(tr::flowReportsMissingCostPrefix) + QStringLiteral(": ")
                                           + QString::number(p.productsWithoutCost)
                                           + QLatin1Char(' ') + t(tr::flowReportsMissingCostSuffix),
                                   ReportsStyle::kSmallPx, QFont::DemiBold, orange, strip);
        // Replaces the colour set by cardText, which was chosen for the plain card. The strip is
        // tinted 12% orange, so contrast is worked out against that fill. This has to come after
        // cardText, which would otherwise overwrite it.
        setTextColor(text,
                     AppTheme::withContrast(orange, AppTheme::textPrimary2(), {stripFill}, 4.5));
        text->setWordWrap(true);
        line->addWidget(text);
        column->addWidget(strip);
    }
    return box;
}

// Rank is the position in the list as given; nothing is sorted here. The caller must pass the
// products in the order they are to be ranked.
QWidget *reportTopProductsCard(const QList<TopProduct> &products, QWidget *parent)
{
    if (products.isEmpty())
        return reportEmptyCard(t(tr::flowReportsNoProductsSold), parent);
    RoundedPanel *card = borderedCard(parent);
    card->setObjectName(QStringLiteral("reportTopProducts"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);
    // The first product sets the scale for the bars, which fits a list ordered by falling revenue.
    // Reading first() relies on the empty check above.
    const double first = products.first().revenue;
    int rank = 0;
    for (const TopProduct &p : products) {
        ++rank;
        auto *row = new QWidget(card);
        // Numbered from 1, so the row names follow rank and not product: the leader is
        // "reportTopProduct_1" whatever it is.
        row->setObjectName(QStringLiteral("reportTopProduct_%1").arg(rank));
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(4);
        auto *top = new QHBoxLayout;
        // Kept in a variable because the same colour is needed again below as the background for
        // the rank number's contrast.
        const QColor badge = rank == 1
                ? AppTheme::color(Semantic::tierGold)
                : AppTheme::mix(AppTheme::surface(), AppTheme::textMuted(), 0.2);
        auto *badgePanel = new RoundedPanel(badge, QColor(), 11, row);
        badgePanel->setFixedSize(22, 22);
        auto *badgeLine = new QHBoxLayout(badgePanel);
        badgeLine->setContentsMargins(0, 0, 0, 0);
        DataLabel *rankText = cardText(QString::number(rank), ReportsStyle::kSmallPx, QFont::Bold,
                                       AppTheme::textPrimary2(), badgePanel);
        // Read on the badge, not on the card: dark on gold.
        setTextColor(rankText,
                     rank == 1 ? AppTheme::color(Semantic::darkInk)
                               : AppTheme::withContrast(AppTheme::textPrimary2(),
                                                        AppTheme::color(Semantic::darkInk), {badge},
                                                        4.5));
        badgeLine->addWidget(rankText, 0, Qt::AlignCenter);
        top->addWidget(badgePanel);
        top->addWidget(cardText(p.name, ReportsStyle::kBodyPx, QFont::DemiBold,
                                AppTheme::textPrimary2(), row),
                       1);
        DataLabel *revenue = cardText(reportMoney(p.revenue), ReportsStyle::kBodyPx, QFont::Bold,
                                      AppTheme::primary(), row);
        revenue->setObjectName(QStringLiteral("reportTopRevenue"));
        top->addWidget(revenue);
        rowColumn->addLayout(top);
        auto *bottom = new QHBoxLayout;
        // The bar compares with the leader, not with the sum: at 200 for the first product, one
        // with 50 gets 0.25. If the first revenue is 0 or less, the bars are given 0 and nothing
        // is divided.
        auto *bar = new ShareBar(first > 0 ? p.revenue / first : 0.0, AppTheme::primary(), row);
        bar->setObjectName(QStringLiteral("reportTopBar"));
        bottom->addWidget(bar, 1);
        bottom->addWidget(cardText(
                quantityText(p.quantity) + QLatin1Char(' ') + t(tr::flowReportsUnitsSuffix),
                ReportsStyle::kSmallPx, QFont::Normal, AppTheme::textMuted(), row));
        rowColumn->addLayout(bottom);
        column->addWidget(row);
    }
    return card;
}

// `start` and `end` filter nothing: they only decide whether the period is a single day, which
// changes the time format and the online mark. An empty list gives a framed card without rows.
QWidget *reportStaffCard(const QList<StaffPerformance> &staff, const QDateTime &start,
                         const QDateTime &end, QWidget *parent)
{
    // Sorted in a copy, as the caller's list is const. The stable sort keeps members with equal
    // revenue in the order they came, so rows do not swap places between builds.
    QList<StaffPerformance> rows = staff;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.totalRevenue > b.totalRevenue; });
    const bool oneDay = reportIsSingleDay(start, end);
    const QString timeFormat = oneDay ? QStringLiteral("HH:mm") : ReportTexts::kStaffTimeWithDate;
    // Valid as the maximum only because the rows are already sorted by falling revenue. With no
    // rows it is 0, and first() is not called.
    const double highest = rows.isEmpty() ? 0 : rows.first().totalRevenue;
    RoundedPanel *card = borderedCard(parent);
    card->setObjectName(QStringLiteral("reportStaff"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);
    for (const StaffPerformance &s : rows) {
        // The online flag counts only for a single-day period. Over a longer one the dot stays
        // grey and "onlayn" is left out, even when the record has the flag set.
        const bool online = oneDay && s.currentlyOnline;
        auto *row = new QWidget(card);
        row->setObjectName(QStringLiteral("reportStaffRow"));
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(4);
        auto *top = new QHBoxLayout;
        auto *dot = new RoundedPanel(
                online ? AppTheme::accent()
                       : AppTheme::mix(AppTheme::surface(), AppTheme::textMuted(), 0.35),
                QColor(), 5, row);
        // The state is in the object name as well as in the colour, so a lookup or style rule can
        // tell the two kinds of dot apart.
        dot->setObjectName(online ? QStringLiteral("reportStaffOnline")
                                  : QStringLiteral("reportStaffOffline"));
        dot->setFixedSize(10, 10);
        top->addWidget(dot);
        top->addWidget(cardText(s.name, ReportsStyle::kBodyPx, QFont::DemiBold,
                                AppTheme::textPrimary2(), row),
                       1);
        top->addWidget(cardText(reportMoney(s.totalRevenue), ReportsStyle::kBodyPx, QFont::Bold,
                                AppTheme::primary(), row));
        rowColumn->addLayout(top);
        // Length relative to the best earner: with a highest revenue of 400, a member with 100
        // gets a quarter. The top row is full whenever its revenue is above 0.
        rowColumn->addWidget(new ShareBar(highest > 0 ? s.totalRevenue / highest : 0.0,
                                          AppTheme::primary(), row));
        QStringList parts{QString::number(s.ordersCount) + ReportTexts::kOrdersSuffix,
                          QStringLiteral("orta ") + Money::format(s.avgTicket)
                                  + QStringLiteral(" ₼"),
                          QStringLiteral("aktiv ") + reportDuration(s.activeMinutes)};
        // Login is added before logout, so both together read like "09:05 → 18:30". With only one
        // of them it stands alone without an arrow, and with neither the part is dropped, leaving
        // no gap between the dots.
        QStringList times;
        if (s.firstLoginAt)
            times << s.firstLoginAt->toString(timeFormat);
        if (s.lastLogoutAt)
            times << s.lastLogoutAt->toString(timeFormat);
        if (!times.isEmpty())
            parts << times.join(QStringLiteral(" → "));
        if (online)
            parts << QStringLiteral("onlayn");
        DataLabel *details = cardText(parts.join(QStringLiteral(" · ")), ReportsStyle::kSmallPx,
                                      QFont::Normal, AppTheme::textMuted(), row);
        details->setObjectName(QStringLiteral("reportStaffDetails"));
        rowColumn->addWidget(details);
        column->addWidget(row);
    }
    return card;
}

// Rows keep the order of the list, unlike the staff and sales type cards, which sort theirs.
QWidget *reportPaymentsCard(const QList<PaymentBreakdown> &payments, QWidget *parent)
{
    if (payments.isEmpty())
        return reportEmptyCard(t(tr::flowReportsNoPaymentsToday), parent);
    // The whole is the sum of the listed amounts, so percentages are shares of what this card
    // shows. Amounts of 75 and 25 give 75% and 25%.
    double total = 0;
    for (const PaymentBreakdown &p : payments)
        total += p.amount;
    RoundedPanel *card = borderedCard(parent);
    card->setObjectName(QStringLiteral("reportPayments"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);
    for (const PaymentBreakdown &p : payments) {
        const QColor colour = reportMethodColor(p.method);
        auto *row = new QWidget(card);
        // Uses the method as sent, not the upper-case form used for its label: "cash" and "CASH"
        // get the same label but different row names.
        row->setObjectName(QStringLiteral("reportPayment_") + p.method);
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(2);
        auto *top = new QHBoxLayout;
        // The dot is painted in the method's plain colour. The amount beside it goes through
        // cardText, so its shade may differ where the text needs more contrast.
        auto *dot = new RoundedPanel(colour, QColor(), 5, row);
        dot->setFixedSize(10, 10);
        top->addWidget(dot);
        top->addWidget(cardText(reportMethodLabel(p.method), ReportsStyle::kBodyPx, QFont::DemiBold,
                                AppTheme::textPrimary2(), row),
                       1);
        top->addWidget(
                cardText(reportMoney(p.amount), ReportsStyle::kBodyPx, QFont::Bold, colour, row));
        rowColumn->addLayout(top);
        auto *bottom = new QHBoxLayout;
        bottom->addWidget(cardText(QString::number(p.count) + QLatin1Char(' ')
                                           + t(tr::flowReportsPaymentsCountSuffix),
                                   ReportsStyle::kSmallPx, QFont::Normal, AppTheme::textMuted(),
                                   row),
                          1);
        bottom->addWidget(
                cardText(QString::number(reportSharePercent(p.amount, total)) + QLatin1Char('%'),
                         ReportsStyle::kSmallPx, QFont::Bold, AppTheme::signalText(colour), row));
        rowColumn->addLayout(bottom);
        column->addWidget(row);
    }
    return card;
}

// Largest amount first, with equal amounts in the order they came. The caller's list stays as it
// was, since a copy is sorted.
QWidget *reportSalesTypeCard(const QList<SalesTypeBreakdown> &types, QWidget *parent)
{
    if (types.isEmpty())
        return reportEmptyCard(ReportTexts::kNoSalesToday, parent);
    QList<SalesTypeBreakdown> rows = types;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.amount > b.amount; });
    // Summed over the same rows that are shown, before any row is built, because each one needs
    // the finished total for its percentage.
    double total = 0;
    for (const SalesTypeBreakdown &s : rows)
        total += s.amount;
    RoundedPanel *card = borderedCard(parent);
    card->setObjectName(QStringLiteral("reportSalesTypes"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);
    for (const SalesTypeBreakdown &s : rows) {
        // A channel wins over the type: a "DELIVERY" row with a channel gets the delivery_dining
        // icon, not the moped. Types are compared exactly, without the case folding used for
        // payment methods, so "dine_in" or a new type keeps the receipt icon.
        QString icon = QStringLiteral("receipt");
        if (s.channel)
            icon = QStringLiteral("delivery_dining");
        else if (s.type == QLatin1String("DINE_IN"))
            icon = QStringLiteral("restaurant");
        else if (s.type == QLatin1String("TAKEAWAY"))
            icon = QStringLiteral("shopping_bag");
        else if (s.type == QLatin1String("DELIVERY"))
            icon = QStringLiteral("moped");
        auto *row = new QWidget(card);
        row->setObjectName(QStringLiteral("reportSalesType"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addWidget(
                cardGlyph(icon, s.channel ? AppTheme::primary() : AppTheme::textMuted(), 20, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        // Rows with a channel are set apart by heavier text here and by the primary colour of
        // their icon; the other rows use the lighter weight and a muted icon.
        texts->addWidget(cardText(s.label(), ReportsStyle::kBodyPx,
                                  s.channel ? QFont::Bold : QFont::DemiBold,
                                  AppTheme::textPrimary2(), row));
        texts->addWidget(cardText(QString::number(s.count) + ReportTexts::kOrdersSuffix,
                                  ReportsStyle::kSmallPx, QFont::Normal, AppTheme::textMuted(),
                                  row));
        line->addLayout(texts, 1);
        // Amounts of 60 and 20 give "75 %" and "25 %". The share has its own object name, so it
        // can be found apart from the amount next to it.
        DataLabel *share = cardText(
                QString::number(reportSharePercent(s.amount, total)) + QStringLiteral(" %"),
                ReportsStyle::kSmallPx, QFont::Bold, AppTheme::textMuted(), row);
        share->setObjectName(QStringLiteral("reportSalesTypeShare"));
        line->addWidget(share);
        line->addWidget(cardText(reportMoney(s.amount), ReportsStyle::kBodyPx, QFont::Bold,
                                 AppTheme::textPrimary2(), row));
        column->addWidget(row);
    }
    return card;
}

} // namespace velmora::pos
