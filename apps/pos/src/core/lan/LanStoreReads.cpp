/*
 * Reads one tenant's open orders, tables and menu from the local store. Each table select is built
 * by tenantRows, which ties the tenant filter and the row order together, so a new read should go
 * through it too. getOrderItems is given an order id alone and relies on that order having passed
 * the filter.
 */
#include "core/lan/LanStoreReads.h"

#include "core/database/AppDatabase.h"
#include "core/orders/OpenOrdersFeed.h"

namespace velmora::pos {

namespace {

// Stored order: the rows' insertion order.
const OrderTerm kStoredOrder{QStringLiteral("rowid")};

template<class Table>
Query tenantRows(const Table &table, const QString &tenantId, Expr also = {})
{
    // A caller's extra condition can narrow the tenant filter but not replace it.
    return Query{table.col(QStringLiteral("tenant_id")).eq(tenantId) && also, {kStoredOrder}};
}

} // namespace

namespace LanStoreReads {

QCoro::Task<QList<LanOpenOrder>> openOrders(AppDatabase &db, QString tenantId)
{
    AppDatabase *store = &db;
    const QVariantList openStatuses = OpenOrdersFeed::openStatuses();
    // The orders and their lines are read in one session callback. The tenant id and status list
    // are captured by value, while the store is a bare pointer, so db must outlive the await.
    co_return co_await db.run([store, tenantId, openStatuses](Session &s) {
        const OrdersTable &orders = store->orders();
        const Expr isOpen = orders.col(QStringLiteral("status")).isIn(openStatuses);
        QList<LanOpenOrder> open;
        for (const OrderEntity &order : orders.select(s, tenantRows(orders, tenantId, isOpen)))
            open.append({order, store->getOrderItems(s, order.id())});
        return open;
    });
}

QCoro::Task<QList<RestaurantTableEntity>> tables(AppDatabase &db, QString tenantId)
{
    const RestaurantTablesTable &tables = db.restaurantTables();
    co_return co_await tables.select(tenantRows(tables, tenantId));
}

QCoro::Task<LanMenu> menu(AppDatabase &db, QString tenantId)
{
    AppDatabase *store = &db;
    co_return co_await db.run([store, tenantId](Session &s) {
        return LanMenu{
                .categories =
                        store->categories().select(s, tenantRows(store->categories(), tenantId)),
                .products = store->products().select(s, tenantRows(store->products(), tenantId)),
                .combos = store->combos().select(s, tenantRows(store->combos(), tenantId))};
    });
}

} // namespace LanStoreReads

} // namespace velmora::pos
