#pragma once

#include "core/database/tables/Customers.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

class AppDatabase;
class NfcEnrollmentStore;

// The reads and the write behind a card scan on the selling screen. They take
// the long-lived services by reference and values by copy, so they run to
// their end when the screen goes meanwhile; none of them fails towards the
// caller (a failure is logged and reads as nothing found, or false).

// The customers row of that id, if stored.
QCoro::Task<std::optional<CustomerEntity>> customerById(AppDatabase &db, QString id);
// At most `limit` customers, the latest visit first; customers who never came
// follow in the order the store keeps them.
QCoro::Task<QList<CustomerEntity>> customersByLatestVisit(AppDatabase &db, int limit);
// Links the card to the customer; false when the link could not be stored.
QCoro::Task<bool> linkCardToCustomer(NfcEnrollmentStore &store, QString uid, QString customerId);
