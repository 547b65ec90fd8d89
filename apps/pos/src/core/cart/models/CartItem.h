#pragma once

#include "core/cart/models/CartProduct.h"
#include "core/cart/models/ModifierSelection.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora::pos {

// One line of the cart. Immutable: changes go through copyWith. Amounts are
// never rounded here; screens and print-outs show two decimals.
struct CartItem
{
    CartProduct product;
    // Fractional quantities are allowed (weighed products).
    double quantity = 1.0;
    QList<ModifierSelection> modifiers;
    // Percentage of the line's gross amount; the record itself does not clamp it.
    double discountPercent = 0.0;
    // Kitchen note; absent and the empty text both mean "no note".
    std::optional<QString> notes;

    struct Changes
    {
        std::optional<double> quantity;
        std::optional<double> discountPercent;
        std::optional<QString> notes;
    };

    // A value not given keeps the current one, so a note can be replaced
    // (also by the empty text) but not removed this way.
    [[nodiscard]] CartItem copyWith(const Changes &changes = {}) const;

    // The product's price plus the prices of the modifiers.
    [[nodiscard]] double unitPrice() const;
    // unitPrice x quantity, before any discount.
    [[nodiscard]] double lineSubtotal() const;
    [[nodiscard]] double lineAfterDiscount() const;
    // The VAT contained in the discounted line (prices include VAT).
    [[nodiscard]] double vatAmount() const;

    [[nodiscard]] bool hasNote() const { return notes.has_value() && !notes->isEmpty(); }

    bool operator==(const CartItem &) const = default;
};

} // namespace velmora::pos
