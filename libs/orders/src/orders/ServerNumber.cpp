/*
 * Turns a JSON value into a finite double or none, leaving the fallback to the caller.
 */
#include "orders/ServerNumber.h"

#include <cmath>

namespace velmora::orders {

std::optional<double> serverNumber(const QJsonValue &value)
{
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Text such as "inf" or "nan" can parse successfully, so it is refused here.
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

} // namespace velmora::orders
