#pragma once

#include "core/database/tables/Products.h"

class QWidget;

// True when the product carries modifier groups (its modifiersJson is present,
// not empty and not "[]").
bool productHasModifiers(const ProductEntity &product);

// The one road of a catalog product into the cart: a product with modifier
// groups opens the modifier picker over `context`, any other is added at once.
void addProductToCart(QWidget *context, const ProductEntity &product);
