/*
 * Checks copying of the two value types behind the cart, CartItem and CartState, and the defaults
 * of an empty cart. Both copyWith() functions take a set of optional changes, where a field left
 * out keeps its old value. Leaving a field out therefore cannot erase it, so CartState also has
 * clear flags, and a flag wins over a value given in the same call.
 */
#include "fixtures/CartTestData.h"

#include "core/cart/CartState.h"

#include <gtest/gtest.h>

using namespace velmora::pos;

TEST(CartItemCopy, KeepsWhatIsNotGivenAndCannotDropANote)
{
    const CartItem original{
            .product = makeProduct(QStringLiteral("p1"), 4.0, 18),
            .quantity = 2,
            .modifiers = modifiersPriced({0.5}),
            .discountPercent = 15,
            .notes = QStringLiteral("no onion"),
    };
    EXPECT_EQ(original.copyWith(), original);

    // Only the quantity is given; the discount, note and modifiers must come over from the
    // original.
    const CartItem changed = original.copyWith({.quantity = 3});
    EXPECT_DOUBLE_EQ(changed.quantity, 3);
    EXPECT_DOUBLE_EQ(changed.discountPercent, 15);
    EXPECT_EQ(changed.notes, QStringLiteral("no onion"));
    EXPECT_EQ(changed.modifiers, original.modifiers);

    // The empty text replaces the note (and then counts as no note).
    const CartItem emptied = original.copyWith({.notes = QString()});
    EXPECT_EQ(emptied.notes, QString());
    EXPECT_FALSE(emptied.hasNote());
}

TEST(CartStateCopy, ValuesKeepOrReplaceAndFlagsWin)
{
    // Fills every group that a flag can clear, plus a discounted line, so each check below can see
    // both what goes and what stays.
    const CartState base = CartState{}.copyWith({
            .items = QList<CartItem>{CartItem{.product = makeProduct(QStringLiteral("p1"), 10.0),
                                              .discountPercent = 20}},
            .tableId = QStringLiteral("t1"),
            .attachedOrderId = QStringLiteral("o1"),
            .attachedOrderLabel = QStringLiteral("#12"),
            .salesChannelId = QStringLiteral("ch1"),
            .salesChannelName = QStringLiteral("Courier"),
            .customerId = QStringLiteral("c1"),
            .customerName = QStringLiteral("Leyla"),
            .customerLoyaltyPoints = 600,
            .customerTier = QStringLiteral("Gold"),
            .redeemedPoints = 2,
            .notes = QStringLiteral("window seat"),
    });

    // Nothing given: nothing changes.
    EXPECT_EQ(base.copyWith({}), base);
    EXPECT_EQ(base.copyWith({.guestCount = 4}).notes, QStringLiteral("window seat"));

    // The new id "c2" loses to the flag, which also takes the name, points, tier and redeemed
    // points with it.
    const CartState noCustomer =
            base.copyWith({.customerId = QStringLiteral("c2"), .clearCustomer = true});
    EXPECT_FALSE(noCustomer.customerId);
    EXPECT_FALSE(noCustomer.customerName);
    EXPECT_FALSE(noCustomer.customerLoyaltyPoints);
    EXPECT_FALSE(noCustomer.customerTier);
    EXPECT_DOUBLE_EQ(noCustomer.redeemedPoints, 0);
    // A redemption's discount on the lines is not touched by dropping the customer.
    EXPECT_DOUBLE_EQ(noCustomer.items.at(0).discountPercent, 20);

    EXPECT_FALSE(base.copyWith({.tableId = QStringLiteral("t2"), .clearTable = true}).tableId);

    // The flag removes the label as well as the id, though only an id was given; the table is a
    // separate matter and stays.
    const CartState detached =
            base.copyWith({.attachedOrderId = QStringLiteral("o2"), .clearAttached = true});
    EXPECT_FALSE(detached.attachedOrderId);
    EXPECT_FALSE(detached.attachedOrderLabel);
    EXPECT_EQ(detached.tableId, QStringLiteral("t1"));

    // Again both fields go, not just the one named in the call, and the customer is untouched.
    const CartState noChannel =
            base.copyWith({.salesChannelName = QStringLiteral("X"), .clearSalesChannel = true});
    EXPECT_FALSE(noChannel.salesChannelId);
    EXPECT_FALSE(noChannel.salesChannelName);
    EXPECT_EQ(noChannel.customerId, QStringLiteral("c1"));
}

TEST(CartStateCopy, EmptyCartDefaults)
{
    // The order type always has a value and starts as DINE_IN. The optional fields start absent,
    // so "no delivery fee" differs from a fee of 0.
    const CartState empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.orderType, QStringLiteral("DINE_IN"));
    EXPECT_DOUBLE_EQ(empty.redeemedPoints, 0);
    EXPECT_FALSE(empty.tableId);
    EXPECT_FALSE(empty.guestCount);
    EXPECT_FALSE(empty.customerId);
    EXPECT_FALSE(empty.deliveryFee);
    EXPECT_FALSE(empty.estimatedDeliveryAt);
}
