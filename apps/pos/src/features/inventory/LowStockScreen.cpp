/*
 * Shows the items that are low on stock as painted rows and opens the movement dialog for the row
 * that is clicked. The screen holds a shared list holder; its `changed` signal leads to
 * showState(), which picks the loading, failed, empty or content page. `m_rows` ties the parts
 * together: showState() fills it, the delegate paints from it and openRow() looks the clicked item
 * up in it. The entries of the list widget carry just a height, so they must keep the order of
 * `m_rows`. The refresh button, the pull gesture and the movement dialog's callback all reload
 * through the same holder.
 */
#include "LowStockScreen.h"

#include "InventoryStyle.h"
#include "InventoryWidgets.h"
#include "StockMovementDialog.h"

#include "theme/TextScale.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/inventory/StockListModel.h"
#include "theme/AppIcons.h"
#include "platform/i18n/keys/ops.h"
#include "platform/i18n/keys/stock.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/PageFrame.h"
#include "uikit/PullToReload.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

using namespace InventoryWidgets;

namespace {

// Paints one low item: the bar in the row's colour, the name with its badge,
// the current stock and minimum, the shortfall, and the add mark; all texts
// as plain text.
class LowStockRowDelegate final : public QStyledItemDelegate
{
public:
    LowStockRowDelegate(const QList<StockItem> &rows, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_rows(rows)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // Entries can outnumber the rows, since showState() empties `m_rows` on an error without
        // clearing the list widget. Such an entry paints nothing.
        if (index.row() >= int(m_rows.size()))
            return;
        const StockItem &item = m_rows.at(index.row());
        const QStringList texts = LowStockScreen::rowTexts(item);
        const bool empty = item.stockQuantity <= StockQuantity();
        const QColor colour = empty ? InventoryStyle::outColour() : InventoryStyle::lowColour();
        const QRect rect = option.rect;
        // The view paints its other items with the same painter, so pen, brush, font and render
        // hints are put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(AppTheme::borderColor());
        painter->drawLine(rect.bottomLeft() + QPoint(16, 0), rect.bottomRight() - QPoint(16, 0));
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        painter->drawRoundedRect(QRect(rect.left() + 16, rect.center().y() - 24, 4, 48), 2, 2);
        // The left edge is the 16 pixel margin, the 4 pixel bar and a gap of 14. On the right, 64
        // pixels hold the 32 pixel add mark with 16 on either side.
        const int left = rect.left() + 34;
        const int right = rect.right() - 64;
        QFont font = option.font;
        font.setPixelSize(TextScale::pixels(15));
        font.setWeight(QFont::Bold);
        painter->setFont(font);
        painter->setPen(AppTheme::textPrimary2());
        // 120 pixels are kept free for the badge that follows the name. In a row 600 wide starting
        // at 0, `left` is 34 and `right` is 535, so the name is cut with an ellipsis beyond 381
        // pixels.
        const QString name =
                painter->fontMetrics().elidedText(texts.at(0), Qt::ElideRight, right - left - 120);
        const int nameWidth = painter->fontMetrics().horizontalAdvance(name);
        painter->drawText(QRect(left, rect.top() + 10, nameWidth + 2, 22),
                          Qt::AlignLeft | Qt::AlignVCenter, name);
        QFont small = option.font;
        small.setPixelSize(TextScale::pixels(11));
        small.setWeight(QFont::Bold);
        // fontMetrics() measures with the painter's current font, so the small font must be set
        // before the badge's width is taken. The extra 14 pixels are 7 of padding on each side of
        // the text.
        painter->setFont(small);
        const int badgeWidth = painter->fontMetrics().horizontalAdvance(texts.at(1)) + 14;
        const QRect badge(left + nameWidth + 10, rect.top() + 12, badgeWidth, 18);
        painter->setPen(Qt::NoPen);
        painter->setBrush(AppTheme::mix(AppTheme::surface(), colour, 0.15));
        painter->drawRoundedRect(badge, 6, 6);
        painter->setPen(colour);
        painter->drawText(badge, Qt::AlignCenter, texts.at(1));
        small.setPixelSize(TextScale::pixels(12));
        small.setWeight(QFont::Normal);
        painter->setFont(small);
        painter->setPen(AppTheme::textSecondary());
        painter->drawText(QRect(left, rect.top() + 36, right - left, 20),
                          Qt::AlignLeft | Qt::AlignVCenter, texts.at(2));
        // This line spans 58 to 78 pixels from the top, which fits only the taller row that
        // showState() gives to items with a shortfall.
        if (!texts.at(3).isEmpty()) {
            small.setWeight(QFont::Bold);
            painter->setFont(small);
            painter->setPen(colour);
            painter->drawText(QRect(left, rect.top() + 58, right - left, 20),
                              Qt::AlignLeft | Qt::AlignVCenter, texts.at(3));
        }
        // The mark is only painted and has no click area of its own: a click anywhere on the row
        // opens the dialog. The pixmap is made for the device's pixel ratio to stay sharp on dense
        // screens.
        const QPixmap add =
                AppIcons::named(QStringLiteral("add_circle"))
                        .pixmap(32, AppTheme::control(), painter->device()->devicePixelRatioF());
        painter->drawPixmap(QPoint(rect.right() - 48, rect.center().y() - 16), add);
        painter->restore();
    }

private:
    // A reference to the screen's own list, not a copy, so a repaint shows the current rows
    // without the delegate being told of a change.
    const QList<StockItem> &m_rows;
};

} // namespace

// The positions are a contract with paint() and showState(): 0 is the name, 1 the badge, 2 the
// stock and minimum, 3 the shortfall, which is empty when there is nothing to buy.
QStringList LowStockScreen::rowTexts(const StockItem &item)
{
    const bool empty = item.stockQuantity <= StockQuantity();
    // A stock of 2 with a reorder point of 5 leaves 3 to buy. An item exactly at its reorder point
    // has a shortfall of zero and so gets no shortfall line.
    const StockQuantity shortfall = item.reorderPoint - item.stockQuantity;
    // The arg() calls with several arguments fill their placeholders in one pass, so a percent
    // sign in a unit's text is not taken for another placeholder.
    return {item.name, empty ? t(tr::stockBadgeOut) : t(tr::stockBadgeLow),
            t(tr::stockCurrentAndMinimum)
                    .arg(item.formatStock(), item.reorderPoint.display(), item.unitText()),
            shortfall > StockQuantity()
                    ? t(tr::stockBuyShortfall).arg(shortfall.display(), item.unitText())
                    : QString()};
}

LowStockScreen::LowStockScreen(InventorySources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("lowStockScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const PageTopBar top =
            makePageTopBar(QStringLiteral("lowStock"), t(tr::stockLowTitle), m_sources.back, this);
    QToolButton *refresh =
            refreshButton(QStringLiteral("lowStockRefresh"), t(tr::opsRefresh), top.bar);
    // `m_low` is not set yet at this point; the lambda reads it on the click, after the
    // constructor has assigned it.
    connect(refresh, &QToolButton::clicked, this, [this] { m_low->reload(); });
    top.line->addWidget(refresh);
    column->addWidget(top.bar);

    auto *body = new QWidget(this);
    m_pages.emplace(body);
    m_pages->setPage(LoadStates::State::loading, makeLoadingPage(QString(), body, QSize(200, 0)));
    m_error = caption(QString(), 14, AppTheme::textPrimary2(), body);
    m_error->setObjectName(QStringLiteral("lowStockError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_pages->setPage(LoadStates::State::failed, m_error);
    m_allNormal = new QWidget(body);
    m_allNormal->setObjectName(QStringLiteral("lowStockAllNormal"));
    auto *normal = new QVBoxLayout(m_allNormal);
    normal->addStretch();
    auto *check = new QLabel(m_allNormal);
    QColor tint = AppTheme::accent();
    tint.setAlphaF(0.6);
    check->setPixmap(
            AppIcons::named(QStringLiteral("check_circle")).pixmap(72, tint, devicePixelRatioF()));
    normal->addWidget(check, 0, Qt::AlignHCenter);
    DataLabel *normalTitle =
            caption(t(tr::stockAllNormal), 18, AppTheme::textPrimary2(), m_allNormal, true);
    normalTitle->setAlignment(Qt::AlignHCenter);
    normal->addWidget(normalTitle);
    DataLabel *normalText =
            caption(t(tr::stockNoneBelowMinimum), 13, AppTheme::textSecondary(), m_allNormal);
    normalText->setAlignment(Qt::AlignHCenter);
    normal->addWidget(normalText);
    normal->addStretch();
    m_pages->setPage(LoadStates::State::empty, m_allNormal);
    m_list = new QListWidget(body);
    m_list->setObjectName(QStringLiteral("lowStockList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Rows with a quantity to buy are taller than the others, so sizes differ.
    m_list->setItemDelegate(new LowStockRowDelegate(m_rows, m_list));
    // The entry's position in the list is the index into `m_rows`.
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { openRow(m_list->row(item)); });
    m_pages->setPage(LoadStates::State::content, m_list);
    column->addWidget(body, 1);
    m_pull = new PullToReload(m_list);
    connect(m_pull, &PullToReload::reloadRequested, this, [this] { m_low->reload(); });

    // Keeping the shared pointer holds the list for as long as this screen exists.
    m_low = m_sources.lowStock();
    // The pull indicator is ended on every change, a failed load included, so it does not keep
    // waiting for a value.
    connect(m_low.get(), &InventoryListHolderBase::changed, this, [this] {
        m_pull->finished();
        showState();
    });
    // The holder may already have its data from another screen, in which case no signal need
    // follow, so the present state is shown right away.
    showState();
}

void LowStockScreen::showState()
{
    const Loadable<QList<StockItem>> &state = m_low->state();
    // An error is checked first and wins even if the state also has a value. Clearing `m_rows`
    // keeps entries left in the list from painting or opening old items.
    if (state.hasError()) {
        m_rows.clear();
        m_error->setText(t(tr::stockErrorText).arg(state.error));
        m_pages->show(LoadStates::State::failed);
        return;
    }
    if (!state.hasValue) {
        m_pages->show(LoadStates::State::loading);
        return;
    }
    // Assigned in place, so the delegate's reference stays valid. The order set here is the one
    // that the entries, the painting and openRow() share.
    m_rows = StockGrouping::lowStockOrder(state.value);
    if (m_rows.isEmpty()) {
        m_pages->show(LoadStates::State::empty);
        return;
    }
    m_list->clear();
    for (const StockItem &item : m_rows) {
        // Constructing the entry with the list as its parent appends it, which gives it the same
        // index as its item in `m_rows`.
        auto *entry = new QListWidgetItem(m_list);
        // 72 pixels hold the name and the stock line, which ends at 56; the shortfall line ends at
        // 78 and needs 92.
        entry->setSizeHint(QSize(0, rowTexts(item).at(3).isEmpty() ? 72 : 92));
    }
    m_pages->show(LoadStates::State::content);
}

void LowStockScreen::openRow(int row)
{
    // A row with no item behind it is ignored, as the list may still have entries after `m_rows`
    // was emptied.
    if (row < 0 || row >= int(m_rows.size()))
        return;
    // A movement changes more than this page: its own list is reloaded, then the stock list and
    // the low-stock warnings are told. Those last two functions are optional and checked first,
    // because calling an empty std::function throws; `lowStock` is called unchecked in the
    // constructor and must be set.
    StockMovementDialog::show(this, m_sources, m_rows.at(row), [this] {
        m_low->reload();
        if (m_sources.invalidateStockList)
            m_sources.invalidateStockList();
        if (m_sources.refreshWarnings)
            m_sources.refreshWarnings();
    });
}

} // namespace velmora::pos
