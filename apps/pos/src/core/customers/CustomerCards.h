#pragma once

#include "core/database/tables/Customers.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::pos {

class AppDatabase;
class NfcEnrollmentStore;

// The customer picker's card work: which customer a card belongs to and
// linking a card to one. Both take the long-lived services by reference and
// the rest by value, so they run to their end when the picker closes
// meanwhile; a store failure is logged and answered as "nothing", never thrown.

// The customer a card is linked to: `customerId` when the card is linked,
// `row` when that customer is also stored on this terminal.
struct CardLookup
{
    std::optional<QString> customerId;
    std::optional<CustomerEntity> row;
};
QCoro::Task<CardLookup> customerOfCard(NfcEnrollmentStore &cards, AppDatabase &db, QString uid);

// Links the card to the customer (a card linked to another customer moves);
// false when it could not be stored.
QCoro::Task<bool> linkCustomerCard(NfcEnrollmentStore &cards, QString uid, QString customerId);

} // namespace velmora::pos
