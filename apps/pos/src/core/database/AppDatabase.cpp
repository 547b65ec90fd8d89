/*
 * Gives access to the terminal's SQLite store by packing statements into jobs for the connection's
 * worker thread. The overloads that take a Session do the work at once on the calling thread and
 * fit inside a running job or transaction; the ones that return a task wrap such work in run() or
 * transaction(). The table accessors share the one connection and build on the same query
 * descriptions. Opening, which picks the path and runs the migration, waits until the connection
 * is first needed.
 */
#include "core/database/AppDatabase.h"

#include <QDir>
#include <QStandardPaths>

#include <sqlite3.h>

#include <mutex>

namespace velmora::pos {

namespace {

// SQLite's temporary files go to the platform's temporary folder; set once per
// process, before the first open.
void useSystemTempDirectory()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString temp = QDir::tempPath();
        // A directory that is already set is kept. The string comes from sqlite3_mprintf because
        // SQLite may free this variable itself and expects memory from its own allocator.
        if (!temp.isEmpty() && !sqlite3_temp_directory)
            sqlite3_temp_directory =
                    sqlite3_mprintf("%s", QDir::toNativeSeparators(temp).toUtf8().constData());
    });
}

QString documentsStorePath()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Thrown from the path provider, so it surfaces when the store is being opened and not in the
    // constructor.
    if (documents.isEmpty())
        throw DatabaseException(SQLITE_CANTOPEN,
                                QStringLiteral("the documents folder cannot be found"));
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(documents);
    return QDir(documents).filePath(QStringLiteral("velmora.sqlite"));
}

} // namespace

// The result is of no interest: as a statement that needs no table, it only forces the connection
// to open and the migration to run.
QCoro::Task<> AppDatabase::initialize()
{
    co_await customSelect(QStringLiteral("SELECT 1"));
}

// The accessors take the connection's pointer, so m_connection has to stay declared before them.
// The path function holds its own copy of filePath because it runs later, when the store opens.
AppDatabase::AppDatabase(QString filePath)
    : m_connection(std::make_unique<DatabaseConnection>(
            [filePath] {
                // Has to come before the path is returned, since the session is opened with that
                // path right afterwards.
                useSystemTempDirectory();
                return filePath.isEmpty() ? documentsStorePath() : filePath;
            },
            [](Session &session) { DatabaseMigration::run(session); }))
    , m_categories(m_connection.get())
    , m_comboCategories(m_connection.get())
    , m_combos(m_connection.get())
    , m_products(m_connection.get())
    , m_restaurantTables(m_connection.get())
    , m_customers(m_connection.get())
    , m_orders(m_connection.get())
    , m_orderItems(m_connection.get())
    , m_orderItemDeletions(m_connection.get())
    , m_payments(m_connection.get())
    , m_syncQueue(m_connection.get())
    , m_printedBatches(m_connection.get())
    , m_loyaltySettlements(m_connection.get())
{
}

AppDatabase::~AppDatabase() = default;

QCoro::Task<QList<SyncQueueEntity>> AppDatabase::getPendingSyncItems()
{
    return m_syncQueue.select(pendingSyncQuery());
}

Expr sendableSyncEntries(const SyncQueueTable &queue)
{
    const Col status = queue.col(QStringLiteral("status"));
    // The first term repeats the condition of the index "sync_queue_sendable"
    // word for word (no bound values): only then may SQLite read the entries
    // from that index instead of scanning and sorting the whole queue.
    const Expr sendableIndex(status.sql() + QStringLiteral(" IN ('pending', 'failed')"));
    // The first term adds no limit of its own, as the second already implies it; it is there for
    // the index. A failed entry whose retry_count equals kMaxSyncRefusals stays out, one below it
    // still goes.
    return sendableIndex
            && (status.eq(QStringLiteral("pending"))
                || (status.eq(QStringLiteral("failed"))
                    && queue.col(QStringLiteral("retry_count")).lt(kMaxSyncRefusals)));
}

// Reading does not claim the entries: the same ones come back until their status or retry_count
// changes. With 60 waiting, the last 10 appear only once earlier ones have left the condition.
Query AppDatabase::pendingSyncQuery() const
{
    const SyncQueueTable &q = m_syncQueue;
    return Query{
            .where = sendableSyncEntries(q),
            .orderBy = {q.col(QStringLiteral("created_at")).asc(),
                        q.col(QStringLiteral("id")).asc()},
            .limit = 50,
    };
}

namespace {
// Shared by both getOrderItems overloads, so lines come in the same order inside and outside a
// transaction.
Query orderItemsQuery(const OrderItemsTable &items, const QString &orderId)
{
    return Query{
            .where = items.col(QStringLiteral("order_id")).eq(orderId),
            // rowid keeps the order in which lines of one second were written.
            .orderBy = {items.col(QStringLiteral("created_at")).asc(),
                        OrderTerm{StatementSql::quoted(items.aliasedName())
                                          + QStringLiteral(".rowid"),
                                  false}},
    };
}
} // namespace

QCoro::Task<QList<OrderItemEntity>> AppDatabase::getOrderItems(QString orderId)
{
    return m_orderItems.select(orderItemsQuery(m_orderItems, orderId));
}

QList<OrderItemEntity> AppDatabase::getOrderItems(Session &session, const QString &orderId) const
{
    return m_orderItems.select(session, orderItemsQuery(m_orderItems, orderId));
}

// The job holds a pointer to this object, so the store must exist until the task has finished.
QCoro::Task<> AppDatabase::wipeAll()
{
    return transaction([this](Session &s) { wipeAll(s); });
}

// Order items go before the orders their order_id names. The list is kept by hand: a new table is
// not emptied until it is added here.
void AppDatabase::wipeAll(Session &s) const
{
    m_syncQueue.deleteAll(s);
    m_loyaltySettlements.deleteAll(s);
    m_payments.deleteAll(s);
    m_orderItems.deleteAll(s);
    m_orders.deleteAll(s);
    m_restaurantTables.deleteAll(s);
    m_combos.deleteAll(s);
    m_comboCategories.deleteAll(s);
    m_products.deleteAll(s);
    m_categories.deleteAll(s);
    m_customers.deleteAll(s);
}

QCoro::Task<> AppDatabase::customStatement(QString sql, QVariantList args)
{
    return run([sql, args](Session &s) { s.execute(sql, args); });
}

QCoro::Task<int> AppDatabase::customInsert(QString sql, QVariantList args, QSet<QString> updates)
{
    return run([sql, args, updates](Session &s) {
        const int added = s.write(sql, args);
        // An ignored insert changes nothing, so the watchers are not made to run their queries
        // again.
        if (added > 0)
            for (const QString &table : updates)
                s.markUpdated(table);
        return added;
    });
}

QCoro::Task<QList<SqlRow>> AppDatabase::customSelect(QString sql, QVariantList args)
{
    return run([sql, args](Session &s) { return s.select(sql, args); });
}

QList<SqlRow> AppDatabase::select(Session &session, const JoinQuery &query) const
{
    QVariantList args;
    // Building the SQL also fills args. It must stay a statement of its own, because C++ does not
    // fix the order in which the arguments of one call are evaluated.
    const QString sql = StatementSql::select(query, args);
    return session.select(sql, args);
}

QCoro::Task<QList<SqlRow>> AppDatabase::select(JoinQuery query)
{
    return run([this, query](Session &s) { return select(s, query); });
}

QueryWatch *AppDatabase::watch(JoinQuery query, QObject *context,
                               std::function<void(const QList<SqlRow> &)> deliver)
{
    // Joined tables count too, so a change in one of them runs the query again. The set holds a
    // table joined to itself once.
    QSet<QString> tables{query.from.info->name};
    for (const Join &join : query.joins)
        tables.insert(join.table.info->name);
    return m_connection->watch<QList<SqlRow>>(
            tables, context, [this, query](Session &s) { return select(s, query); },
            std::move(deliver));
}

} // namespace velmora::pos
