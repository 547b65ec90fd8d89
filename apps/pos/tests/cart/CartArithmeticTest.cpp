/*
 * Checks the money arithmetic of the cart against tables of hand-worked figures, first for a
 * single line and then for a whole cart. Each table row supplies the inputs and the expected
 * amounts, and a loop builds the CartItem or CartState and compares its computed values with them.
 * Prices contain their VAT, so the tax share is amount * rate / (100 + rate), taken after the
 * discount. Expected values are left as unrounded expressions, because rounding at an intermediate
 * step would shift the results.
 */
#include "fixtures/CartTestData.h"

#include "core/cart/CartState.h"

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

// Inputs come first, then the expected results from unitPrice on. The rows below are filled by
// position, so reordering these fields would silently swap doubles.
struct LineCase
{
    const char *name;
    double price;
    double vatRate;
    QList<double> modifierPrices;
    double quantity;
    double discountPercent;
    // Price of one piece with its modifiers added, before quantity and discount.
    double unitPrice;
    double lineSubtotal;
    double lineAfterDiscount;
    double vatAmount;
};

} // namespace

TEST(CartLineArithmetic, ModifiersDiscountsAndContainedVat)
{
    // The first row runs 5.0 + 0.5 = 5.5 per unit, times 2 = 11.0, less 10 % = 9.9, of which 9.9 *
    // 18 / 118 is VAT. In the 150 % row, 10.0 less 15.0 gives -5.0.
    const LineCase cases[] = {
            {"5.00 at 18 % with a 0.50 modifier, 2 pieces, 10 % off",
             5.0,
             18,
             {0.5},
             2,
             10,
             5.5,
             11.0,
             9.9,
             1.5101694915254238},
            {"plain line without VAT", 3.0, 0, {}, 1, 0, 3.0, 3.0, 3.0, 0.0},
            {"free modifier and a priced one add per unit",
             4.0,
             18,
             {0.0, 1.25},
             3,
             0,
             5.25,
             15.75,
             15.75,
             15.75 * 18 / 118},
            {"100 % discount leaves nothing and no VAT", 7.0, 18, {}, 2, 100, 7.0, 14.0, 0.0, 0.0},
            {"negative VAT rate counts as none", 10.0, -5, {}, 1, 0, 10.0, 10.0, 10.0, 0.0},
            {"weighed quantity stays fractional",
             12.5,
             10,
             {},
             0.35,
             0,
             12.5,
             4.375,
             4.375,
             4.375 * 10 / 110},
            {"unrounded thirds",
             1.0,
             18,
             {},
             1,
             100.0 / 3.0,
             1.0,
             1.0,
             2.0 / 3.0,
             (2.0 / 3.0) * 18 / 118},
            {"the line record itself does not clamp a discount",
             10.0,
             0,
             {},
             1,
             150,
             10.0,
             10.0,
             -5.0,
             0.0},
    };
    for (const LineCase &c : cases) {
        // Puts the row's name into a failure message, since all rows share the same expectations.
        SCOPED_TRACE(c.name);
        const CartItem line{
                .product = makeProduct(QStringLiteral("p"), c.price, c.vatRate),
                .quantity = c.quantity,
                .modifiers = modifiersPriced(c.modifierPrices),
                .discountPercent = c.discountPercent,
        };
        EXPECT_NEAR(line.unitPrice(), c.unitPrice, kMoneyTolerance);
        EXPECT_NEAR(line.lineSubtotal(), c.lineSubtotal, kMoneyTolerance);
        EXPECT_NEAR(line.lineAfterDiscount(), c.lineAfterDiscount, kMoneyTolerance);
        EXPECT_NEAR(line.vatAmount(), c.vatAmount, kMoneyTolerance);
    }
}

TEST(CartLineArithmetic, WorkedExampleIsNotRounded)
{
    const CartItem line{
            .product = makeProduct(QStringLiteral("p"), 5.0, 18),
            .quantity = 2,
            .modifiers = modifiersPriced({0.5}),
            .discountPercent = 10,
    };
    // A two-decimal rounding anywhere would give 1.51.
    EXPECT_DOUBLE_EQ(line.vatAmount(), 9.9 * 18 / 118);
    // Compared exactly on purpose: the true value, about 1.51017, lies close to the rounded one.
    EXPECT_NE(line.vatAmount(), 1.51);
}

namespace {

struct CartCase
{
    const char *name;
    QList<CartItem> items;
    double subtotal;
    // An amount of money summed over the lines, not a percentage.
    double discountTotal;
    double total;
    double vatTotal;
};

// The product id is derived from the price, so two lines of equal price would share an id.
CartItem line(double price, double vatRate, double quantity, double discount = 0,
              QList<double> modifiers = {})
{
    return CartItem{
            .product = makeProduct(QStringLiteral("p%1").arg(price), price, vatRate),
            .quantity = quantity,
            .modifiers = modifiersPriced(modifiers),
            .discountPercent = discount,
    };
}

} // namespace

TEST(CartTotals, SumsOverLinesWithoutRounding)
{
    // Quantity is left at its default, which must count as one piece for the expected 12.9 to
    // hold.
    const CartItem combo{.product = CartProduct{.id = QStringLiteral("combo:c1"),
                                                .name = QStringLiteral("Menu"),
                                                .price = 12.9,
                                                .vatRate = 0}};
    // VAT is worked out per line at that line's own rate and then added. In the mixed cart, 9.9 at
    // 18 % and 6.0 at 10 % contribute, while the 6.6 at 0 % adds nothing.
    const CartCase cases[] = {
            {"empty cart", {}, 0, 0, 0, 0},
            {"mixed VAT rates and discounts",
             {line(5.0, 18, 2, 10, {0.5}), line(2.2, 0, 3), line(8.0, 10, 1, 25)},
             11.0 + 6.6 + 8.0,
             1.1 + 2.0,
             9.9 + 6.6 + 6.0,
             9.9 * 18 / 118 + 6.0 * 10 / 110},
            {"combo line adds its price but no VAT",
             {combo, line(3.5, 18, 2)},
             12.9 + 7.0,
             0,
             12.9 + 7.0,
             7.0 * 18 / 118},
            {"fully discounted cart",
             {line(4.0, 18, 1, 100), line(6.0, 18, 2, 100)},
             16.0,
             16.0,
             0,
             0},
            {"prices that do not add up exactly in binary",
             {line(0.1, 18, 1), line(0.2, 18, 1)},
             0.1 + 0.2,
             0,
             0.1 + 0.2,
             (0.1 + 0.2) * 18 / 118},
    };
    for (const CartCase &c : cases) {
        SCOPED_TRACE(c.name);
        const CartState cart{.items = c.items};
        EXPECT_EQ(cart.isEmpty(), c.items.isEmpty());
        EXPECT_NEAR(cart.subtotal(), c.subtotal, kMoneyTolerance);
        EXPECT_NEAR(cart.discountTotal(), c.discountTotal, kMoneyTolerance);
        EXPECT_NEAR(cart.total(), c.total, kMoneyTolerance);
        EXPECT_NEAR(cart.vatTotal(), c.vatTotal, kMoneyTolerance);
        // Whatever the lines, the discount and what is left make up the subtotal.
        EXPECT_NEAR(cart.discountTotal() + cart.total(), cart.subtotal(), kMoneyTolerance);
    }
}
