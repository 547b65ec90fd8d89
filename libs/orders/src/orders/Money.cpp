#include "orders/Money.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::orders {

namespace {
constexpr double kCentsPerUnit = 100.0;

// From 2^52 on every double is a whole number, so a value scaled to cents has
// no fraction left to round.
constexpr double kWholeFromHere = 4503599627370496.0;

// How far below one half a fraction of a cent may be and still count as the
// half, relative to the amount in cents: 64 units in the last place. Parsing
// and a handful of additions and multiplications stay well inside this; a real
// fraction of a cent is never that close to one half.
constexpr double kHalfTolerance = 64 * std::numeric_limits<double>::epsilon();
} // namespace

double Money::round(double amount)
{
    if (!std::isfinite(amount))
        return amount;
    const double scaled = std::abs(amount) * kCentsPerUnit;
    if (scaled >= kWholeFromHere)
        return amount;
    double cents = std::floor(scaled);
    const double fraction = scaled - cents; // exact: both lie within one binade of each other
    if (fraction >= 0.5 - kHalfTolerance * std::max(scaled, 1.0))
        cents += 1;
    if (cents == 0)
        return 0.0;
    return std::copysign(cents / kCentsPerUnit, amount);
}

QString Money::format(double amount)
{
    return QString::number(round(amount), 'f', kDecimals);
}

bool Money::equal(double a, double b)
{
    return round(a) == round(b);
}

bool Money::covers(double paid, double due)
{
    return round(paid) >= round(due);
}

} // namespace velmora::orders
