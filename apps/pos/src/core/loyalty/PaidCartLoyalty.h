#pragma once

#include "core/featureflags/FeatureFlags.h"

#include <QString>

namespace velmora::pos {

// What the cart held when it was paid, read before the payment dialog emptied it.
struct PaidCartLoyalty
{
    QString customerId; // empty: no customer
    double redeemedPoints = 0;
    LoyaltyFlags flags;
};

} // namespace velmora::pos
