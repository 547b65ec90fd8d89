/*
 * Shows stock movements as a hand-painted list under a row of filter chips. A chip leads through
 * setFilter to watch, which swaps the holder in m_movements and listens to its changed signal;
 * showState then turns the holder's state into one of four pages and hands loaded movements to
 * m_model. MovementTile reads the rows back through the screen and paints the strings from
 * tileTexts. Its sizeHint and paint each work out the texts, fonts and wrap width, so a change to
 * the tile's layout belongs in both. The constructor calls watch last, because watch needs the
 * chips, pages and pull control.
 */
#include "MovementHistoryScreen.h"

#include "InventoryStyle.h"
#include "InventoryWidgets.h"

#include "theme/TextScale.h"
#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "theme/AppIcons.h"
#include "platform/i18n/keys/ops.h"
#include "platform/i18n/keys/stock.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/PageFrame.h"
#include "uikit/PullToReload.h"
#include "uikit/WidgetStyle.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

using namespace InventoryWidgets;

namespace {

constexpr int kTileSide = 24;    // space left and right of a tile
constexpr int kTileIcon = 40;    // the tinted square
constexpr int kTileColumn = 120; // the quantity, unit and time
// Stands above and below the content; together with the two line heights it decides both the
// height sizeHint reports and where paintTile draws.
constexpr int kTilePad = 12;
constexpr int kTitleLine = 22;
constexpr int kSmallLine = 18;
// paintDay takes 14 off the top and 4 off the bottom, which leaves 22 for the header's text.
constexpr int kDayHeaderHeight = 40;

// Serves the tiles and the filter chips alike, so a type has the same icon in both places.
QString movementIconName(StockMovementType type)
{
    switch (type) {
    case StockMovementType::purchase: return QStringLiteral("add_circle_outline");
    case StockMovementType::sale: return QStringLiteral("point_of_sale");
    case StockMovementType::adjustment: return QStringLiteral("tune");
    case StockMovementType::waste: return QStringLiteral("delete_outline");
    case StockMovementType::transferIn: return QStringLiteral("south_east");
    case StockMovementType::transferOut: return QStringLiteral("north_west");
    case StockMovementType::production: return QStringLiteral("factory");
    case StockMovementType::ret: return QStringLiteral("replay");
    }
    // Catches a value that no case names. Leaving out a default case lets the compiler warn when a
    // new type is missing from the switch.
    return QStringLiteral("tune");
}

// Turns a missing text and one of blanks alone into the same empty string, so callers need a
// single isEmpty test. Other text comes back as it was, its outer spaces included.
QString nonEmpty(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty() ? *text : QString();
}

// Measuring and painting both get their fonts here, so the text scale is applied alike and the
// measured line breaks match the drawn ones.
QFont sizedFont(const QFont &base, int pixelSize, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(TextScale::pixels(pixelSize));
    font.setWeight(weight);
    return font;
}

// The lines `text` takes at `width`, at most `maxLines`, the last one cut with
// an ellipsis when more is left.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    // With maxLines 2, the first pass adds a full line; the second finds one line in the list,
    // takes everything that is left and stops.
    while (int(lines.size()) < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Setting the width is what breaks the line; its textLength means nothing before this
        // call.
        line.setLineWidth(width);
        if (int(lines.size()) == maxLines - 1) {
            // The last permitted line takes the whole rest of the text, not just what wraps into
            // it. elidedText returns it unchanged when it fits, so the ellipsis shows up only if
            // something is cut.
            const QString rest = text.mid(line.textStart());
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // Trimming drops the space the line was broken at.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// Paints the history's rows: a day's header, or a movement's tile with its
// type's square, its product or type, the badge, the detail and cost lines,
// and on the right the signed quantity, the unit and the clock time. Names,
// reasons and notes are drawn as plain text.
class MovementTile final : public QStyledItemDelegate
{
public:
    // The view is also the Qt parent and so deletes the delegate. The screen is held by reference
    // and has to outlive it.
    MovementTile(const MovementHistoryScreen &screen, QListView *view)
        : QStyledItemDelegate(view)
        , m_screen(screen)
        , m_view(view)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const MovementHistoryModel &model = m_screen.model();
        // A row past the end of the model has nothing behind it; sizeHint makes the same check
        // before it reads the row.
        if (index.row() >= model.rowCount())
            return;
        const MovementHistoryModel::Row row = model.row(index.row());
        // The view paints its rows with one painter, so the pen, brush, font and render hint set
        // here must not leak into the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The kind decides which list row.index points into: days() for a header, movements() for
        // a tile. An index used on the other list would give the wrong entry or run out of range.
        if (row.kind == MovementHistoryModel::Row::Kind::day)
            paintDay(painter, option, m_screen.headerText(index.row()));
        else
            paintTile(painter, option, model.movements().at(row.index));
        painter->restore();
    }

    // The height follows from the texts, so it is worked out per row. The width is left at 0,
    // since the rows are stacked and painted across the view.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const MovementHistoryModel &model = m_screen.model();
        if (index.row() >= model.rowCount())
            return {};
        const MovementHistoryModel::Row row = model.row(index.row());
        if (row.kind == MovementHistoryModel::Row::Kind::day)
            return QSize(0, kDayHeaderHeight);
        const MovementHistoryScreen::TileTexts texts =
                MovementHistoryScreen::tileTexts(model.movements().at(row.index));
        // Wrapped at the viewport's width, with the font and two-line limit paintTile uses; a
        // different width here would reserve the wrong number of lines.
        const int detailLines = texts.detail.isEmpty()
                ? 0
                : int(wrappedLines(texts.detail, sizedFont(option.font, 12, QFont::Normal),
                                   textWidth(m_view->viewport()->width()), 2)
                              .size());
        const int text =
                kTitleLine + detailLines * kSmallLine + (texts.cost.isEmpty() ? 0 : kSmallLine);
        // The right column counts with the title, unit and time lines even when the unit is
        // missing, so 22 + 2 * 18 = 58 is the least content height.
        const int column = kTitleLine + 2 * kSmallLine;
        // The taller side wins. One detail line and a cost line make 22 + 18 + 18 = 58, level with
        // the column, so the tile is 24 + 58 = 82 high; a second detail line makes 76 and the tile
        // 100.
        return QSize(0, 2 * kTilePad + std::max(text, column));
    }

private:
    static int textLeft(int left) { return left + kTileSide + kTileIcon + 14; }
    // What is left between the icon and the right column, less a gap of 12. A row 600 wide gives
    // 600 - 78 - 120 - 24 - 12 = 366. The floor of 40 keeps the width positive in a very narrow
    // window.
    static int textWidth(int rowWidth)
    {
        return std::max(40, rowWidth - (kTileSide + kTileIcon + 14) - kTileColumn - kTileSide - 12);
    }

    // The text comes from headerText at paint time, so "today" and "yesterday" follow the clock at
    // the next repaint without a change to the model.
    void paintDay(QPainter *painter, const QStyleOptionViewItem &option, const QString &text) const
    {
        QFont font = sizedFont(option.font, 12, QFont::Bold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        painter->setFont(font);
        painter->setPen(AppTheme::textSecondary());
        const QRect rect = option.rect.adjusted(kTileSide, 14, -kTileSide, -4);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    void paintTile(QPainter *painter, const QStyleOptionViewItem &option,
                   const StockMovement &movement) const
    {
        const MovementHistoryScreen::TileTexts texts = MovementHistoryScreen::tileTexts(movement);
        const QRect rect = option.rect;
        const QColor colour = MovementHistoryScreen::typeColor(movement.type);
        // One ink for the icon, the badge's text and the signed quantity, all derived from the
        // type's colour.
        const QColor ink = AppTheme::signalText(colour);
        painter->setPen(AppTheme::borderColor());
        // The dividing line lies on the tile's bottom edge, inset by kTileSide at both ends to
        // match the content.
        painter->drawLine(rect.bottomLeft() + QPoint(kTileSide, 0),
                          rect.bottomRight() - QPoint(kTileSide, 0));

        const QRect square(rect.left() + kTileSide, rect.top() + kTilePad, kTileIcon, kTileIcon);
        painter->setPen(Qt::NoPen);
        painter->setBrush(AppTheme::mix(AppTheme::surface(), colour, 0.15));
        painter->drawRoundedRect(square, 10, 10);
        const QPixmap icon = AppIcons::named(movementIconName(movement.type))
                                     .pixmap(22, ink, painter->device()->devicePixelRatioF());
        // The centre of a 40 wide QRect is at offset 19, so taking off 10 puts the 22 wide icon at
        // 9 to 30, with nine pixels free on either side.
        painter->drawPixmap(square.center() - QPoint(10, 10), icon);

        const int left = textLeft(rect.left());
        const int width = textWidth(rect.width());
        int y = rect.top() + kTilePad;
        const QFont title = sizedFont(option.font, InventoryStyle::kRowNamePx, QFont::Bold);
        const QFont badgeFont = sizedFont(option.font, 11, QFont::Bold);
        // Measured before the name, because the name is cut to what the badge leaves over. The 14
        // is padding, 7 on either side of the text.
        const int badgeWidth = texts.badge.isEmpty()
                ? 0
                : QFontMetrics(badgeFont).horizontalAdvance(texts.badge) + 14;
        painter->setFont(title);
        painter->setPen(AppTheme::textPrimary2());
        // With a width of 366 and a badge of 60, the name may take 298. The floor of 20 keeps some
        // room for it beside a long badge.
        const QString name = painter->fontMetrics().elidedText(
                texts.title, Qt::ElideRight, std::max(20, width - badgeWidth - 8));
        const int nameWidth = painter->fontMetrics().horizontalAdvance(name);
        painter->drawText(QRect(left, y, nameWidth + 2, kTitleLine),
                          Qt::AlignLeft | Qt::AlignVCenter, name);
        if (!texts.badge.isEmpty()) {
            // Placed by the width of the name after cutting, so the badge follows the visible text
            // directly.
            const QRect badge(left + nameWidth + 8, y + 2, badgeWidth, kTitleLine - 4);
            painter->setPen(Qt::NoPen);
            painter->setBrush(AppTheme::mix(AppTheme::surface(), colour, 0.15));
            painter->drawRoundedRect(badge, 6, 6);
            painter->setFont(badgeFont);
            painter->setPen(ink);
            painter->drawText(badge, Qt::AlignCenter, texts.badge);
        }
        y += kTitleLine;
        const QFont small = sizedFont(option.font, 12, QFont::Normal);
        // y moves down just for lines that are drawn, so without a detail the cost line moves up
        // under the title. sizeHint counts the lines the same way.
        if (!texts.detail.isEmpty()) {
            painter->setFont(small);
            painter->setPen(AppTheme::textSecondary());
            for (const QString &line : wrappedLines(texts.detail, small, width, 2)) {
                painter->drawText(QRect(left, y, width, kSmallLine),
                                  Qt::AlignLeft | Qt::AlignVCenter, line);
                y += kSmallLine;
            }
        }
        if (!texts.cost.isEmpty()) {
            painter->setFont(small);
            painter->setPen(AppTheme::signalText(AppTheme::accent()));
            // The cost stays on one line and is cut if too long, since sizeHint reserves a single
            // line for it.
            painter->drawText(QRect(left, y, width, kSmallLine), Qt::AlignLeft | Qt::AlignVCenter,
                              painter->fontMetrics().elidedText(texts.cost, Qt::ElideRight, width));
        }

        const QRect column(rect.right() - kTileSide - kTileColumn, rect.top() + kTilePad,
                           kTileColumn, kTitleLine + 2 * kSmallLine);
        painter->setFont(sizedFont(option.font, InventoryStyle::kRowNamePx, QFont::Bold));
        painter->setPen(ink);
        painter->drawText(QRect(column.left(), column.top(), column.width(), kTitleLine),
                          Qt::AlignRight | Qt::AlignVCenter, texts.quantity);
        // The cost line may have changed font and pen, and the quantity did, so both are set
        // again.
        painter->setFont(small);
        painter->setPen(AppTheme::textSecondary());
        int below = column.top() + kTitleLine;
        // Without a unit the time moves up into its line; the tile keeps its height.
        if (!texts.unit.isEmpty()) {
            painter->drawText(
                    QRect(column.left(), below, column.width(), kSmallLine),
                    Qt::AlignRight | Qt::AlignVCenter,
                    painter->fontMetrics().elidedText(texts.unit, Qt::ElideRight, column.width()));
            below += kSmallLine;
        }
        // A fixed-width font gives the digits equal widths, so the clock times line up from tile
        // to tile.
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(TextScale::pixels(12));
        painter->setFont(mono);
        painter->drawText(QRect(column.left(), below, column.width(), kSmallLine),
                          Qt::AlignRight | Qt::AlignVCenter, texts.time);
    }

    // Gives access to the model and to headerText, which knows the clock.
    const MovementHistoryScreen &m_screen;
    // Needed by sizeHint for the viewport's width.
    QListView *m_view;
};

} // namespace

// Today is passed in, so the result depends on the arguments and the language alone. The day
// before is found by calendar arithmetic: with today 1 March 2025, 28 February counts as
// yesterday. A day after today falls through to the written date.
QString MovementHistoryScreen::formatDateHeader(QDate day, QDate today)
{
    if (day == today)
        return t(tr::stockHistoryToday);
    if (day == today.addDays(-1))
        return t(tr::stockHistoryYesterday);
    // The month is written in Azerbaijani, so it is raised by Azerbaijani
    // rules too: June's "iyn" becomes "İYN", not "IYN".
    const QLocale azerbaijani(QStringLiteral("az"));
    return azerbaijani.toUpper(azerbaijani.toString(day, QStringLiteral("d MMM yyyy")));
}

// Purchase and incoming transfer share one colour, sale and production another; the remaining
// types have their own. paintTile builds the square, badge and quantity from it.
QColor MovementHistoryScreen::typeColor(StockMovementType type)
{
    switch (type) {
    case StockMovementType::purchase:
    case StockMovementType::transferIn: return AppTheme::accent();
    case StockMovementType::sale:
    case StockMovementType::production: return AppTheme::primary();
    case StockMovementType::adjustment: return AppTheme::color(Semantic::stockAdjustment);
    case StockMovementType::waste: return AppTheme::color(Semantic::danger);
    case StockMovementType::transferOut: return AppTheme::color(Semantic::stockTransferOut);
    case StockMovementType::ret: return AppTheme::color(Semantic::stockReturn);
    }
    return AppTheme::primary();
}

// Pure text work without widgets, called by both sizeHint and paintTile. An empty string in the
// result means that the part is not drawn and takes no line of its own.
MovementHistoryScreen::TileTexts MovementHistoryScreen::tileTexts(const StockMovement &movement)
{
    TileTexts texts;
    const QString label = StockMovementTypes::label(movement.type);
    // The type's label moves into the badge when a product name is there; otherwise it becomes the
    // title and the badge stays empty, so it is not shown twice.
    if (movement.productName) {
        texts.title = *movement.productName;
        texts.badge = label;
    } else {
        texts.title = label;
    }
    QStringList detail;
    if (const QString supplier = nonEmpty(movement.supplierName); !supplier.isEmpty())
        detail << t(tr::stockHistorySupplier).arg(supplier);
    if (const QString reason = nonEmpty(movement.reason); !reason.isEmpty())
        detail << reason;
    if (const QString notes = nonEmpty(movement.notes); !notes.isEmpty())
        detail << t(tr::stockHistoryNotes).arg(notes);
    // Joining a list puts separators just between parts that exist: supplier and notes without a
    // reason give one dot, not two.
    texts.detail = detail.join(QStringLiteral(" · "));
    const QString amount = MovementHistory::quantityText(movement);
    // The unit cost decides whether there is a cost line; a total without a unit cost shows
    // nothing. The arguments go in through one arg call, so a "%1" inside a formatted value would
    // not be replaced again.
    if (movement.unitCost) {
        texts.cost = movement.totalCost
                ? t(tr::stockHistoryCostTotal)
                          .arg(Money::format(*movement.unitCost), amount,
                               Money::format(*movement.totalCost))
                : t(tr::stockHistoryCost).arg(Money::format(*movement.unitCost), amount);
    }
    texts.quantity = MovementHistory::sign(movement) + QLatin1Char(' ') + amount;
    texts.unit = movement.unit.value_or(QString());
    // The clock time is enough here, as the date stands in the day's header.
    texts.time = MovementHistory::shownTime(movement).toString(QStringLiteral("HH:mm"));
    return texts;
}

MovementHistoryScreen::MovementHistoryScreen(MovementHistorySources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("movementHistoryScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The sources were moved into the member, so the constructor reads m_sources from here on.
    const PageTopBar top = makePageTopBar(QStringLiteral("movementHistory"),
                                          t(tr::stockHistoryTitle), m_sources.back, this);
    QToolButton *refreshArrow =
            refreshButton(QStringLiteral("movementHistoryRefresh"), t(tr::opsRefresh), top.bar);
    connect(refreshArrow, &QToolButton::clicked, this, &MovementHistoryScreen::refresh);
    top.line->addWidget(refreshArrow);
    column->addWidget(top.bar);

    // The filters on the surface, sideways when the window is narrow.
    auto *filters = new RoundedPanel(AppTheme::surface(), QColor(), 0, this);
    filters->setObjectName(QStringLiteral("movementHistoryFilters"));
    auto *filterColumn = new QVBoxLayout(filters);
    filterColumn->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(filters);
    scroll->setFrameShape(QFrame::NoFrame);
    // The chip row fills a wide window and keeps its minimum width in a narrow one, where it
    // scrolls sideways.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *chipRow = new QWidget(scroll);
    chipRow->setAutoFillBackground(false);
    auto *chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(InventoryStyle::kPagePadding, 10, InventoryStyle::kPagePadding, 10);
    chips->setSpacing(10);
    // The click handler copies `type`, because the parameter is gone once addChip returns. The
    // order of the calls below is the order on screen.
    const auto addChip = [&](std::optional<StockMovementType> type, const QString &name,
                             const QString &text) {
        QPushButton *chip = makeChip(QStringLiteral("movementFilter_") + name, text, chipRow);
        connect(chip, &QPushButton::clicked, this, [this, type] { setFilter(type); });
        chips->addWidget(chip);
        m_chips.append({type, chip});
    };
    addChip(std::nullopt, QStringLiteral("all"), t(tr::stockHistoryAll));
    addChip(StockMovementType::purchase, QStringLiteral("purchase"),
            t(tr::stockHistoryChipPurchase));
    addChip(StockMovementType::sale, QStringLiteral("sale"), t(tr::stockHistoryChipSale));
    addChip(StockMovementType::waste, QStringLiteral("waste"), t(tr::stockHistoryChipWaste));
    addChip(StockMovementType::adjustment, QStringLiteral("adjustment"),
            t(tr::stockHistoryChipAdjustment));
    chips->addStretch();
    scroll->setWidget(chipRow);
    // Read after the chips are added, since the height comes from them.
    scroll->setFixedHeight(chipRow->sizeHint().height());
    filterColumn->addWidget(scroll);
    column->addWidget(filters);
    column->addWidget(hairline(this));

    auto *body = new QWidget(this);
    // LoadStates needs its body widget, hence the optional that is filled here. showState uses the
    // four states given a page below.
    m_pages.emplace(body);
    m_pages->setPage(LoadStates::State::loading, makeLoadingPage(QString(), body, QSize(200, 0)));
    m_error = caption(QString(), 14, AppTheme::textPrimary2(), body);
    m_error->setObjectName(QStringLiteral("movementHistoryError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_pages->setPage(LoadStates::State::failed, m_error);
    m_empty = caption(t(tr::stockHistoryEmpty), 15, AppTheme::textSecondary(), body);
    m_empty->setObjectName(QStringLiteral("movementHistoryEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_pages->setPage(LoadStates::State::empty, m_empty);
    m_list = new QListView(body);
    m_list->setObjectName(QStringLiteral("movementHistoryList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Lays the rows out again when the view is resized, so sizeHint is asked anew and details wrap
    // to the new width.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The model is a member of the screen; the view does not take ownership.
    m_list->setModel(&m_model);
    m_list->setItemDelegate(new MovementTile(*this, m_list));
    m_pages->setPage(LoadStates::State::content, m_list);
    m_pull = new PullToReload(m_list);
    connect(m_pull, &PullToReload::reloadRequested, this, &MovementHistoryScreen::refresh);
    column->addWidget(body, 1);

    watch();
}

// Null for a type without a chip: both transfers, production and returns. Callers have to check.
QPushButton *MovementHistoryScreen::chip(std::optional<StockMovementType> type) const
{
    for (const auto &[chipType, button] : m_chips)
        if (chipType == type)
            return button;
    return nullptr;
}

// Choosing the current filter again does nothing while its list is held; reading it again is
// refresh's job. A type without a chip is accepted too and leaves no chip marked.
void MovementHistoryScreen::setFilter(std::optional<StockMovementType> type)
{
    if (type == m_filter && m_movements)
        return;
    m_filter = type;
    watch();
}

void MovementHistoryScreen::watch()
{
    // Another screen may keep the old holder alive, and its later changes would then still call
    // showState here.
    if (m_movements)
        disconnect(m_movements.get(), nullptr, this, nullptr);
    // The list of the filter left goes unless another screen holds it: coming
    // back to that filter reads it anew.
    m_movements.reset();
    // A reload pulled for the filter left is no longer shown.
    m_pull->finished();
    // `movements` must be set and return a holder, since it is used at once without a check.
    m_movements = m_sources.movements(MovementsQuery{.type = m_filter, .limit = kLimit});
    connect(m_movements.get(), &InventoryListHolderBase::changed, this, [this] {
        m_pull->finished();
        showState();
    });
    markChips();
    // The holder may already have data, so its state is shown now and not first at the next
    // change.
    showState();
}

// Starts the reload and returns; the result arrives through the holder's changed signal, which
// also ends the pull. Without reloadAll just the list on screen is read again.
void MovementHistoryScreen::refresh()
{
    if (m_sources.reloadAll)
        m_sources.reloadAll();
    else if (m_movements)
        m_movements->reload();
}

void MovementHistoryScreen::markChips()
{
    for (const auto &[type, button] : m_chips) {
        const bool chosen = type == m_filter;
        setChipChosen(button, chosen);
        // Icons are made anew at each change of filter because their colour depends on whether the
        // chip is chosen.
        const QString icon = !type ? QStringLiteral("list") : movementIconName(*type);
        button->setIcon(AppIcons::named(icon).icon(chosen ? AppTheme::onControl()
                                                          : InventoryStyle::onOutlined()));
    }
}

// Empty for a tile's row and for a row out of range, so it can be asked about any row number.
QString MovementHistoryScreen::headerText(int row) const
{
    if (row < 0 || row >= m_model.rowCount())
        return {};
    const MovementHistoryModel::Row entry = m_model.row(row);
    if (entry.kind != MovementHistoryModel::Row::Kind::day)
        return {};
    // Without a clock in the sources the system's is used. Local time comes before the date: 22:30
    // UTC is already 02:30 of the next day at UTC+4.
    const QDate today =
            (m_sources.now ? m_sources.now() : QDateTime::currentDateTime()).toLocalTime().date();
    return formatDateHeader(m_model.days().at(entry.index).date, today);
}

// Needs the holder that watch sets. The early returns leave m_model alone, so model() can still
// hold the rows of an earlier load while the error or loading page is up.
void MovementHistoryScreen::showState()
{
    const Loadable<QList<StockMovement>> &state = m_movements->state();
    // Checked first, so an error wins over data the state may still carry.
    if (state.hasError()) {
        m_error->setText(t(tr::stockErrorText).arg(state.error));
        m_pages->show(LoadStates::State::failed);
        return;
    }
    if (!state.hasData()) {
        m_pages->show(LoadStates::State::loading);
        return;
    }
    // Set for an empty list as well, which clears the old rows from the model.
    m_model.setMovements(state.value);
    m_pages->show(state.value.isEmpty() ? LoadStates::State::empty : LoadStates::State::content);
}

} // namespace velmora::pos
