/*
 * Paints category and item rows directly with QPainter and answers tooltip requests for them. A
 * model index supplies only a row number; the list model turns that into a kind and a position in
 * groups() or items(). rowTexts() makes four strings from it, and paint() places them while
 * working inwards from the right edge: mark, badge, value, then the title in the width that is
 * left. trailingMarkRect() serves both painting and the tooltip, so the sensitive area follows the
 * painted mark.
 */
#include "StockRowDelegate.h"

#include "InventoryStyle.h"

#include "theme/TextScale.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/inventory/StockListModel.h"
#include "theme/AppIcons.h"
#include "platform/i18n/keys/ops.h"
#include "platform/i18n/keys/stock.h"

#include "uikit/NetworkImage.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Only the size and weight differ from the view's font. Measuring and drawing the badge both go
// through here, which keeps its box as wide as its text needs.
QFont stockFont(const QFont &base, int pixelSize, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(TextScale::pixels(pixelSize));
    font.setWeight(weight);
    return font;
}

} // namespace

// The model is held by reference and must outlive the delegate. Indexes handed in must belong to
// that same model, since their row numbers are looked up in it directly.
StockRowDelegate::StockRowDelegate(const StockListModel &model, NetworkImageLoader *pictures,
                                   QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_pictures(pictures)
{
}

// A 22-pixel square, centred vertically and set in from the right edge. For a row at 0,0 of 400 by
// 64, right() is 399 and the centre is at 31, so the mark starts at 361,20.
QRect StockRowDelegate::trailingMarkRect(const QRect &row)
{
    return QRect(row.right() - 16 - 22, row.center().y() - 11, 22, 22);
}

// The index is checked for validity before its row is looked up, because an invalid index has row
// -1.
bool StockRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                 const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // An item's "more" mark says what it opens; a category's chevron says nothing.
    if (event->type() == QEvent::ToolTip && index.isValid()
        && m_model.row(index.row()).kind == StockListModel::Row::Kind::item) {
        // A finger's size around the painted mark.
        const QRect mark = trailingMarkRect(option.rect).adjusted(-11, -11, 11, 11);
        // The area is 22 + 2 * 11 = 44 pixels square. Passing it to showText() as well makes the
        // tooltip disappear once the pointer leaves it.
        if (mark.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), t(tr::stockItemActionsTooltip), view->viewport(),
                               mark);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

QSize StockRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kRowHeight);
}

// The list has four entries for both kinds of row, because paint() reads them by position. A part
// that does not apply is an empty string and must not be left out.
QStringList StockRowDelegate::rowTexts(int row) const
{
    const StockListModel::Row shown = m_model.row(row);
    if (shown.kind == StockListModel::Row::Kind::group) {
        const StockGroup &group = m_model.groups().at(shown.index);
        // Empty stock takes precedence over low stock: a category with 2 items out and 5 low shows
        // only the count of 2.
        const QString badge = group.counts.out > 0 ? t(tr::stockOutCount).arg(group.counts.out)
                : group.counts.low > 0             ? t(tr::stockLowCount).arg(group.counts.low)
                                                   : QString();
        return {group.category.value_or(t(tr::stockUncategorised)),
                t(tr::stockItemCount).arg(group.items.size()), QString(), badge};
    }
    const StockItem &item = m_model.items().at(shown.index);
    // Only the parts that exist are joined, so the dot appears between a category and a SKU but
    // not beside one of them alone.
    QStringList second;
    if (item.categoryName)
        second << *item.categoryName;
    if (item.sku)
        second << t(tr::stockSkuPrefix).arg(*item.sku);
    const StockLevel level = item.level();
    const QString badge = level == StockLevel::low ? t(tr::opsLevelLow)
            : level == StockLevel::outOfStock      ? t(tr::opsLevelOut)
                                                   : QString();
    return {item.name, second.join(QStringLiteral(" · ")), item.formatStock(), badge};
}

void StockRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    // The view uses the same painter for its other rows, so the pen, brush, font and hint set here
    // are undone by the restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(rect, AppTheme::mix(AppTheme::surface(), AppTheme::control(), 0.05));
    painter->setPen(AppTheme::borderColor());
    painter->drawLine(rect.bottomLeft() + QPoint(16, 0), rect.bottomRight() - QPoint(16, 0));

    const StockListModel::Row shown = m_model.row(index.row());
    const QStringList texts = rowTexts(index.row());
    const bool group = shown.kind == StockListModel::Row::Kind::group;
    // These defaults suit a category with low items only. Empty items change the badge colour, in
    // the same precedence as in rowTexts(), and an item replaces both colours with that of its
    // level.
    QColor valueColour = AppTheme::textSecondary();
    QColor badgeColour = InventoryStyle::lowColour();
    if (group) {
        if (m_model.groups().at(shown.index).counts.out > 0)
            badgeColour = InventoryStyle::outColour();
    } else {
        const StockLevel level = m_model.items().at(shown.index).level();
        valueColour = InventoryStyle::levelColour(level);
        badgeColour = valueColour;
    }

    // The icon on its tinted square.
    const QRect square(rect.left() + 16, rect.center().y() - InventoryStyle::kPictureSize / 2,
                       InventoryStyle::kPictureSize, InventoryStyle::kPictureSize);
    // Without a pen the rounded square has no outline. The badge box further down relies on this
    // too.
    painter->setPen(Qt::NoPen);
    painter->setBrush(AppTheme::mix(AppTheme::surface(), AppTheme::control(), 0.1));
    painter->drawRoundedRect(square, 10, 10);
    QPixmap picture;
    // Categories have no picture. An item without an address, or a null pixmap from the loader,
    // leads to the icon below.
    if (!group && m_pictures) {
        const std::optional<QString> &url = m_model.items().at(shown.index).imageUrl;
        if (url && !url->isEmpty())
            picture = m_pictures->pixmap(*url, square.size());
    }
    if (!picture.isNull()) {
        QPainterPath clip;
        clip.addRoundedRect(square, 10, 10);
        // The clip needs its own save and restore; otherwise the badge, value and title would be
        // cut to the picture's square.
        painter->save();
        painter->setClipPath(clip);
        // The logical size is used, so a 96-pixel pixmap with a ratio of 2 is drawn 48 wide. It is
        // centred, and whatever reaches past the square is clipped.
        const QSize shownSize = picture.deviceIndependentSize().toSize();
        painter->drawPixmap(
                QRect(square.center() - QPoint(shownSize.width() / 2, shownSize.height() / 2),
                      shownSize),
                picture);
        painter->restore();
    } else {
        // The device's pixel ratio is passed on so that the icon is rendered for the screen's real
        // resolution.
        const QPixmap icon =
                AppIcons::named(group ? QStringLiteral("category") : QStringLiteral("inventory_2"))
                        .pixmap(24, AppTheme::control(), painter->device()->devicePixelRatioF());
        painter->drawPixmap(square.center() - QPoint(12, 12), icon);
    }

    // `right` is the edge still free, and it moves left as parts are placed. In a row 400 wide it
    // goes from 399 to 383, then to 349 after the mark and its gap.
    int right = rect.right() - 16;
    // The chevron or the "more" mark.
    const QPixmap trailing =
            AppIcons::named(group ? QStringLiteral("chevron_right") : QStringLiteral("more_vert"))
                    .pixmap(22, AppTheme::textSecondary(), painter->device()->devicePixelRatioF());
    painter->drawPixmap(trailingMarkRect(rect).topLeft(), trailing);
    right -= 34;

    const QFontMetrics badgeMetrics(stockFont(option.font, 11, QFont::Bold));
    if (!texts.at(3).isEmpty()) {
        const int width = badgeMetrics.horizontalAdvance(texts.at(3)) + 16;
        const QRect badge(right - width, rect.center().y() - (group ? 11 : 0) - (group ? 0 : 2),
                          width, 22);
        // A category's badge is centred on the row. An item's ends up 2 pixels below the centre
        // (-2 + 4), under the value: in a row 64 high it starts at 33, while the value ends at 31.
        const QRect placed = group ? badge : badge.translated(0, 4);
        painter->setBrush(AppTheme::mix(AppTheme::surface(), badgeColour, 0.15));
        painter->drawRoundedRect(placed, 8, 8);
        painter->setPen(badgeColour);
        painter->setFont(stockFont(option.font, 11, QFont::Bold));
        painter->drawText(placed, Qt::AlignCenter, texts.at(3));
        painter->setPen(Qt::NoPen);
        // An item's badge sits below the value and takes no width from it, so only a category's
        // badge moves the edge.
        if (group)
            right -= width + 12;
    }
    if (!group) {
        painter->setFont(stockFont(option.font, 15, QFont::Bold));
        painter->setPen(valueColour);
        // Without a badge the value is centred over nearly the whole row; with one it is held to
        // the upper 24 pixels.
        const QRect value(right - 200, rect.top() + 8, 200,
                          texts.at(3).isEmpty() ? rect.height() - 16 : 24);
        painter->drawText(value, Qt::AlignRight | Qt::AlignVCenter, texts.at(2));
        right -= 160;
    }

    const int left = square.right() + 14;
    const QRect titleRect(left, rect.top() + 10, right - left, 24);
    painter->setPen(AppTheme::textPrimary2());
    painter->setFont(stockFont(option.font, InventoryStyle::kRowNamePx, QFont::DemiBold));
    // The font has to be set before this, as fontMetrics() measures with the painter's current
    // font when the text is shortened.
    painter->drawText(
            titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            painter->fontMetrics().elidedText(texts.at(0), Qt::ElideRight, titleRect.width()));
    if (!texts.at(1).isEmpty()) {
        const QRect secondRect(left, rect.top() + 34, right - left, 20);
        painter->setPen(AppTheme::textSecondary());
        painter->setFont(stockFont(option.font, InventoryStyle::kSmallPx, QFont::Normal));
        painter->drawText(
                secondRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                painter->fontMetrics().elidedText(texts.at(1), Qt::ElideRight, secondRect.width()));
    }
    painter->restore();
}

} // namespace velmora::pos
