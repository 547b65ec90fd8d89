/*
 * Changes orders that are already in the local database: their status, type, table and note, and
 * which of their lines count as sent to the kitchen. The methods share a shape: one transaction
 * reads the order, writes the rows and queues the sync entry through the same session, and
 * m_sync.entriesQueued() is awaited once that transaction has ended. Status changes all meet in
 * changeStatus. Where a Result is returned, an exception from the transaction is logged and turned
 * into a failure by orderFailureOf; the two methods that mark lines have no Result and let it
 * through.
 */
#include "core/orders/OrderStatusChanges.h"

#include "core/database/AppDatabase.h"
#include "core/orders/OrderServiceSupport.h"
#include "core/sync/OrderPayloads.h"
#include "core/sync/SyncService.h"

#include <QHash>
#include <QSet>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

OrderStatusChanges::OrderStatusChanges(AppDatabase &db, SyncService &sync)
    : m_db(db)
    , m_sync(sync)
{
}

// The lines are taken by value because a coroutine keeps its parameters in its frame: they stay
// valid while the transaction is awaited, which a reference to the caller's list might not.
QCoro::Task<> OrderStatusChanges::markItemsSent(QList<OrderItemEntity> lines)
{
    if (lines.isEmpty())
        co_return;
    QStringList ids;
    // Grouped so that the stored lines of an order are read once, however many of its lines were
    // printed.
    QHash<QString, QList<OrderItemEntity>> linesByOrder;
    for (const OrderItemEntity &line : lines) {
        ids << line.id();
        linesByOrder[line.orderId()] << line;
    }
    // Taken once, before the transaction, so that all lines of one send get the same time.
    const QDateTime now = QDateTime::currentDateTime();
    co_await m_db.transaction([&, this](Session &s) {
        const OrderItemsTable &items = m_db.orderItems();
        // Starts with the printed ids without checking that they are still stored; the copies
        // found below are added to them.
        QStringList lineIds = ids;
        for (auto order = linesByOrder.cbegin(); order != linesByOrder.cend(); ++order) {
            const QList<OrderItemEntity> stored =
                    items.select(s, Query{items.col(QStringLiteral("order_id")).eq(order.key())});
            // The client item ids under which a stored row counts as a copy of a printed line.
            // Example: line L1 with client item id C1 was printed, and the order now holds row S9
            // with C1. The set is {C1}, S9 matches and is not in the list yet, so L1 and S9 are
            // both passed on.
            QSet<QString> copyKeys;
            for (const OrderItemEntity &line : order.value()) {
                // An empty client item id must not become a key: it would match every stored row
                // of the order whose client item id is empty too, and mark lines that were never
                // printed.
                if (line.clientItemId() && !line.clientItemId()->isEmpty())
                    copyKeys << *line.clientItemId();
                // A combo's parts carry ids derived from the combo line's own id, so its client
                // item id alone would not find them. The number of stored rows is enough as the
                // count, since no more parts than that can match.
                if (OrderPayloads::isComboProductId(line.productId()))
                    for (const QString &part :
                         OrderPayloads::comboComponentItemIds(line.id(), stored.size()))
                        copyKeys << part;
            }
            // A row that was not replaced matches by its own client item id as well; the check
            // against lineIds keeps its id from being listed twice.
            for (const OrderItemEntity &copy : stored)
                if (copy.clientItemId() && copyKeys.contains(*copy.clientItemId())
                    && !lineIds.contains(copy.id()))
                    lineIds << copy.id();
        }
        markLinesSentIn(s, m_db, m_sync, lineIds, now);
    });
    // Reached only when the transaction went through. After an exception nothing is announced, as
    // the entries were rolled back with the rows.
    co_await m_sync.entriesQueued();
}

QCoro::Task<> OrderStatusChanges::markLinesSentByKey(QString orderId, QStringList keys)
{
    if (keys.isEmpty())
        co_return;
    QVariantList keyValues;
    for (const QString &key : keys)
        keyValues << key;
    const QDateTime now = QDateTime::currentDateTime();
    co_await m_db.transaction([&, this](Session &s) {
        const OrdersTable &orders = m_db.orders();
        // The local id is tried first; only when no order has it is the same text looked up as a
        // server id.
        std::optional<OrderEntity> order = orderById(s, m_db, orderId);
        if (!order)
            order = orders.getSingleOrNull(s, orders.col(QStringLiteral("server_id")).eq(orderId));
        // This leaves only the lambda: the transaction ends without a write, and the method
        // finishes normally.
        if (!order)
            return;
        const OrderItemsTable &items = m_db.orderItems();
        QStringList lineIds;
        // Lines refer to their order by its local id, so order->id() is used here; orderId may be
        // the server's. A key may match either column, and a row that matches in both still comes
        // back once.
        for (const OrderItemEntity &line :
             items.select(s,
                          Query{items.col(QStringLiteral("order_id")).eq(order->id())
                                && (items.col(QStringLiteral("client_item_id")).isIn(keyValues)
                                    || items.col(QStringLiteral("id")).isIn(keyValues))}))
            lineIds << line.id();
        markLinesSentIn(s, m_db, m_sync, lineIds, now);
    });
    co_await m_sync.entriesQueued();
}

// Passes false, so the present status is not looked at: an order that is already paid can still be
// set to another status this way.
QCoro::Task<Result<>> OrderStatusChanges::updateStatus(QString orderId, OrderStatus status,
                                                       std::optional<QString> reason)
{
    co_return co_await changeStatus(std::move(orderId), status, std::move(reason), false);
}

QCoro::Task<Result<>> OrderStatusChanges::markPreparing(QString orderId)
{
    co_return co_await changeStatus(std::move(orderId), OrderStatus::preparing, std::nullopt, true);
}

// The single path for status writes. With onlyWhileOpen, an order that is no longer open is left
// as it is and the result is still a success; a missing order is a failure in both modes.
QCoro::Task<Result<>> OrderStatusChanges::changeStatus(QString orderId, OrderStatus status,
                                                       std::optional<QString> reason,
                                                       bool onlyWhileOpen)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString word = orderStatusWord(status);
    // Cleared only when the order turns out to be closed. The lambda returns nothing, so it
    // reports through this captured variable.
    bool changed = true;
    try {
        co_await m_db.transaction([&, this](Session &s) {
            // Checked inside the transaction that writes, so that the decision and the update
            // belong together. Example: a stored "PAID" gives OrderStatus::paid, isOpen is false,
            // and neither the row nor the sync queue is touched. A word that orderStatusFromWord
            // does not know counts as not open and is left alone too.
            if (onlyWhileOpen) {
                const std::optional<OrderEntity> stored = orderById(s, m_db, orderId);
                if (!stored)
                    throw OrderMissing();
                const std::optional<OrderStatus> current = orderStatusFromWord(stored->status());
                if (!current || !isOpen(*current)) {
                    changed = false;
                    return;
                }
            }
            OrdersCompanion change{.status = word};
            // Only these four statuses have a time stamp here; open, ready and cancelled change
            // the word alone.
            switch (status) {
            case OrderStatus::preparing: change.preparedAt = now; break;
            case OrderStatus::served: change.servedAt = now; break;
            case OrderStatus::paid: change.paidAt = now; break;
            case OrderStatus::voided: change.voidedAt = now; break;
            default: break;
            }
            // Depends on the reason alone, not on the status: a reason given with another status
            // is stored and sent as well.
            if (reason)
                change.voidReason = *reason;
            // No updated row means that no order has this id. Without onlyWhileOpen this is the
            // first place where that shows; throwing undoes the transaction.
            if (m_db.orders().update(s, change, orderIdIs(m_db, orderId)) == 0)
                throw OrderMissing();
            // Read after the update, because the table and the id for the sync entry are needed
            // below and the row read under onlyWhileOpen exists only in that mode.
            const std::optional<OrderEntity> order = orderById(s, m_db, orderId);
            if (!order)
                throw OrderMissing();
            // hasTable comes first because the table id is optional and is dereferenced in the
            // call.
            if ((status == OrderStatus::paid || status == OrderStatus::voided) && hasTable(*order))
                freeTableUnlessInUse(s, m_db, *order->tableId(), orderId);

            // Carries the status word and the reason; the time stamp stays in the local row.
            SyncJson payload;
            payload.text(QStringLiteral("status"), word);
            if (reason)
                payload.text(QStringLiteral("voidReason"), *reason);
            m_sync.enqueueIn(s, statusClientId(*order), SyncEntity::orderStatus,
                             SyncOperation::update, payload);
        });
    } catch (const std::exception &error) {
        // An OrderMissing thrown above ends here too, so callers see a failed Result and not an
        // exception.
        qCWarning(lcOrders) << "status of order" << orderId << "not changed to" << word << ":"
                            << error.what();
        co_return orderFailureOf(error);
    }
    // Skipped when a closed order was left alone, as no entry was queued then.
    if (changed)
        co_await m_sync.entriesQueued();
    co_return Result<>{};
}

// The log line comes before the attempt, so it also appears for an order that then turns out not
// to be stored.
QCoro::Task<Result<>> OrderStatusChanges::voidOrder(QString actor, QString orderId, QString reason)
{
    qCInfo(lcOrders) << "order" << orderId << "voided by" << actor;
    co_return co_await updateStatus(orderId, OrderStatus::voided, reason);
}

QCoro::Task<Result<>> OrderStatusChanges::updateOrderType(QString orderId, OrderType type)
{
    const QString word = orderTypeWord(type);
    try {
        const bool changed = co_await m_db.transaction([&, this](Session &s) {
            const std::optional<OrderEntity> order = orderById(s, m_db, orderId);
            if (!order)
                return false;
            // Setting a field to std::nullopt writes a null to its column, which is how the
            // channel is cleared; a field that is not named, such as the table id, keeps its
            // stored value.
            OrdersCompanion change{.orderType = word,
                                   .salesChannelId = std::nullopt,
                                   .salesChannelName = std::nullopt};
            // Only a dine-in order holds a table.
            if (type != OrderType::dineIn && hasTable(*order)) {
                // The order's row still names the table at this point; its id is passed along so
                // that the order itself does not count as a reason to keep the table occupied.
                freeTableUnlessInUse(s, m_db, *order->tableId(), orderId);
                change.tableId = std::nullopt;
            }
            m_db.orders().update(s, change, orderIdIs(m_db, orderId));
            // The channel is sent as an explicit null. For a takeaway order the payload is
            // orderType "TAKEAWAY" and salesChannelId null.
            m_sync.enqueueIn(s, orderId, SyncEntity::order, SyncOperation::update,
                             SyncJson()
                                     .text(QStringLiteral("orderType"), word)
                                     .null(QStringLiteral("salesChannelId")));
            return true;
        });
        if (!changed) {
            qCInfo(lcOrders) << "type of order" << orderId
                             << "not changed: the order is not stored";
            co_return Result<>{};
        }
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "type of order" << orderId << "not changed:" << error.what();
        co_return orderFailureOf(error);
    }
    co_await m_sync.entriesQueued();
    co_return Result<>{};
}

QCoro::Task<Result<OrderEntity>> OrderStatusChanges::transferOrderToTable(QString orderId,
                                                                          QString tableId)
{
    try {
        const bool moved = co_await m_db.transaction([&, this](Session &s) {
            const std::optional<OrderEntity> order = orderById(s, m_db, orderId);
            if (!order)
                throw OrderMissing();
            // Needed for more than saving work: further down, the same table would be marked
            // occupied and then handed to freeTableUnlessInUse as the old one. An order without a
            // table never equals tableId and goes on.
            if (order->tableId() == tableId)
                return false;
            m_db.restaurantTables().update(
                    s, RestaurantTablesCompanion{.status = tableStatusWord(TableStatus::occupied)},
                    m_db.restaurantTables().col(QStringLiteral("id")).eq(tableId));
            m_db.orders().update(s,
                                 OrdersCompanion{.orderType = orderTypeWord(OrderType::dineIn),
                                                 .tableId = tableId},
                                 orderIdIs(m_db, orderId));
            // The order was read before the update, so it still holds the old table id.
            if (hasTable(*order))
                freeTableUnlessInUse(s, m_db, *order->tableId(), orderId);
            m_sync.enqueueIn(s, orderId, SyncEntity::order, SyncOperation::update,
                             SyncJson().text(QStringLiteral("tableId"), tableId));
            return true;
        });
        if (moved)
            co_await m_sync.entriesQueued();
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "order" << orderId << "not moved to table" << tableId << ":"
                            << error.what();
        co_return orderFailureOf(error);
    }
    // Also reached when nothing moved, so the caller gets the stored order either way.
    co_return co_await readBackOrder(m_db, orderId);
}

QCoro::Task<Result<OrderEntity>> OrderStatusChanges::changeToDineInAtTable(QString orderId,
                                                                           QString tableId)
{
    const QString dineIn = orderTypeWord(OrderType::dineIn);
    try {
        co_await m_db.transaction([&, this](Session &s) {
            const std::optional<OrderEntity> order = orderById(s, m_db, orderId);
            if (!order)
                throw OrderMissing();
            m_db.restaurantTables().update(
                    s, RestaurantTablesCompanion{.status = tableStatusWord(TableStatus::occupied)},
                    m_db.restaurantTables().col(QStringLiteral("id")).eq(tableId));
            // Written even when the order already is at this table, since its type and sales
            // channel may still have to change.
            m_db.orders().update(s,
                                 OrdersCompanion{.orderType = dineIn,
                                                 .salesChannelId = std::nullopt,
                                                 .salesChannelName = std::nullopt,
                                                 .tableId = tableId},
                                 orderIdIs(m_db, orderId));
            // There is no early return for the same table here, so this comparison keeps the table
            // that was just marked occupied from being freed.
            if (hasTable(*order) && *order->tableId() != tableId)
                freeTableUnlessInUse(s, m_db, *order->tableId(), orderId);
            m_sync.enqueueIn(s, orderId, SyncEntity::order, SyncOperation::update,
                             SyncJson()
                                     .text(QStringLiteral("orderType"), dineIn)
                                     .null(QStringLiteral("salesChannelId")));
            m_sync.enqueueIn(s, orderId, SyncEntity::order, SyncOperation::update,
                             SyncJson().text(QStringLiteral("tableId"), tableId));
        });
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "order" << orderId << "not made dine-in at table" << tableId << ":"
                            << error.what();
        co_return orderFailureOf(error);
    }
    co_await m_sync.entriesQueued();
    co_return co_await readBackOrder(m_db, orderId);
}

// Blank text returns success before a transaction is opened. The trimmed copy is what gets stored,
// so spaces and line breaks around the text do not reach the note.
QCoro::Task<Result<>> OrderStatusChanges::appendOrderNote(QString orderId, QString text)
{
    const QString added = text.trimmed();
    if (added.isEmpty())
        co_return Result<>{};
    try {
        const bool changed = co_await m_db.transaction([&, this](Session &s) {
            return appendOrderNoteIn(s, m_db, m_sync, orderId, added);
        });
        // False means that the order was not found; no entry was queued, so entriesQueued is not
        // called.
        if (!changed) {
            qCInfo(lcOrders) << "note of order" << orderId
                             << "not changed: the order is not stored";
            co_return Result<>{};
        }
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "note of order" << orderId << "not changed:" << error.what();
        co_return orderFailureOf(error);
    }
    co_await m_sync.entriesQueued();
    co_return Result<>{};
}

} // namespace velmora::pos
