#include "core/catalog/ComboItem.h"
#include "core/database/AppDatabase.h"
#include "core/sync/OrderPayloads.h"
#include "core/orders/OrderService.h"
#include "core/orders/OrderServiceSupport.h"
#include "core/orders/OrderLinePurge.h"
#include "core/orders/OrderVocabulary.h"
#include "core/sync/SyncService.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QUuid>

#include <algorithm>

Expr orderIdIs(const AppDatabase &db, const QString &orderId)
{
    return db.orders().col(QStringLiteral("id")).eq(orderId);
}

namespace {

// The ids the server knows a line by. A combo line went to the server as its
// parts, under ids made from the line's id and each part's place: as many as
// the combo has components (the order's line count when the combo is no
// longer stored); a place the server has no part for names nothing there.
QStringList serverItemIdsOf(Session &s, const AppDatabase &db, const OrderItemEntity &line,
                            qsizetype orderLines)
{
    if (!OrderPayloads::isComboProductId(line.productId()))
        return {lineKeyOf(line)};
    qsizetype places = orderLines;
    const std::optional<ComboEntity> combo = db.combos().getSingleOrNull(
            s,
            db.combos().col(QStringLiteral("id")).eq(OrderPayloads::comboIdOf(line.productId())));
    if (combo)
        places = std::max(places, parseComboItems(combo->itemsJson()).size());
    return OrderPayloads::comboComponentItemIds(line.id(), places);
}

void queueLinesSentIn(Session &s, const AppDatabase &db, const SyncService &sync,
                      const QList<OrderItemEntity> &lines, const QDateTime &now)
{
    QMap<QString, QList<OrderItemEntity>> byOrder;
    for (const OrderItemEntity &line : lines)
        byOrder[line.orderId()] << line;
    const OrderItemsTable &items = db.orderItems();
    for (auto each = byOrder.cbegin(); each != byOrder.cend(); ++each) {
        const std::optional<OrderEntity> order = orderById(s, db, each.key());
        if (!order)
            continue;
        const int orderLines = items.count(s, items.col(QStringLiteral("order_id")).eq(each.key()));
        QStringList ids;
        for (const OrderItemEntity &line : each.value())
            for (const QString &id : serverItemIdsOf(s, db, line, orderLines))
                if (!ids.contains(id))
                    ids << id;
        sync.enqueueIn(
                s, QUuid::createUuid().toString(QUuid::WithoutBraces), SyncEntity::orderItems,
                SyncOperation::update,
                SyncJson()
                        .text(QStringLiteral("orderId"), statusClientId(*order))
                        .texts(QStringLiteral("itemIds"), ids)
                        .text(QStringLiteral("status"), orderLineStatusWord(OrderLineStatus::sent))
                        .text(QStringLiteral("sentAt"), now.toUTC().toString(Qt::ISODate)));
    }
}

} // namespace

bool hasTable(const OrderEntity &order)
{
    return order.tableId() && !order.tableId()->isEmpty();
}

QString statusClientId(const OrderEntity &order)
{
    return order.serverId() && !order.serverId()->isEmpty() ? *order.serverId() : order.id();
}

void freeTableUnlessInUse(Session &s, const AppDatabase &db, const QString &tableId,
                          const QString &orderId)
{
    const OrdersTable &orders = db.orders();
    const int others =
            orders.count(s,
                         orders.col(QStringLiteral("table_id")).eq(tableId)
                                 && orders.col(QStringLiteral("id")).ne(orderId)
                                 && orders.col(QStringLiteral("status")).isIn(openStatusWords()));
    if (others > 0)
        return;
    db.restaurantTables().update(
            s, RestaurantTablesCompanion{.status = tableStatusWord(TableStatus::free)},
            db.restaurantTables().col(QStringLiteral("id")).eq(tableId));
}

bool appendOrderNoteIn(Session &s, const AppDatabase &db, const SyncService &sync,
                       const QString &orderId, const QString &added)
{
    const std::optional<OrderEntity> order = orderById(s, db, orderId);
    if (!order)
        return false;
    const QString before = order->notes().value_or(QString()).trimmed();
    const QString note = before.isEmpty() ? added : before + QLatin1Char('\n') + added;
    db.orders().update(s, OrdersCompanion{.notes = note}, orderIdIs(db, orderId));
    sync.enqueueIn(s, orderId, SyncEntity::order, SyncOperation::update,
                   SyncJson().text(QStringLiteral("notes"), note));
    return true;
}

void markLinesSentIn(Session &s, const AppDatabase &db, const SyncService &sync,
                     const QStringList &lineIds, const QDateTime &now)
{
    if (lineIds.isEmpty())
        return;
    const OrderItemsTable &items = db.orderItems();
    QVariantList ids;
    for (const QString &id : lineIds)
        ids << id;
    const Expr chosen = items.col(QStringLiteral("id")).isIn(ids);
    const QString sent = orderLineStatusWord(OrderLineStatus::sent);
    const QList<OrderItemEntity> newlySent =
            items.select(s,
                         Query{chosen && items.col(QStringLiteral("status")).ne(sent),
                               {items.col(QStringLiteral("id")).asc()}});
    items.update(s, OrderItemsCompanion{.status = sent, .sentAt = now},
                 chosen && items.col(QStringLiteral("sent_at")).isNull());
    items.update(s, OrderItemsCompanion{.status = sent},
                 chosen && items.col(QStringLiteral("sent_at")).isNotNull());
    queueLinesSentIn(s, db, sync, newlySent, now);
}

// Each line by its id and, within its order, by its client item id: an
// open-orders pull that landed while the ticket printed has put the server's
// copy of the line (the server's id, the same client item id) in place of the
// one that was printed, and that copy is the line to mark. A combo line's
// copies are its parts, under the ids they went to the server with.
QCoro::Task<> OrderService::markItemsSent(QList<OrderItemEntity> lines)
{
    if (lines.isEmpty())
        co_return;
    QStringList ids;
    QHash<QString, QList<OrderItemEntity>> linesByOrder;
    for (const OrderItemEntity &line : lines) {
        ids << line.id();
        linesByOrder[line.orderId()] << line;
    }
    const QDateTime now = QDateTime::currentDateTime();
    co_await m_db.transaction([&, this](Session &s) {
        const OrderItemsTable &items = m_db.orderItems();
        QStringList lineIds = ids;
        for (auto order = linesByOrder.cbegin(); order != linesByOrder.cend(); ++order) {
            const QList<OrderItemEntity> stored =
                    items.select(s, Query{items.col(QStringLiteral("order_id")).eq(order.key())});
            QSet<QString> copyKeys;
            for (const OrderItemEntity &line : order.value()) {
                if (line.clientItemId() && !line.clientItemId()->isEmpty())
                    copyKeys << *line.clientItemId();
                if (OrderPayloads::isComboProductId(line.productId()))
                    for (const QString &part :
                         OrderPayloads::comboComponentItemIds(line.id(), stored.size()))
                        copyKeys << part;
            }
            for (const OrderItemEntity &copy : stored)
                if (copy.clientItemId() && copyKeys.contains(*copy.clientItemId())
                    && !lineIds.contains(copy.id()))
                    lineIds << copy.id();
        }
        markLinesSentIn(s, m_db, m_sync, lineIds, now);
    });
    co_await m_sync.entriesQueued();
}

QCoro::Task<> OrderService::markLinesSentByKey(QString orderId, QStringList keys)
{
    if (keys.isEmpty())
        co_return;
    QVariantList keyValues;
    for (const QString &key : keys)
        keyValues << key;
    const QDateTime now = QDateTime::currentDateTime();
    co_await m_db.transaction([&, this](Session &s) {
        const OrdersTable &orders = m_db.orders();
        std::optional<OrderEntity> order = orderById(s, m_db, orderId);
        if (!order)
            order = orders.getSingleOrNull(s, orders.col(QStringLiteral("server_id")).eq(orderId));
        if (!order)
            return;
        const OrderItemsTable &items = m_db.orderItems();
        QStringList lineIds;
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

QCoro::Task<Result<>> OrderService::updateStatus(QString orderId, OrderStatus status,
                                                 std::optional<QString> reason)
{
    co_return co_await changeStatus(std::move(orderId), status, std::move(reason), false);
}

QCoro::Task<Result<>> OrderService::markPreparing(QString orderId)
{
    co_return co_await changeStatus(std::move(orderId), OrderStatus::preparing, std::nullopt, true);
}

QCoro::Task<Result<>> OrderService::changeStatus(QString orderId, OrderStatus status,
                                                 std::optional<QString> reason, bool onlyWhileOpen)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString word = orderStatusWord(status);
    bool changed = true;
    try {
        co_await m_db.transaction([&, this](Session &s) {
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
            switch (status) {
            case OrderStatus::preparing: change.preparedAt = now; break;
            case OrderStatus::served: change.servedAt = now; break;
            case OrderStatus::paid: change.paidAt = now; break;
            case OrderStatus::voided: change.voidedAt = now; break;
            default: break;
            }
            if (reason)
                change.voidReason = *reason;
            if (m_db.orders().update(s, change, orderIdIs(m_db, orderId)) == 0)
                throw OrderMissing();
            const std::optional<OrderEntity> order = orderById(s, m_db, orderId);
            if (!order)
                throw OrderMissing();
            if ((status == OrderStatus::paid || status == OrderStatus::voided) && hasTable(*order))
                freeTableUnlessInUse(s, m_db, *order->tableId(), orderId);

            SyncJson payload;
            payload.text(QStringLiteral("status"), word);
            if (reason)
                payload.text(QStringLiteral("voidReason"), *reason);
            m_sync.enqueueIn(s, statusClientId(*order), SyncEntity::orderStatus,
                             SyncOperation::update, payload);
        });
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "status of order" << orderId << "not changed to" << word << ":"
                            << error.what();
        co_return orderFailureOf(error);
    }
    if (changed)
        co_await m_sync.entriesQueued();
    co_return Result<>{};
}

QCoro::Task<Result<>> OrderService::voidOrder(QString actor, QString orderId, QString reason)
{
    qCInfo(lcOrders) << "order" << orderId << "voided by" << actor;
    co_return co_await updateStatus(orderId, OrderStatus::voided, reason);
}

QCoro::Task<Result<>> OrderService::updateOrderType(QString orderId, OrderType type)
{
    const QString word = orderTypeWord(type);
    try {
        const bool changed = co_await m_db.transaction([&, this](Session &s) {
            const std::optional<OrderEntity> order = orderById(s, m_db, orderId);
            if (!order)
                return false;
            OrdersCompanion change{.orderType = word,
                                   .salesChannelId = std::nullopt,
                                   .salesChannelName = std::nullopt};
            // Only a dine-in order holds a table.
            if (type != OrderType::dineIn && hasTable(*order)) {
                freeTableUnlessInUse(s, m_db, *order->tableId(), orderId);
                change.tableId = std::nullopt;
            }
            m_db.orders().update(s, change, orderIdIs(m_db, orderId));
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

QCoro::Task<Result<OrderEntity>> OrderService::transferOrderToTable(QString orderId,
                                                                    QString tableId)
{
    try {
        const bool moved = co_await m_db.transaction([&, this](Session &s) {
            const std::optional<OrderEntity> order = orderById(s, m_db, orderId);
            if (!order)
                throw OrderMissing();
            if (order->tableId() == tableId)
                return false;
            m_db.restaurantTables().update(
                    s, RestaurantTablesCompanion{.status = tableStatusWord(TableStatus::occupied)},
                    m_db.restaurantTables().col(QStringLiteral("id")).eq(tableId));
            m_db.orders().update(s,
                                 OrdersCompanion{.orderType = orderTypeWord(OrderType::dineIn),
                                                 .tableId = tableId},
                                 orderIdIs(m_db, orderId));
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
    co_return co_await readBack(orderId);
}

QCoro::Task<Result<OrderEntity>> OrderService::changeToDineInAtTable(QString orderId,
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
            m_db.orders().update(s,
                                 OrdersCompanion{.orderType = dineIn,
                                                 .salesChannelId = std::nullopt,
                                                 .salesChannelName = std::nullopt,
                                                 .tableId = tableId},
                                 orderIdIs(m_db, orderId));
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
    co_return co_await readBack(orderId);
}

QCoro::Task<Result<>> OrderService::appendOrderNote(QString orderId, QString text)
{
    const QString added = text.trimmed();
    if (added.isEmpty())
        co_return Result<>{};
    try {
        const bool changed = co_await m_db.transaction([&, this](Session &s) {
            return appendOrderNoteIn(s, m_db, m_sync, orderId, added);
        });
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
