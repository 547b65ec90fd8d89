#pragma once

#include "core/cart/CartNotifier.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora::pos {

// What the delivery details screen writes into the cart when the cashier
// saves, decided from the form's texts alone.
//
// - The address must not be blank and the phone must have at least
//   CustomerLimits::kMinPhone characters, so a delivery without a way to reach
//   the customer never goes to the kitchen.
// - The fee: "," read as ".", kept to cents; an empty fee means no fee (the
//   cart's fee is removed); an unreadable or negative one is refused.
// - The ETA: whole minutes from 1 to 600; anything else counts as 30.
// - The note replaces the order's note only when it is not blank.
// Courier and customer are never part of a save: picking them writes the
// cart at once.
struct DeliveryDetailsForm
{
    QString address;
    QString phone;
    QString fee;
    QString etaMinutes;
    QString note;
};

enum class DeliveryDetailsProblem {
    none,
    addressMissing,
    phoneTooShort,
    feeUnreadable,
    feeNegative
};

struct DeliveryDetailsSave
{
    DeliveryDetailsProblem problem = DeliveryDetailsProblem::none;
    CartNotifier::DeliveryDetails details;
    std::optional<QString> orderNotes;
};

inline constexpr int kDefaultEtaMinutes = 30;
inline constexpr int kMaxEtaMinutes = 600;

int deliveryEtaMinutes(const QString &text);
DeliveryDetailsSave deliveryDetailsToSave(const DeliveryDetailsForm &form, const QDateTime &now);

} // namespace velmora::pos
