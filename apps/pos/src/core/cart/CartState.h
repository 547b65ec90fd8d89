#pragma once

#include "orders/OrderVocabulary.h"
#include "core/cart/models/CartItem.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::pos {

// The cart being built on the selling screen before it becomes an order.
// Immutable: every change builds a new state through copyWith. The default
// value is the empty cart (no lines, "DINE_IN", no redeemed points, all else
// absent). Money getters are unrounded sums over the lines in list order.
struct CartState
{
    QList<CartItem> items;
    std::optional<QString> tableId;
    // The open order this cart adds lines to, and its label for the cart header.
    std::optional<QString> attachedOrderId;
    std::optional<QString> attachedOrderLabel;
    // The stored word: an attached order may bring one this program does not know.
    QString orderType = velmora::orders::orderTypeWord(velmora::orders::OrderType::dineIn);
    std::optional<QString> salesChannelId;
    std::optional<QString> salesChannelName;
    // Absent means the guest count has not been asked yet.
    std::optional<int> guestCount;
    std::optional<QString> customerId;
    std::optional<QString> customerName;
    std::optional<double> customerLoyaltyPoints;
    std::optional<QString> customerTier;
    double redeemedPoints = 0.0;
    // The points per manat the redeemed points were turned into a discount at,
    // so that a change of the lines can apply the redemption again.
    double redemptionPointsPerManat = 1.0;
    std::optional<QString> notes;
    std::optional<QString> deliveryAddress;
    std::optional<QString> deliveryPhone;
    std::optional<QString> courierId;
    std::optional<QString> courierName;
    std::optional<double> deliveryFee;
    std::optional<QDateTime> estimatedDeliveryAt;

    // Every field optional: a value not given keeps the current one. The clear
    // flags win over any value given for the fields they clear.
    struct Changes
    {
        std::optional<QList<CartItem>> items;
        std::optional<QString> tableId;
        std::optional<QString> attachedOrderId;
        std::optional<QString> attachedOrderLabel;
        std::optional<QString> orderType;
        std::optional<QString> salesChannelId;
        std::optional<QString> salesChannelName;
        std::optional<int> guestCount;
        std::optional<QString> customerId;
        std::optional<QString> customerName;
        std::optional<double> customerLoyaltyPoints;
        std::optional<QString> customerTier;
        std::optional<double> redeemedPoints;
        std::optional<double> redemptionPointsPerManat;
        std::optional<QString> notes;
        std::optional<QString> deliveryAddress;
        std::optional<QString> deliveryPhone;
        std::optional<QString> courierId;
        std::optional<QString> courierName;
        std::optional<double> deliveryFee;
        std::optional<QDateTime> estimatedDeliveryAt;
        bool clearTable = false;
        bool clearAttached = false;
        bool clearSalesChannel = false;
        bool clearGuestCount = false;
        bool clearNotes = false;
        // Drops id, name, balance and tier and resets the redemption (points
        // and rate); the lines are left alone (CartNotifier takes the points
        // discount off them).
        bool clearCustomer = false;
    };

    [[nodiscard]] CartState copyWith(const Changes &changes) const;

    [[nodiscard]] bool isEmpty() const { return items.isEmpty(); }
    [[nodiscard]] double subtotal() const;
    [[nodiscard]] double discountTotal() const;
    // The lines only: no service charge, no delivery fee.
    [[nodiscard]] double total() const;
    [[nodiscard]] double vatTotal() const;

    bool operator==(const CartState &) const = default;
};

} // namespace velmora::pos
