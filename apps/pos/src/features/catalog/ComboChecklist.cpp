/*
 * Lists the products a combo can contain and paints one row for each. Rows run over two lists laid
 * end to end, m_gone and then m_products, and rowCount, data and rowOf all rely on that split. The
 * model never changes a tick by itself: setData only emits toggled, and the mark moves when
 * setSelection brings the new selection. The delegate reads its texts and states through the roles
 * and fetches pictures from the loader.
 */
#include "ComboChecklist.h"

#include "ComboTexts.h"

#include "theme/TextScale.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/NetworkImage.h"

#include <QPainter>
#include <QPainterPath>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

// A valid parent has no rows because the list is flat. With 2 gone components and 5 products the
// count is 7.
int ComboChecklistModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_gone.size() + m_products.size());
}

QVariant ComboChecklistModel::data(const QModelIndex &index, int role) const
{
    // Past this check the row fits one of the two lists, so the at() calls below stay in range.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    // With 2 gone components, rows 0 and 1 come from m_gone and row 2 is the first product.
    const bool gone = row < m_gone.size();
    if (gone) {
        // Only the id is left of such a component, so it doubles as the name, and price and
        // picture answer with an empty value.
        const QString &id = m_gone.at(row);
        switch (role) {
        case Qt::DisplayRole: return id;
        case Qt::CheckStateRole: return Qt::Checked;
        case GoneRole: return true;
        case ProductIdRole: return id;
        default: return {};
        }
    }
    const ProductEntity &product = m_products.at(row - m_gone.size());
    switch (role) {
    case Qt::DisplayRole: return product.name();
    case Qt::CheckStateRole:
        return m_selection.contains(product.id()) ? Qt::Checked : Qt::Unchecked;
    case PriceRole: return product.price();
    case ImageRole: return product.imageUrl().value_or(QString());
    case GoneRole: return false;
    case ProductIdRole: return product.id();
    default: return {};
    }
}

// Returns true once the request is sent, though the mark has not changed through this call. No
// dataChanged is emitted here; setSelection does that. Any value other than Checked counts as
// unticking.
bool ComboChecklistModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid())
        return false;
    const bool ticked = value.toInt() == Qt::Checked;
    emit toggled(index.data(ProductIdRole).toString(), ticked);
    return true;
}

Qt::ItemFlags ComboChecklistModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A tap anywhere on the row toggles it (the screen handles it), not only
    // on the box the style would place.
    return Qt::ItemIsEnabled;
}

// Keeps the order of the selection. It looks ids up in m_productRow, so that index must be up to
// date before the call.
QList<QString> ComboChecklistModel::goneIdsOf(const ComboSelection &selection) const
{
    QList<QString> gone;
    for (const ComboItem &item : selection.items())
        if (!m_productRow.contains(item.productId))
            gone << item.productId;
    return gone;
}

void ComboChecklistModel::setProducts(const QList<ProductEntity> &products)
{
    beginResetModel();
    m_products = products;
    m_productRow.clear();
    m_productRow.reserve(products.size());
    for (int i = 0; i < products.size(); ++i)
        m_productRow.insert(products.at(i).id(), i);
    // Comes after the index is rebuilt, as it depends on it. With A and B selected and products B
    // and C, A is gone and the rows are A, B, C.
    m_gone = goneIdsOf(m_selection);
    endResetModel();
}

void ComboChecklistModel::setSelection(const ComboSelection &selection)
{
    const QList<QString> gone = goneIdsOf(selection);
    // A change in the gone rows shifts every product row below them, which redrawing single rows
    // could not show.
    if (gone != m_gone) {
        // Only a gone component is ever removed from the top (they cannot be
        // ticked again), so a reset stays rare.
        beginResetModel();
        m_selection = selection;
        m_gone = gone;
        endResetModel();
        return;
    }
    // One tick: only the rows whose mark changed are redrawn.
    const ComboSelection before = m_selection;
    // Stored before the signals go out, because a view may call data() while handling dataChanged
    // and must find the new marks.
    m_selection = selection;
    // Collects ids found in just one of the two selections: going from A, B to B, C gives A and C,
    // and B is left alone.
    QSet<QString> changed;
    for (const ComboItem &item : before.items())
        if (!selection.contains(item.productId))
            changed << item.productId;
    for (const ComboItem &item : selection.items())
        if (!before.contains(item.productId))
            changed << item.productId;
    for (const QString &id : std::as_const(changed)) {
        const int row = rowOf(id);
        if (row >= 0)
            emit dataChanged(index(row), index(row), {Qt::CheckStateRole});
    }
}

int ComboChecklistModel::rowOf(const QString &productId) const
{
    const qsizetype gone = m_gone.indexOf(productId);
    if (gone >= 0)
        return int(gone);
    const auto found = m_productRow.constFind(productId);
    // The stored index counts products only, so the gone rows are added: index 3 below 2 gone rows
    // is row 5.
    return found == m_productRow.constEnd() ? -1 : int(m_gone.size()) + *found;
}

ComboChecklistDelegate::ComboChecklistDelegate(NetworkImageLoader &loader, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_loader(loader)
{
}

QSize ComboChecklistDelegate::sizeHint(const QStyleOptionViewItem &option,
                                       const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight};
}

void ComboChecklistDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    // The painter is shared with the other rows, so pen, font, clip and hints are put back at the
    // end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // All positions follow from the left edge. For a row starting at 0 the box spans 12 to 34, the
    // picture starts at 46 and the text at 97.
    const QRect row = option.rect;
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const bool gone = index.data(ComboChecklistModel::GoneRole).toBool();
    const QColor accent = AppTheme::color(Semantic::combo);
    const QColor danger = AppTheme::color(Semantic::danger);

    // The check box.
    const QRectF box(row.left() + 12, row.center().y() - 11, 22, 22);
    painter->setPen(QPen(ticked ? accent : AppTheme::borderColor(), 2));
    painter->setBrush(ticked ? accent : Qt::transparent);
    painter->drawRoundedRect(box, 5, 5);
    if (ticked) {
        const QPixmap mark =
                AppIcons::named(QStringLiteral("check")).pixmap(18, AppTheme::onControl(), 1.0);
        // Half of the 18 pixel mark is taken off the box's centre, which puts the mark in the
        // middle.
        painter->drawPixmap(box.center() - QPointF(9, 9), mark);
    }

    // The picture, or a sign on a light square.
    const QRect thumb(int(box.right()) + 12, row.center().y() - 20, 40, 40);
    QPainterPath clip;
    clip.addRoundedRect(thumb, 8, 8);
    painter->fillPath(clip, AppTheme::mix(AppTheme::surface(), AppTheme::textSecondary(), 0.08));
    const QString url = index.data(ComboChecklistModel::ImageRole).toString();
    const QPixmap picture = url.isEmpty() ? QPixmap() : m_loader.pixmap(url, thumb.size());
    if (!picture.isNull()) {
        painter->setClipPath(clip);
        painter->drawPixmap(thumb, picture);
        // Clipping must end here, or the name and price would be cut to the picture's rounded
        // square.
        painter->setClipping(false);
    } else {
        // A gone row has no address either, so it is tested first; otherwise it would get the
        // restaurant sign. The last case covers any address the loader returns no picture for.
        const QString sign = gone ? QStringLiteral("no_meals")
                : url.isEmpty()   ? QStringLiteral("restaurant")
                                  : QStringLiteral("broken_image");
        painter->drawPixmap(thumb.center() - QPoint(11, 11),
                            AppIcons::named(sign).pixmap(22, AppTheme::textSecondary(), 1.0));
    }

    // Name, and the price or why it is listed.
    const QRect text(thumb.right() + 12, row.top() + 8, row.right() - thumb.right() - 24,
                     row.height() - 16);
    QFont name = option.font;
    name.setPixelSize(TextScale::pixels(14));
    name.setWeight(QFont::DemiBold);
    painter->setFont(name);
    painter->setPen(AppTheme::textPrimary2());
    // Measured with the same font the painter uses, so the shortened name fits the width.
    const QFontMetrics nameMetrics(name);
    painter->drawText(QRect(text.left(), text.top(), text.width(), text.height() / 2),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                             text.width()));
    QFont small = option.font;
    small.setPixelSize(TextScale::pixels(12));
    painter->setFont(small);
    painter->setPen(gone ? AppTheme::signalText(danger) : AppTheme::textSecondary());
    // A price of 4.5 is shown as "4.50 ₼". For a gone row the price is not read at all.
    const QString below = gone
            ? ComboText::goneProduct()
            : QString::number(index.data(ComboChecklistModel::PriceRole).toDouble(), 'f', 2)
                    + QStringLiteral(" ₼");
    painter->drawText(QRect(text.left(), text.center().y(), text.width(), text.height() / 2),
                      Qt::AlignLeft | Qt::AlignVCenter, below);

    painter->setPen(AppTheme::borderColor());
    painter->drawLine(row.bottomLeft() + QPoint(12, 0), row.bottomRight());
    painter->restore();
}

} // namespace velmora::pos
