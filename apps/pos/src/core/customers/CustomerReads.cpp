#include "core/customers/CustomerReads.h"

#include "core/database/AppDatabase.h"
#include "core/database/StatementSql.h"

#include <QLoggingCategory>

#include <exception>

namespace velmora::pos {

// The selling screen's category, so these warnings read as before.
Q_LOGGING_CATEGORY(lcCustomerReads, "velmora.pos.cards")

QCoro::Task<std::optional<CustomerEntity>> customerById(AppDatabase &db, QString id)
{
    const auto &customers = db.customers();
    try {
        const QList<CustomerEntity> rows = co_await customers.select(
                Query{.where = customers.col(QStringLiteral("id")).eq(id), .limit = 1});
        co_return rows.isEmpty() ? std::nullopt : std::optional<CustomerEntity>(rows.first());
    } catch (const std::exception &error) {
        qCWarning(lcCustomerReads) << "customer of a card not read:" << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<QList<CustomerEntity>> customersByLatestVisit(AppDatabase &db, int limit)
{
    const auto &customers = db.customers();
    try {
        // SQLite puts NULL last when sorting down; the row id keeps the rest
        // in the order they were stored.
        co_return co_await customers.select(
                Query{.orderBy = {customers.col(QStringLiteral("last_visit_at")).desc(),
                                  OrderTerm{StatementSql::quoted(customers.aliasedName())
                                                    + QStringLiteral(".rowid"),
                                            false}},
                      .limit = limit});
    } catch (const std::exception &error) {
        qCWarning(lcCustomerReads) << "customers to link a card to not read:" << error.what();
    }
    co_return QList<CustomerEntity>{};
}

} // namespace velmora::pos
