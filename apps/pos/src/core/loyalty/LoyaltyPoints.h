#pragma once

#include <QtGlobal>

namespace velmora::pos {

// The one points rule of the terminal, the same the server awards by: an
// order earns its amount in cents times the rate, to the hundredth of a point
// (45.00 at 0.7 is 31.5, where the plain product is 31.499999999999996).
// Whole points are shown rounded half away from zero (31.5 shows 32).
namespace LoyaltyPoints {

double earned(double amount, double pointsPerManat);
// The points as shown: first to the hundredth, so a balance that reached the
// terminal with float noise reads as the server meant it, then whole.
qint64 whole(double points);

} // namespace LoyaltyPoints

} // namespace velmora::pos
