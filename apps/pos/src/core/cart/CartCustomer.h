#pragma once

#include <QString>

namespace velmora::pos {

// What the cart reads of a stored customer.
struct CartCustomer
{
    QString id;
    QString fullName;
    double loyaltyPoints = 0.0;
};

} // namespace velmora::pos
