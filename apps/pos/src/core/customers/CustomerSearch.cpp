/*
 * Builds the picker's local search: the typed text is cleaned, then becomes either a pattern match
 * or a list of recent visitors, both limited to one tenant and to a fixed number of rows.
 */
#include "core/customers/CustomerSearch.h"

#include "core/customers/CustomerLimits.h"
#include "core/database/StatementSql.h"

namespace velmora::pos {

QString customerSearchText(const QString &typed)
{
    // The second trim is for a cut that lands behind a blank: 99 letters, a blank and another word
    // end as the 99 letters.
    return typed.trimmed().left(CustomerLimits::kSearch).trimmed();
}

Query customerSearchQuery(const CustomersTable &customers, const std::optional<QString> &tenantId,
                          const QString &typed)
{
    // The condition 0 is false for each row, so the caller still gets a query it can run.
    if (!tenantId)
        return Query{.where = Expr(QStringLiteral("0")), .limit = kCustomerSearchRows};
    const Expr ofTenant = customers.col(QStringLiteral("tenant_id")).eq(*tenantId);
    const QString text = customerSearchText(typed);
    if (text.isEmpty()) {
        // SQLite puts NULL last when sorting down; the row id keeps the rest
        // in the order they were stored.
        return Query{.where = ofTenant,
                     .orderBy = {customers.col(QStringLiteral("last_visit_at")).desc(),
                                 OrderTerm{StatementSql::quoted(customers.aliasedName())
                                                   + QStringLiteral(".rowid"),
                                           false}},
                     .limit = kCustomerSearchRows};
    }
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    // The three matches are grouped so that the tenant condition holds for all of them.
    return Query{.where = ofTenant
                         && (customers.col(QStringLiteral("full_name")).like(pattern)
                             || customers.col(QStringLiteral("phone")).like(pattern)
                             || customers.col(QStringLiteral("email")).like(pattern)),
                 .limit = kCustomerSearchRows};
}

} // namespace velmora::pos
