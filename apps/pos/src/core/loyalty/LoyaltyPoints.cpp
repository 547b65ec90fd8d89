/*
 * Works out the points an order earns and rounds points for display, on plain doubles and without
 * any state.
 */
#include "core/loyalty/LoyaltyPoints.h"

#include <cmath>

namespace velmora::pos {

namespace LoyaltyPoints {

double earned(double amount, double pointsPerManat)
{
    const double cents = std::round(amount * 100.0);
    return std::round(cents * pointsPerManat) / 100.0;
}

qint64 whole(double points)
{
    // `llround` has no defined result for NaN or infinity, so these show as 0.
    if (!std::isfinite(points))
        return 0;
    // 31.499999999999996 first becomes 31.5 and then 32; rounding only once would show 31.
    return std::llround(std::round(points * 100.0) / 100.0);
}

} // namespace LoyaltyPoints

} // namespace velmora::pos
