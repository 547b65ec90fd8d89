#pragma once

#include "core/featureflags/FeatureFlags.h"

#include <QString>

// What the cart held when it was paid, read before the payment dialog emptied it.
struct PaidCartLoyalty
{
    QString customerId; // empty: no customer
    double redeemedPoints = 0;
    LoyaltyFlags flags;
};
