#pragma once

#include "core/database/tables/Categories.h"
#include "core/database/tables/ComboCategories.h"

#include <QColor>
#include <QRectF>
#include <QString>

namespace velmora::uikit {
class NetworkImageLoader;
}
namespace velmora::uikit {
class NetworkImageFades;
}

class QPainter;

namespace velmora::pos {

// How the cards of the catalog's home grid are drawn. Everything is painted
// straight into the grid, so only the cards in view cost anything.
namespace CategoryCardPainting {

// Where the cards' pictures come from: the loader, and the fades of the view
// that draws them. Without it a card shows its stand-in.
struct Pictures
{
    velmora::uikit::NetworkImageLoader &loader;
    const velmora::uikit::NetworkImageFades &fades;
};

// A product category's card: its picture (or placeholder), the darkening, the
// name and, in edit mode, the border, the drag handle and the edit mark.
void paintProductCard(QPainter &painter, const QRectF &rect, const CategoryEntity &category,
                      bool editMode, const Pictures *pictures = nullptr);

// A combo category's card, faded with a "not active" badge when it is off.
void paintComboCard(QPainter &painter, const QRectF &rect, const ComboCategoryEntity &category,
                    bool editMode, const Pictures *pictures = nullptr);

// A category's picture without an image: a diagonal gradient of its colour
// with a soft glow, and its emoji or the icon its name suggests.
void paintGradientPlaceholder(QPainter &painter, const QRectF &rect, const QColor &color,
                              const QString &name, const QString &emoji);

// Where a dragged card would land: a tint, a border and a downward arrow.
void paintDropMark(QPainter &painter, const QRectF &rect);

// A section title with its icon ("Combo menus", "Product categories").
void paintSectionHeader(QPainter &painter, const QRectF &rect, const QString &iconName,
                        const QString &text, const QColor &color);

// The colour of a product category (the theme's primary colour when its text
// cannot be read) and of a combo category (pink then).
QColor productCategoryColor(const CategoryEntity &category);
QColor comboCategoryColor(const ComboCategoryEntity &category);

constexpr qreal kCardRadius = 16;

} // namespace CategoryCardPainting

} // namespace velmora::pos
