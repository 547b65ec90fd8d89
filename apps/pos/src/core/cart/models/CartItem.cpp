/*
 * Computes the amounts of one cart line, all derived from unitPrice() and the quantity, with the
 * VAT taken from the discounted amount.
 */
#include "core/cart/models/CartItem.h"

namespace velmora::pos {

CartItem CartItem::copyWith(const Changes &changes) const
{
    CartItem next = *this;
    if (changes.quantity)
        next.quantity = *changes.quantity;
    if (changes.discountPercent)
        next.discountPercent = *changes.discountPercent;
    if (changes.notes)
        next.notes = changes.notes;
    return next;
}

double CartItem::unitPrice() const
{
    double modifierSum = 0.0;
    for (const ModifierSelection &modifier : modifiers)
        modifierSum += modifier.price;
    return modifierSum + product.price;
}

double CartItem::lineSubtotal() const
{
    return unitPrice() * quantity;
}

double CartItem::lineAfterDiscount() const
{
    const double gross = unitPrice() * quantity;
    return gross - gross * (discountPercent / 100.0);
}

double CartItem::vatAmount() const
{
    const double rate = product.vatRate;
    // Written as a negation so that a NaN rate also yields no VAT.
    if (!(rate > 0.0))
        return 0.0;
    // The price includes VAT, so the share is rate / (100 + rate): 118.00 at 18 % contains 18.00.
    return lineAfterDiscount() * rate / (rate + 100.0);
}

} // namespace velmora::pos
