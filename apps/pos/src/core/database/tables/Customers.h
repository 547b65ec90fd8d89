/*
 * Builds the customer record and its write companion from one column list, in which the contact
 * fields may be NULL and the running totals start at zero.
 */
#pragma once

#include "core/database/RecordSupport.h"

// customers: the restaurant's customers, local first.
#define VELMORA_CUSTOMERS_COLUMNS(C) \
    C(id, "id", QString, NotNull, Required, noDefault()) \
    C(tenantId, "tenant_id", QString, NotNull, Required, noDefault()) \
    C(fullName, "full_name", QString, NotNull, Required, noDefault()) \
    C(phone, "phone", QString, Nullable, Optional, noDefault()) \
    C(email, "email", QString, Nullable, Optional, noDefault()) \
    C(address, "address", QString, Nullable, Optional, noDefault()) \
    C(birthDate, "birth_date", QDateTime, Nullable, Optional, noDefault()) \
    C(loyaltyPoints, "loyalty_points", double, NotNull, Optional, sqlDefault("0.0")) \
    C(totalSpent, "total_spent", double, NotNull, Optional, sqlDefault("0.0")) \
    C(visitsCount, "visits_count", qint64, NotNull, Optional, sqlDefault("0")) \
    C(lastVisitAt, "last_visit_at", QDateTime, Nullable, Optional, noDefault()) \
    C(notes, "notes", QString, Nullable, Optional, noDefault()) \
    C(isSynced, "is_synced", bool, NotNull, Optional, sqlDefault("1"))

namespace velmora::pos {

// is_synced defaults to 1 here, while orders and payments default to 0, so an insert that must
// count as not yet synced has to set isSynced to false. An update writes values as given: to add 1
// visit to a stored 4, pass 5.
VELMORA_ROW_RECORD(CustomerEntity, CustomersCompanion, "customers", false,
                   VELMORA_CUSTOMERS_COLUMNS)
VELMORA_COMPANION(CustomersCompanion, CustomerEntity, VELMORA_CUSTOMERS_COLUMNS, VELMORA_ROWID)

} // namespace velmora::pos
