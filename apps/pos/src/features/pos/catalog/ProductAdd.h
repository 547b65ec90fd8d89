#pragma once

#include "core/cart/models/CartProduct.h"
#include "core/database/tables/Products.h"

#include <functional>

class QWidget;

namespace velmora::pos {

class SellingScreenData;

// True when the product carries modifier groups (its modifiersJson is present,
// not empty and not "[]").
bool productHasModifiers(const ProductEntity &product);

// The one road of a catalog product into the cart of `data`: a product with
// modifier groups opens the modifier picker over `context`, any other is added at once
// (one more of an equal plain line). `done` runs once the product is handled:
// at once, or when the picker has closed (added or not) while `context` lives.
void addProductToCart(QWidget *context, SellingScreenData &data, const ProductEntity &product,
                      std::function<void()> done = {});

// The cart's record of a catalog product.
CartProduct cartProductFrom(const ProductEntity &product);

} // namespace velmora::pos
