#pragma once

#include <QString>

#include <optional>

namespace velmora::pos {

// The product a cart line sells: the fields of a product row that the cart and
// the order built from it read. Callers fill it from the stored product row; a
// combo line gets a synthetic one whose id is "combo:" followed by the combo id.
struct CartProduct
{
    QString id;
    QString tenantId;
    std::optional<QString> categoryId;
    QString name;
    std::optional<QString> description;
    std::optional<QString> imageUrl;
    // Price including VAT, in manat.
    double price = 0.0;
    // VAT rate as a percentage (18 means 18 %); 0 or below means no VAT.
    double vatRate = 0.0;

    bool operator==(const CartProduct &) const = default;
};

} // namespace velmora::pos
