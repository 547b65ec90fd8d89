#pragma once

#include "core/catalog/CatalogRepository.h"

#include <QByteArray>

namespace velmora::pos {

// The JSON texts of the catalog writes, members in the server's order.

// POST "/menu/categories": the description, colour and picture only when given.
QByteArray categoryCreateBody(const CategoryForm &form);
// PATCH: all six members, so an emptied description or a removed picture
// reaches the server as "".
QByteArray categoryUpdateBody(const CategoryForm &form);
// POST "/menu/products": always active; optional members only when given.
QByteArray productCreateBody(const ProductForm &form);
// PATCH: "categoryId" always (null takes the product out of its category),
// "imageUrl" when given; never the activity, sort, stock or cost members.
QByteArray productUpdateBody(const ProductForm &form);

// Whether the form's amounts can be sent: a price of 0 to 999 999.99 and a
// VAT rate of 0 to 100.
bool isSendablePrice(qint64 priceCents);
bool isSendableVat(double vatRate);

} // namespace velmora::pos
