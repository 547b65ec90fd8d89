#pragma once

#include "core/database/DatabaseConnection.h"
#include "core/database/DatabaseMigration.h"
#include "core/database/TableAccessor.h"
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
#include "core/database/tables/RestaurantTables.h"
#include "core/database/tables/SyncQueue.h"

#include <QCoroTask>

#include <memory>

namespace velmora::pos {

using CategoriesTable = TableAccessor<CategoryEntity, CategoriesCompanion>;
using ComboCategoriesTable = TableAccessor<ComboCategoryEntity, ComboCategoriesCompanion>;
using CombosTable = TableAccessor<ComboEntity, CombosCompanion>;
using ProductsTable = TableAccessor<ProductEntity, ProductsCompanion>;
using RestaurantTablesTable = TableAccessor<RestaurantTableEntity, RestaurantTablesCompanion>;
using CustomersTable = TableAccessor<CustomerEntity, CustomersCompanion>;
using OrdersTable = TableAccessor<OrderEntity, OrdersCompanion>;
using OrderItemsTable = TableAccessor<OrderItemEntity, OrderItemsCompanion>;
using OrderItemDeletionsTable = TableAccessor<OrderItemDeletion, OrderItemDeletionsCompanion>;
using PaymentsTable = TableAccessor<PaymentEntity, PaymentsCompanion>;
using SyncQueueTable = TableAccessor<SyncQueueEntity, SyncQueueCompanion>;

// The entries still to be sent: pending, or failed fewer than
// kMaxSyncRefusals times. Every reader of the unsent queue uses this one
// condition, which SQLite can read from the index "sync_queue_sendable".
Expr sendableSyncEntries(const SyncQueueTable &queue);
using PrintedBatchesTable = TableAccessor<PrintedBatche>;
using LoyaltySettlementsTable = TableAccessor<LoyaltySettlementRow, LoyaltySettlementsCompanion>;

// The terminal's local store: one SQLite file, "velmora.sqlite" in the
// documents folder; the terminal's services own the program's one and hand it
// to its users. The connection opens with the first statement, on the store's
// own worker thread, which runs every statement in the order it was issued;
// callers co_await the results. The file runs in WAL mode with synchronous =
// FULL, so a committed sale survives a power cut.
class AppDatabase
{
public:
    static constexpr int schemaVersion = DatabaseMigration::schemaVersion;

    // Opens the store now (creating or upgrading it); a failure comes out here.
    QCoro::Task<> initialize();

    // A store on another file (tests, benchmarks). Empty: the documents folder.
    explicit AppDatabase(QString filePath = {});
    ~AppDatabase();
    AppDatabase(const AppDatabase &) = delete;
    AppDatabase &operator=(const AppDatabase &) = delete;

    const CategoriesTable &categories() const { return m_categories; }
    const ComboCategoriesTable &comboCategories() const { return m_comboCategories; }
    const CombosTable &combos() const { return m_combos; }
    const ProductsTable &products() const { return m_products; }
    const RestaurantTablesTable &restaurantTables() const { return m_restaurantTables; }
    const CustomersTable &customers() const { return m_customers; }
    const OrdersTable &orders() const { return m_orders; }
    const OrderItemsTable &orderItems() const { return m_orderItems; }
    const OrderItemDeletionsTable &orderItemDeletions() const { return m_orderItemDeletions; }
    const PaymentsTable &payments() const { return m_payments; }
    const SyncQueueTable &syncQueue() const { return m_syncQueue; }
    const PrintedBatchesTable &printedBatches() const { return m_printedBatches; }
    const LoyaltySettlementsTable &loyaltySettlements() const { return m_loyaltySettlements; }

    // The next batch of the outgoing queue: at most 50 entries that are
    // "pending", or "failed" with fewer than 15 retries; oldest first, and in
    // the order they were written within one second.
    QCoro::Task<QList<SyncQueueEntity>> getPendingSyncItems();
    // The select behind it (the batch comes from the index "sync_queue_sendable").
    Query pendingSyncQuery() const;
    // The lines of one order, oldest first, in insertion order within a second.
    QCoro::Task<QList<OrderItemEntity>> getOrderItems(QString orderId);
    QList<OrderItemEntity> getOrderItems(Session &session, const QString &orderId) const;
    // Empties the store in one transaction, except the deleted lines and the
    // printed batches: a failure or a crash leaves every table as it was.
    QCoro::Task<> wipeAll();
    // The same inside the caller's transaction.
    void wipeAll(Session &session) const;

    // Runs `body(Session&)` on the worker as one transaction. The body uses the
    // table accessors' Session overloads; it must not touch event-loop objects.
    template<class F>
    auto transaction(F body)
    {
        return m_connection->transaction(std::move(body));
    }
    // Runs `job(Session&)` on the worker without a transaction.
    template<class F>
    auto run(F job)
    {
        return m_connection->run(std::move(job));
    }

    // Raw statements on the same connection.
    QCoro::Task<> customStatement(QString sql, QVariantList args = {});
    // An INSERT: gives how many rows it added (0 for an ignored insert) and
    // tells the watchers of the tables named in `updates`.
    QCoro::Task<int> customInsert(QString sql, QVariantList args = {}, QSet<QString> updates = {});
    QCoro::Task<QList<SqlRow>> customSelect(QString sql, QVariantList args = {});

    // A select over joined tables; each accessor maps its part of a row with
    // map(row, accessor.aliasedName()) (mapOrNull for an outer join).
    QCoro::Task<QList<SqlRow>> select(JoinQuery query);
    QList<SqlRow> select(Session &session, const JoinQuery &query) const;
    QueryWatch *watch(JoinQuery query, QObject *context,
                      std::function<void(const QList<SqlRow> &)> deliver);

    DatabaseConnection *connection() const { return m_connection.get(); }

private:
    std::unique_ptr<DatabaseConnection> m_connection;
    CategoriesTable m_categories;
    ComboCategoriesTable m_comboCategories;
    CombosTable m_combos;
    ProductsTable m_products;
    RestaurantTablesTable m_restaurantTables;
    CustomersTable m_customers;
    OrdersTable m_orders;
    OrderItemsTable m_orderItems;
    OrderItemDeletionsTable m_orderItemDeletions;
    PaymentsTable m_payments;
    SyncQueueTable m_syncQueue;
    PrintedBatchesTable m_printedBatches;
    LoyaltySettlementsTable m_loyaltySettlements;
};

} // namespace velmora::pos
