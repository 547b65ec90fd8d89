#pragma once

#include "core/database/tables/Customers.h"
#include "platform/result/Result.h"

#include <QString>

#include <QCoroTask>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class DiagnosticsLog;
}

namespace velmora::pos {

class AppDatabase;
class SyncService;

// The customer picker's work on the store and the server. Each takes the
// long-lived services by reference and the rest by value, so it runs to its
// end when the picker closes meanwhile; failures come back as values.

// Reads GET /customers ("search" only when the text is not empty, "limit" 50)
// and writes the records over the restaurant's customers table in one
// transaction (each by its id; the birth date stays). A record that cannot be
// read is skipped with a "sync" warning in the problem log while the others
// are written. Fails for no connection, an error status or a reply of
// another shape, with nothing written. Gives how many rows were written.
inline constexpr int kCustomerRefreshLimit = 50;
QCoro::Task<velmora::platform::Result<int>> refreshCustomers(velmora::platform::ApiClient &api,
                                                             AppDatabase &db,
                                                             velmora::platform::DiagnosticsLog &log,
                                                             QString tenantId, QString searchText);

// A customer added at the till: the row (not yet synced, blanks as NULL) and
// its "customer" "create" queue entry in one transaction, so neither exists
// without the other. The entry's payload always has "fullName", "phone",
// "email" and "notes", a blank one as "". Texts are trimmed and cut to the
// form's limits. Gives the stored row; an empty name is refused.
struct NewCustomer
{
    QString fullName;
    QString phone;
    QString email;
    QString notes;
};
QCoro::Task<velmora::platform::Result<CustomerEntity>>
createLocalCustomer(AppDatabase &db, SyncService &sync, QString tenantId, NewCustomer fields);

} // namespace velmora::pos
