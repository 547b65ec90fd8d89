#pragma once

#include "core/database/AppDatabase.h"

#include <QString>

#include <optional>

namespace velmora::pos {

// The customer picker's local search, as one query on the customers table.
//
// With a text: the rows whose full name, phone or e-mail matches "%text%" with
// SQLite's LIKE (case ignored for A-Z only). The text is a bound value, never
// SQL: "%" and "_" typed by the cashier stay wildcards, a quote is a quote.
// Without one: every row, the latest visit first, those never visited last in
// the order they were stored. At most kCustomerSearchRows rows, and only the
// signed-in restaurant's: a terminal set up again for another brand never
// lists the first one's customers. No restaurant signed in lists nothing.
inline constexpr int kCustomerSearchRows = 20;

// The search text as it is searched: trimmed, cut to CustomerLimits::kSearch.
QString customerSearchText(const QString &typed);
Query customerSearchQuery(const CustomersTable &customers, const std::optional<QString> &tenantId,
                          const QString &typed);

} // namespace velmora::pos
