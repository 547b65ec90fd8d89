/*
 * Checks how the cart limits redeemed points and spreads their discount. In the tables a case
 * refills one shared cart through fill(), acts on it and compares points and line discounts.
 * Points are held to what the subtotal is worth at the rate and to the customer's balance; their
 * value divided by the subtotal is the percentage that the lines share. So 25 points at 1 per
 * manat on 40.00 give 62.5 %. The tests cover changed lines, hand-given discounts without points,
 * a changed or removed customer, and rates of zero or less.
 */
#include "fixtures/CartTestData.h"

#include "core/cart/CartNotifier.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora::pos;

// The redeemed points and the discount they give stay in step through every
// change of the cart.

namespace {

const CartProduct kSoup = makeProduct(QStringLiteral("soup"), 10.0);
const CartProduct kSteak = makeProduct(QStringLiteral("steak"), 20.0);
const CartProduct kTea = makeProduct(QStringLiteral("tea"), 10.0);

// 2 x soup (20.00) and a steak (20.00): subtotal 40.00, for a customer with
// `balance` points.
void fill(CartNotifier &cart, double balance)
{
    cart.clear();
    cart.setCustomer(CartCustomer{QStringLiteral("c1"), QStringLiteral("Leyla"), balance});
    cart.addProduct(kSoup, {.quantity = 2});
    cart.addProduct(kSteak);
}

// The tolerance covers percentages such as 25 / 30 x 100. An empty cart passes without a check.
void expectEveryLine(const CartState &s, double percent)
{
    for (const CartItem &item : s.items)
        EXPECT_NEAR(item.discountPercent, percent, kMoneyTolerance)
                << item.product.id.toStdString();
}

} // namespace

TEST(RedemptionRulesTest, EveryChangeOfTheLinesAppliesTheRedemptionAgainWithinTheNewMaximum)
{
    // The first three values set up the redemption; lines, points and percent are what the cart
    // must hold after the change.
    struct Case
    {
        const char *name;
        double pointsPerManat;
        double redeemed;
        std::function<void(CartNotifier &)> change;
        int lines;
        double points;
        double percent;
    };
    // Carries no discount of its own, so the 50 % expected after restoring it can come only from
    // the redemption.
    const CartItem removedSteak{.product = kSteak};
    // Lowering the soup to 1 leaves 30.00, so 25 points are 83.3 %. At 0.5 the subtotal is 5 + 20
    // = 25.00, exactly the points, hence 100 %. At 2 points per manat, 60 points are worth 30.00,
    // which is 60 % once the tea makes the subtotal 50.00.
    const Case cases[] = {
            {"a new line takes the discount too", 1, 25,
             [](CartNotifier &c) { c.addProduct(kTea); }, 3, 25, 50},
            {"a merged product", 1, 25, [](CartNotifier &c) { c.addProduct(kSoup); }, 2, 25, 50},
            {"a combo line", 1, 25,
             [](CartNotifier &c) { c.addCombo(CartCombo{.item = kTea}, {}); }, 3, 25, 50},
            {"a lower quantity within the maximum", 1, 25,
             [](CartNotifier &c) { c.updateQuantity(0, 1); }, 2, 25, 25.0 / 30 * 100},
            {"a lower quantity below the points", 1, 25,
             [](CartNotifier &c) { c.updateQuantity(0, 0.5); }, 2, 25, 100},
            {"quantity 0 removes the line", 1, 25, [](CartNotifier &c) { c.updateQuantity(1, 0); },
             1, 20, 100},
            {"a deleted line", 1, 25, [](CartNotifier &c) { c.removeItem(0); }, 1, 20, 100},
            {"a restored line keeps the points the deletion limited", 1, 25,
             [&](CartNotifier &c) {
                 // The soup alone is worth 20.00, so the points drop from 25 to 20. They stay at
                 // 20 when the steak returns: 20 / 40 is 50 %.
                 c.removeItem(1);
                 c.restoreItemAt(1, removedSteak);
             },
             2, 20, 50},
            {"a line saved with its own discount and a note", 1, 25,
             [](CartNotifier &c) {
                 // The line is saved with 0 %, but the redemption sets it back to 25 / 40 = 62.5
                 // %.
                 c.updateItem(0,
                              c.state().items.at(0).copyWith(
                                      {.discountPercent = 0, .notes = QStringLiteral("hot")}));
             },
             2, 25, 62.5},
            {"two points per manat", 2, 60, [](CartNotifier &c) { c.removeItem(0); }, 1, 40, 100},
            {"two points per manat, a new line", 2, 60, [](CartNotifier &c) { c.addProduct(kTea); },
             3, 60, 60},
            {"the last line deleted ends the redemption", 1, 25,
             [](CartNotifier &c) {
                 c.removeItem(0);
                 c.removeItem(0);
             },
             0, 0, 0},
            {"a line after an emptied cart has no points discount", 1, 25,
             [](CartNotifier &c) {
                 c.removeItem(0);
                 c.removeItem(0);
                 c.addProduct(kTea);
             },
             1, 0, 0},
    };
    CartNotifier cart;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fill(cart, 100);
        cart.redeemPoints(c.redeemed, c.pointsPerManat);
        // The start must be within the maximum, or the expected values mean nothing: 25 of 40
        // points, or 60 of 80 at the double rate.
        ASSERT_DOUBLE_EQ(cart.state().redeemedPoints, c.redeemed);

        c.change(cart);

        const CartState &s = cart.state();
        ASSERT_EQ(s.items.size(), c.lines);
        EXPECT_NEAR(s.redeemedPoints, c.points, kMoneyTolerance);
        expectEveryLine(s, c.percent);
        // The money taken off is what the points are worth.
        EXPECT_NEAR(s.discountTotal(), c.points / c.pointsPerManat, 1e-9);
        // Redeeming in the cart does not reduce the customer's balance.
        EXPECT_EQ(s.customerLoyaltyPoints, 100);
    }
}

TEST(RedemptionRulesTest, WithoutRedeemedPointsTheLinesKeepTheirOwnDiscounts)
{
    CartNotifier cart;
    fill(cart, 100);
    cart.applyDiscountToItem(0, 15);
    cart.addProduct(kTea);
    cart.updateQuantity(1, 3);
    cart.removeItem(2);
    cart.restoreItemAt(0, CartItem{.product = kTea, .discountPercent = 5});
    const CartState &s = cart.state();
    ASSERT_EQ(s.items.size(), 3);
    EXPECT_EQ(s.items.at(0).discountPercent, 5);
    EXPECT_EQ(s.items.at(1).discountPercent, 15);
    EXPECT_EQ(s.items.at(2).discountPercent, 0);
    EXPECT_EQ(s.redeemedPoints, 0);

    // Removing a customer who used no points leaves discounts given by hand.
    cart.setCustomer(std::nullopt);
    EXPECT_EQ(cart.state().items.at(1).discountPercent, 15);
}

TEST(RedemptionRulesTest, TheCustomerTakesThePointsDiscountAlongAndABalanceLimitsIt)
{
    CartNotifier cart;
    fill(cart, 100);
    cart.redeemPoints(25);
    ASSERT_NEAR(cart.state().items.at(0).discountPercent, 62.5, kMoneyTolerance);

    // The same customer read again with fewer points: the redemption shrinks.
    cart.setCustomer(CartCustomer{QStringLiteral("c1"), QStringLiteral("Leyla"), 10});
    // 10 points on 40.00 are 25 %.
    EXPECT_DOUBLE_EQ(cart.state().redeemedPoints, 10);
    expectEveryLine(cart.state(), 25);
    // The balance can also change without setting the customer again, and the same limit applies;
    // 0 ends the redemption.
    cart.updateLoyaltyPoints(0);
    EXPECT_DOUBLE_EQ(cart.state().redeemedPoints, 0);
    expectEveryLine(cart.state(), 0);

    fill(cart, 100);
    cart.redeemPoints(25);
    cart.setCustomer(std::nullopt);
    const CartState &s = cart.state();
    EXPECT_FALSE(s.customerId);
    EXPECT_EQ(s.redeemedPoints, 0);
    expectEveryLine(s, 0);
    EXPECT_DOUBLE_EQ(s.total(), 40);
    // Later changes of the lines bring nothing back.
    cart.addProduct(kTea);
    expectEveryLine(cart.state(), 0);
}

TEST(RedemptionRulesTest, AtZeroPointsPerManatOnlyZeroIsTakenAndItClearsEveryDiscount)
{
    struct Case
    {
        double points;
        double pointsPerManat;
        bool clears;
    };
    // Without a positive rate points have no value in money: 0 is accepted and clears, while 5 is
    // refused.
    const Case cases[] = {{0, 0, true}, {0, -1, true}, {5, 0, false}, {5, -1, false}};
    CartNotifier cart;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " at " << c.pointsPerManat);
        fill(cart, 100);
        cart.applyDiscountToItem(0, 10);
        cart.applyDiscountToItem(1, 30);
        // A copy, since the comparison below needs the state from before the call.
        const CartState before = cart.state();

        cart.redeemPoints(c.points, c.pointsPerManat);

        if (c.clears) {
            expectEveryLine(cart.state(), 0);
            EXPECT_EQ(cart.state().redeemedPoints, 0);
        } else {
            // Comparing the whole state shows that a refused call leaves both hand-given
            // discounts, 10 and 30, as they were.
            EXPECT_EQ(cart.state(), before);
        }
    }
}
