#pragma once

#include <QString>

// What the cart reads of a stored customer.
struct CartCustomer
{
    QString id;
    QString fullName;
    double loyaltyPoints = 0.0;
};
