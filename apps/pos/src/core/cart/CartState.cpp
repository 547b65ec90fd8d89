/*
 * Builds changed copies of a cart state and sums money over its lines. copyWith lays the given
 * values over a copy and then applies the clear flags, so the state it is called on stays as it
 * was. The totals ask each line for its amounts on every call; nothing is cached, so they cannot
 * go stale against `items`.
 */
#include "core/cart/CartState.h"

namespace velmora::pos {

namespace {

// For fields that may be absent. An empty `given` leaves the field alone and cannot empty it,
// which is why the clear flags exist. Template deduction fits only one of the two overloads for a
// given field.
template<typename T>
void take(std::optional<T> &field, const std::optional<T> &given)
{
    if (given)
        field = given;
}

template<typename T>
void take(T &field, const std::optional<T> &given)
{
    if (given)
        field = *given;
}

} // namespace

CartState CartState::copyWith(const Changes &c) const
{
    CartState next = *this;
    take(next.items, c.items);
    take(next.tableId, c.tableId);
    take(next.attachedOrderId, c.attachedOrderId);
    take(next.attachedOrderLabel, c.attachedOrderLabel);
    take(next.orderType, c.orderType);
    take(next.salesChannelId, c.salesChannelId);
    take(next.salesChannelName, c.salesChannelName);
    take(next.guestCount, c.guestCount);
    take(next.customerId, c.customerId);
    take(next.customerName, c.customerName);
    take(next.customerLoyaltyPoints, c.customerLoyaltyPoints);
    take(next.customerTier, c.customerTier);
    take(next.redeemedPoints, c.redeemedPoints);
    take(next.redemptionPointsPerManat, c.redemptionPointsPerManat);
    take(next.notes, c.notes);
    take(next.deliveryAddress, c.deliveryAddress);
    take(next.deliveryPhone, c.deliveryPhone);
    take(next.courierId, c.courierId);
    take(next.courierName, c.courierName);
    take(next.deliveryFee, c.deliveryFee);
    take(next.estimatedDeliveryAt, c.estimatedDeliveryAt);

    // The resets must stay below the takes: placed above, a value given together with its flag
    // would be written back.
    if (c.clearTable)
        next.tableId.reset();
    if (c.clearAttached) {
        next.attachedOrderId.reset();
        next.attachedOrderLabel.reset();
    }
    if (c.clearGuestCount)
        next.guestCount.reset();
    if (c.clearNotes)
        next.notes.reset();
    if (c.clearSalesChannel) {
        next.salesChannelId.reset();
        next.salesChannelName.reset();
    }
    if (c.clearCustomer) {
        next.customerId.reset();
        next.customerName.reset();
        next.customerLoyaltyPoints.reset();
        next.customerTier.reset();
        next.redeemedPoints = 0.0;
        // Read from a fresh state, so the default rate is set in one place only.
        next.redemptionPointsPerManat = CartState{}.redemptionPointsPerManat;
    }
    return next;
}

double CartState::subtotal() const
{
    double sum = 0.0;
    for (const CartItem &item : items)
        sum += item.lineSubtotal();
    return sum;
}

double CartState::discountTotal() const
{
    double sum = 0.0;
    // Two units at 10.00 with 15 % off add 3.00.
    for (const CartItem &item : items)
        sum += item.unitPrice() * item.quantity * (item.discountPercent / 100.0);
    return sum;
}

double CartState::total() const
{
    double sum = 0.0;
    for (const CartItem &item : items)
        sum += item.lineAfterDiscount();
    return sum;
}

// This VAT is already inside total(), so it must not be added on top. Each line uses its own rate.
double CartState::vatTotal() const
{
    double sum = 0.0;
    for (const CartItem &item : items)
        sum += item.vatAmount();
    return sum;
}

} // namespace velmora::pos
