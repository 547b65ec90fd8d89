#pragma once

#include "core/database/tables/Customers.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::pos {

class AppDatabase;

// The customer reads behind a card scan on the selling screen and the
// launcher's recent-customers picker. They take the store by reference and
// values by copy, so they run to their end when the screen goes meanwhile;
// neither fails towards the caller (a failure is logged and reads as nothing
// found).

// The customers row of that id, if stored.
QCoro::Task<std::optional<CustomerEntity>> customerById(AppDatabase &db, QString id);
// At most `limit` customers, the latest visit first; customers who never came
// follow in the order the store keeps them.
QCoro::Task<QList<CustomerEntity>> customersByLatestVisit(AppDatabase &db, int limit);

} // namespace velmora::pos
