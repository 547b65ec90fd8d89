#pragma once

#include "core/cart/models/CartProduct.h"

#include <QList>
#include <QString>

namespace velmora::pos {

// One component of a combo: a product id and how many of it the combo holds.
struct CartComboComponent
{
    QString productId;
    int quantity = 1;

    bool operator==(const CartComboComponent &) const = default;
};

// What the cart reads of a stored combo: the combo itself as an item for sale
// (its own id, name, price, ...) and its parsed component list, in stored
// order. `item.vatRate` is not read: a combo line carries no VAT.
struct CartCombo
{
    CartProduct item;
    QList<CartComboComponent> components;
};

} // namespace velmora::pos
