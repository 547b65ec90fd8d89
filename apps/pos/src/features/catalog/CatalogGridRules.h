#pragma once

#include "core/auth/AuthState.h"
#include "core/catalog/ComboItem.h"
#include "core/database/tables/Products.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

namespace velmora::pos {

// The pure rules of the product and combo grids: how many columns a width
// takes, what a product's stock badge says and in which colour, which icon a
// product without a picture gets, and how a combo names its components.
namespace CatalogGridRules {

// Columns of product and combo cards for the width the grid has: 2 under
// 540, 3 under 760, 4 under 1100, else 5.
int columnsForWidth(int width);

// The stock quantity as a whole number when it has no fraction ("12"), else
// with one decimal ("2.5"), then a space and the unit when there is one.
QString stockBadgeText(const ProductEntity &product);

enum class StockLevel { none, out, low, ok };
// none when the product does not track its stock; out at 0 or below; low at
// or under a reorder point above 0; ok otherwise.
StockLevel stockLevel(const ProductEntity &product);
QColor stockColor(StockLevel level);

// The Material icon name of the picture a product without an image gets,
// guessed from words of its name (matched anywhere, first row wins).
QString iconForName(const QString &productName);

// The price as the cards show it: two decimals, a space and the manat sign.
QString priceText(double amount);

// The labels of a combo's components: the name of each component found among
// `products` (by id), followed by " ×" and the quantity from 2 on; components
// whose product is not there give no label.
QStringList comboComponentLabels(const QList<ComboItem> &items,
                                 const QHash<QString, QString> &productNames);

// Edit mode belongs to catalog editors: for anyone else the flag changes
// nothing and a tap sells.
bool editModeInEffect(bool editModeFlag, const AuthState &auth);

// Colours that keep their meaning wherever they are shown.

} // namespace CatalogGridRules

} // namespace velmora::pos
