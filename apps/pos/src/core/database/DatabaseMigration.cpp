#include "core/database/DatabaseMigration.h"

#include "core/database/DatabaseErrors.h"
#include "core/database/Session.h"
#include "core/database/StatementSql.h"
#include "core/database/tables/Categories.h"
#include "core/database/tables/ComboCategories.h"
#include "core/database/tables/Combos.h"
#include "core/database/tables/Customers.h"
#include "core/database/tables/LoyaltySettlements.h"
#include "core/database/tables/OrderItemDeletions.h"
#include "core/database/tables/OrderItems.h"
#include "core/database/tables/Orders.h"
#include "core/database/tables/Payments.h"
#include "core/database/tables/PrintedBatches.h"
#include "core/database/tables/Products.h"
#include "core/database/tables/RelayKeys.h"
#include "core/database/tables/RestaurantTables.h"
#include "core/database/tables/SyncQueue.h"

namespace velmora::pos {

namespace {

bool messageHasAny(const DatabaseException &e, std::initializer_list<const char *> words)
{
    const QString message = e.sqliteMessage().toLower();
    for (const char *word : words)
        if (message.contains(QLatin1String(word)))
            return true;
    return false;
}

} // namespace

const QList<const TableInfo *> &DatabaseMigration::schema()
{
    static const QList<const TableInfo *> tables{
            &CategoryEntity::tableInfo(),        &ComboCategoryEntity::tableInfo(),
            &ComboEntity::tableInfo(),           &ProductEntity::tableInfo(),
            &RestaurantTableEntity::tableInfo(), &CustomerEntity::tableInfo(),
            &OrderEntity::tableInfo(),           &OrderItemEntity::tableInfo(),
            &OrderItemDeletion::tableInfo(),     &PaymentEntity::tableInfo(),
            &SyncQueueEntity::tableInfo(),       &PrintedBatche::tableInfo(),
            &RelayKeyRow::tableInfo(),           &LoyaltySettlementRow::tableInfo(),
    };
    return tables;
}

void DatabaseMigration::run(Session &session)
{
    const int stored = session.userVersion();
    if (stored == 0)
        onCreate(session);
    else if (stored != schemaVersion)
        onUpgrade(session, stored);
    beforeOpen(session);
    if (stored != schemaVersion)
        session.setUserVersion(schemaVersion);
}

void DatabaseMigration::onCreate(Session &session)
{
    for (const TableInfo *table : schema())
        session.execute(StatementSql::createTable(*table));
    createIndexes(session);
}

void DatabaseMigration::createIndexes(Session &session)
{
    // The order history reads one day at a time, newest first.
    session.execute(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS orders_opened_at ON orders (opened_at, id)"));
    // An order's lines by their order: without it every read of an order's
    // lines, and the profit's join of a month's orders to their lines, scans
    // all the lines ever stored. The product and quantity ride along so the
    // profit never opens the lines themselves.
    session.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS order_items_order ON order_items "
                                   "(order_id, product_id, quantity)"));
    // The paid orders of a period, found without opening the orders.
    session.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS orders_status_opened_at ON orders "
                                   "(status, opened_at, id)"));
    // An order named by either of its ids (a relayed entry, the server's
    // answer, a pulled order) is found without reading every order.
    session.execute(
            QStringLiteral("CREATE INDEX IF NOT EXISTS orders_server_id ON orders (server_id)"));
    createSendableIndex(session);
}

void DatabaseMigration::createSendableIndex(Session &session)
{
    // The entries still to send, in the order they are sent. Only the waiting
    // and refused ones are in it, so a push finds its batch without reading
    // the processed history, however long it has grown.
    session.execute(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS sync_queue_sendable ON sync_queue (created_at, id) "
            "WHERE status IN ('pending', 'failed')"));
}

void DatabaseMigration::onUpgrade(Session &session, int from)
{
    // A store written by a later release (above our version) runs no step.
    if (from < 2)
        safeCreateTable(session, ComboEntity::tableInfo());
    if (from < 3) {
        safeCreateTable(session, ComboCategoryEntity::tableInfo());
        safeAddColumn(session, ComboEntity::tableInfo(), QStringLiteral("category_id"));
    }
    if (from < 4)
        safeAddColumn(session, OrderEntity::tableInfo(), QStringLiteral("waiter_name"));
    if (from < 5) {
        safeAddColumn(session, OrderItemEntity::tableInfo(), QStringLiteral("client_item_id"));
        safeAddColumn(session, PaymentEntity::tableInfo(), QStringLiteral("client_payment_id"));
    }
    if (from < 6) {
        safeAddColumn(session, OrderEntity::tableInfo(), QStringLiteral("sales_channel_id"));
        safeAddColumn(session, OrderEntity::tableInfo(), QStringLiteral("sales_channel_name"));
    }
    if (from < 7)
        safeAddColumn(session, OrderItemEntity::tableInfo(), QStringLiteral("sent_at"));
    if (from < 8)
        safeAddColumn(session, PaymentEntity::tableInfo(), QStringLiteral("paid_by_name"));
    if (from < 9)
        safeCreateTable(session, OrderItemDeletion::tableInfo());
    if (from < 10)
        safeCreateTable(session, PrintedBatche::tableInfo());
    if (from < 11)
        createIndexes(session);
    if (from < 12)
        safeCreateTable(session, RelayKeyRow::tableInfo());
    if (from < 13)
        safeAddColumn(session, SyncQueueEntity::tableInfo(), QStringLiteral("relay_key"));
    if (from < 14)
        createIndexes(session);
    if (from < 15)
        createIndexes(session);
    if (from < 16) {
        safeAddColumn(session, OrderEntity::tableInfo(), QStringLiteral("delivery_fee"));
        safeCreateTable(session, LoyaltySettlementRow::tableInfo());
    }
    if (from < 17)
        createSendableIndex(session);
}

void DatabaseMigration::beforeOpen(Session &session)
{
    session.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Write-ahead log: a commit appends to the log and syncs that one file
    // once, instead of a rollback journal's several syncs of two files. FULL
    // keeps that sync at every commit, so a committed sale survives a power
    // cut (NORMAL would only sync at checkpoints and may lose the last
    // commits). The mode is stored in the file; asking again costs nothing.
    session.select(QStringLiteral("PRAGMA journal_mode = WAL"));
    session.execute(QStringLiteral("PRAGMA synchronous = FULL"));
    // 8 MB of page cache instead of the default 2 MB: a month's report seeks
    // the order lines in time order, all over the month's part of their index
    // (some 4 MB for 30,000 orders), and with 2 MB nearly every seek read its
    // page from the file again. Only pages actually read take the memory.
    session.execute(QStringLiteral("PRAGMA cache_size = -8192"));
}

void DatabaseMigration::safeCreateTable(Session &session, const TableInfo &table)
{
    try {
        session.execute(StatementSql::createTable(table));
    } catch (const DatabaseException &e) {
        if (!messageHasAny(e, {"already exists", "duplicate"}))
            throw;
    }
}

void DatabaseMigration::safeAddColumn(Session &session, const TableInfo &table,
                                      const QString &column)
{
    const int index = table.indexOf(column);
    Q_ASSERT(index >= 0);
    try {
        session.execute(StatementSql::addColumn(table, table.columns.at(index)));
    } catch (const DatabaseException &e) {
        if (!messageHasAny(e, {"duplicate column", "already"}))
            throw;
    }
}

} // namespace velmora::pos
