#pragma once

#include <QString>

#include <cmath>

namespace velmora::pos {

// Loyalty points as the cart shows them: whole, rounded to the nearest.
inline QString wholePoints(double points)
{
    return QString::number(std::llround(points));
}

} // namespace velmora::pos
