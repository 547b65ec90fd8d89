/*
 * Supplies the rows, the search and the painting for lists of titled icon rows. IconRowsModel
 * holds the rows with a lower-case copy of each title, TitleSearchModel filters on that copy
 * through a role of its own, and IconRowDelegate paints what is left. The delegate reads title and
 * subtitle through roles too, so it works on the model directly or behind the filter. Row height
 * and text positions are fixed numbers that depend on one another.
 */
#include "RecipeRows.h"

#include "InventoryStyle.h"

#include "theme/TextScale.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"

#include <QPainter>

using namespace velmora::theme;

namespace velmora::pos {

namespace {

// Starts from the view's font, so only size and weight differ; the size passes through TextScale
// first.
QFont iconRowFont(const QFont &base, int pixelSize, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(TextScale::pixels(pixelSize));
    font.setWeight(weight);
    return font;
}

} // namespace

// Both lists are replaced inside one reset, so a view or filter never reads new rows with old
// lower-case titles. Entry n of one always belongs to entry n of the other.
void IconRowsModel::setRows(QList<IconRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_lowerTitles.clear();
    m_lowerTitles.reserve(m_rows.size());
    for (const IconRow &row : m_rows)
        m_lowerTitles.append(row.title.toLower());
    endResetModel();
}

int IconRowsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a row has no children, so a valid parent counts none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant IconRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const IconRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return row.title;
    case kSubtitleRole: return row.subtitle;
    case kLowerTitleRole: return m_lowerTitles.at(index.row());
    default: return {};
    }
}

void TitleSearchModel::setSearch(const QString &text)
{
    const QString needle = text.toLower();
    // Compared in lower case, so going from "tea" to "Tea" does not filter again.
    if (needle == m_needle)
        return;
    m_needle = needle;
    invalidateRowsFilter();
}

bool TitleSearchModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_needle.isEmpty())
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    // Both sides are already in lower case, so a plain contains() ignores case: "co" keeps
    // "Coffee" and "Cola" and drops "Tea".
    return index.data(IconRowsModel::kLowerTitleRole).toString().contains(m_needle);
}

IconRowDelegate::IconRowDelegate(QString iconName, bool chevron, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_iconName(std::move(iconName))
    , m_chevron(chevron)
{
}

QSize IconRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The font plays no part in the height, as paint() places the text at fixed offsets within it;
    // the subtitle ends at 34 + 20 = 54 of the 64.
    return QSize(option.rect.width(), kRowHeight);
}

void IconRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    // The view uses one painter for its rows, so pen, brush, font and render hint are put back at
    // the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    const qreal ratio = painter->device()->devicePixelRatioF();
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(rect, AppTheme::mix(AppTheme::surface(), AppTheme::control(), 0.05));
    painter->setPen(AppTheme::borderColor());
    painter->drawLine(rect.bottomLeft() + QPoint(16, 0), rect.bottomRight() - QPoint(16, 0));

    const QRect square(rect.left() + 16, rect.center().y() - InventoryStyle::kPictureSize / 2,
                       InventoryStyle::kPictureSize, InventoryStyle::kPictureSize);
    painter->setPen(Qt::NoPen);
    painter->setBrush(AppTheme::mix(AppTheme::surface(), AppTheme::control(), 0.12));
    painter->drawRoundedRect(square, 10, 10);
    // Half of the 24 wide icon is taken off on both axes to centre it in the square.
    painter->drawPixmap(square.center() - QPoint(12, 12),
                        AppIcons::named(m_iconName).pixmap(24, AppTheme::control(), ratio));

    // Right edge of the text, moved left if there is a chevron. In a row 400 wide starting at 0 it
    // is 383; the chevron then starts at 361 and the text ends at 349, which leaves a gap of 12.
    int right = rect.right() - 16;
    if (m_chevron) {
        painter->drawPixmap(QPoint(right - 22, rect.center().y() - 11),
                            AppIcons::named(QStringLiteral("chevron_right"))
                                    .pixmap(22, AppTheme::textSecondary(), ratio));
        right -= 34;
    }
    const int left = square.right() + 14;
    const QString subtitle = index.data(IconRowsModel::kSubtitleRole).toString();
    // A title alone is centred in the row. With a subtitle it takes 10 to 34 from the top, and the
    // subtitle starts at 34.
    const QRect titleRect(left, subtitle.isEmpty() ? rect.center().y() - 12 : rect.top() + 10,
                          right - left, 24);
    painter->setPen(AppTheme::textPrimary2());
    // Set before the text is cut, because fontMetrics() measures with the painter's current font.
    painter->setFont(iconRowFont(option.font, InventoryStyle::kRowNamePx, QFont::DemiBold));
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight,
                                                        titleRect.width()));
    if (!subtitle.isEmpty()) {
        const QRect subtitleRect(left, rect.top() + 34, right - left, 20);
        painter->setPen(AppTheme::textSecondary());
        painter->setFont(iconRowFont(option.font, InventoryStyle::kSmallPx, QFont::Normal));
        painter->drawText(
                subtitleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                painter->fontMetrics().elidedText(subtitle, Qt::ElideRight, subtitleRect.width()));
    }
    painter->restore();
}

} // namespace velmora::pos
