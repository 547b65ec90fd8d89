/*
 * Pins down how money amounts held as doubles are rounded, written and compared. Tables of cases
 * go through Money::round and Money::format, which must agree on the same cent, and pairs of
 * amounts go through Money::equal and Money::covers in both directions. Further tests cover the
 * sign of zero, NaN, infinities, very large values, and sums that drift away from their decimal
 * total.
 */
#include "orders/Money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora::orders;

namespace {

// `rounded` is what Money::round must give for `amount` and `text` what Money::format must give;
// `why` is printed when either fails.
struct RoundCase
{
    double amount;
    double rounded;
    const char *text;
    const char *why;
};

TEST(Money, RoundsToCentsHalfAwayFromZeroWhateverTheBinaryForm)
{
    // Near misses stand beside the halves to bound the correction for binary error: 2.675 must go
    // up to 2.68, while 2.6749999 must stay at 2.67.
    const RoundCase cases[] = {
            {2.675, 2.68, "2.68", "stored as 2.67499999..."},
            {-2.675, -2.68, "-2.68", "negative halves go away from zero"},
            {1.005, 1.01, "1.01", "stored as 1.00499999..."},
            {0.285, 0.29, "0.29", "stored as 0.28499999..."},
            {12.345, 12.35, "12.35", "12.345 * 100 is 1234.4999999999998"},
            {8.325, 8.33, "8.33", "stored above the half"},
            {0.125, 0.13, "0.13", "an exact half is not rounded to even"},
            {-0.005, -0.01, "-0.01", "half a cent below zero"},
            {29.995, 30.0, "30.00", "carries into the whole manat"},
            {999.995, 1000.0, "1000.00", "carries into a new digit"},
            {0.1 + 0.2, 0.3, "0.30", "a sum a hair above the decimal"},
            {3 * 0.335, 1.01, "1.01", "a product of a half cent"},
            {1.1 * 3, 3.3, "3.30", "a product a hair above the decimal"},
            {1.0049, 1.0, "1.00", "a true fraction below the half"},
            {2.6749999, 2.67, "2.67", "a true fraction below the half"},
            {1.0051, 1.01, "1.01", "a true fraction above the half"},
            {10.0, 10.0, "10.00", "whole"},
            {-12.5, -12.5, "-12.50", "one decimal"},
            {1234567.891, 1234567.89, "1234567.89", "no grouping"},
            {1000000000.005, 1000000000.01, "1000000000.01", "a large amount keeps its cents"},
            {0.0, 0.0, "0.00", "zero"},
    };
    for (const RoundCase &c : cases) {
        // The comparison is exact, so rounding must give the very double that the literal stands
        // for, not a neighbour a hair away.
        EXPECT_EQ(Money::round(c.amount), c.rounded) << c.amount << ": " << c.why;
        EXPECT_EQ(Money::format(c.amount).toStdString(), c.text) << c.amount << ": " << c.why;
    }
}

TEST(Money, AmountsThatRoundToZeroAreNeverMinusZero)
{
    for (double amount : {-0.004, -0.0049, -0.0, -1e-300, 0.004}) {
        EXPECT_EQ(Money::round(amount), 0.0) << amount;
        // -0.0 == 0.0 holds, so the check above cannot see a minus sign; the sign bit is tested on
        // its own.
        EXPECT_FALSE(std::signbit(Money::round(amount))) << amount;
        EXPECT_EQ(Money::format(amount).toStdString(), "0.00") << amount;
    }
}

TEST(Money, ValuesThatAreNotAmountsStayVisible)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN equals nothing, itself included, so EXPECT_EQ could not be used here.
    EXPECT_TRUE(std::isnan(Money::round(nan)));
    EXPECT_EQ(Money::round(inf), inf);
    EXPECT_EQ(Money::round(-inf), -inf);
    EXPECT_EQ(Money::format(nan).toStdString(), "nan");
    EXPECT_EQ(Money::format(inf).toStdString(), "inf");
    EXPECT_EQ(Money::format(-inf).toStdString(), "-inf");
    // Beyond 2^52 cents a double has no fraction of a cent left; it stays as it is.
    EXPECT_EQ(Money::round(1e300), 1e300);
    // 4.6e13 is 4.6e15 cents, just past 2^52 (about 4.5e15).
    EXPECT_EQ(Money::round(-4.6e13), -4.6e13);

    // NaN neither equals nor covers an amount, and is not covered by one, so an unusable number
    // cannot pass as a paid total.
    EXPECT_FALSE(Money::equal(nan, nan));
    EXPECT_FALSE(Money::equal(nan, 0.0));
    EXPECT_FALSE(Money::covers(nan, 0.0));
    EXPECT_FALSE(Money::covers(0.0, nan));
    EXPECT_FALSE(Money::covers(1e9, inf));
}

TEST(Money, ComparesAmountsInCents)
{
    struct Case
    {
        double a, b;
        bool equal, aCoversB;
    };
    // Both sides count as whole cents: 10.004 becomes 10.00 and equals 10.0, but 10.005 becomes
    // 10.01, which 10.0 no longer covers.
    const Case cases[] = {
            {1.005, 1.01, true, true},   {0.1 + 0.2, 0.3, true, true}, {0.1 * 3, 0.3, true, true},
            {10.0, 10.004, true, true},  {10.0, 10.005, false, false}, {2.674, 2.675, false, false},
            {-0.004, 0.0, true, true},   {-0.005, 0.0, false, false},  {29.995, 30.0, true, true},
            {29.99, 30.0, false, false}, {29.98, 30.0, false, false},  {30.01, 30.0, false, true},
            {-5.0, -5.004, true, true},  {-5.01, -5.0, false, false},  {0.0, 0.0, true, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Money::equal(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(Money::equal(c.b, c.a), c.equal) << c.b << " vs " << c.a;
        EXPECT_EQ(Money::covers(c.a, c.b), c.aCoversB) << c.a << " covers " << c.b;
        // Equal amounts cover each other; a larger one is not covered by the smaller.
        EXPECT_EQ(Money::covers(c.b, c.a), c.equal || !c.aCoversB) << c.b << " covers " << c.a;
    }
}

TEST(Money, PaymentsAddedUpCoverTheTotalTheyMakeUp)
{
    // Three equal payments added up as an order's payments are: a hair off the total.
    double paid = 0;
    for (int i = 0; i < 3; ++i)
        paid += 10.1;
    // Makes sure the sum really misses 30.3 as a double; otherwise the two checks below would
    // prove nothing about tolerance.
    EXPECT_NE(paid, 30.3);
    EXPECT_TRUE(Money::covers(paid, 30.3));
    EXPECT_TRUE(Money::equal(paid, 30.3));

    double cents = 0;
    // A thousand additions pile up more error than three, yet it must stay far below half a cent.
    for (int i = 0; i < 1000; ++i)
        cents += 0.01;
    EXPECT_TRUE(Money::equal(cents, 10.0)) << cents;
    EXPECT_EQ(Money::format(cents).toStdString(), "10.00");
}

} // namespace
