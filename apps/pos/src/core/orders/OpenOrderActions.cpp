/*
 * Reads single orders, locally or from the server, and runs the batch actions of the open-tables
 * screens. Reads turn exceptions into a failure or an empty answer, so their callers test a result
 * instead of catching. Freeing a table depends on order: push the queue, check per order that
 * nothing is left unsent, post, then pull the open orders. Freeing carries on past an order that
 * fails, while transferring stops at the first failure.
 */
#include "core/orders/OpenOrderActions.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/FriendlyErrors.h"
#include "core/database/AppDatabase.h"
#include "core/orders/OrderService.h"
#include "core/orders/OrderServiceSupport.h"
#include "core/sync/SyncService.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QLoggingCategory>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

// Whether an entry not yet accepted by the server is about this order: the
// order's own entries carry its id (local, or the server's once known) as the
// client id, its lines, payments and tips name it as "orderId".
bool entryConcerns(const SyncQueueEntity &entry, const QStringList &ids)
{
    if (ids.contains(entry.clientId()))
        return true;
    // A payload that is not a JSON object parses to an empty one, so its "orderId" reads as empty
    // text instead of raising an error.
    const QJsonObject payload = QJsonDocument::fromJson(entry.payload().toUtf8()).object();
    return ids.contains(payload.value(QStringLiteral("orderId")).toString());
}

} // namespace

// The id is taken by value because the coroutine may resume after the caller's string is gone; the
// database is held by reference and must outlive the read.
QCoro::Task<Result<std::optional<OrderSnapshot>>> readOrderSnapshot(AppDatabase &db,
                                                                    QString orderId)
{
    try {
        std::optional<OrderEntity> order = co_await db.orders().getSingleOrNull(
                db.orders().col(QStringLiteral("id")).eq(orderId));
        // A missing order is a success holding none, which callers can tell apart from a failed
        // read.
        if (!order)
            co_return std::optional<OrderSnapshot>();
        OrderSnapshot snapshot{*order, {}, {}, {}};
        snapshot.lines = co_await db.getOrderItems(orderId);
        snapshot.payments = co_await db.payments().select(
                Query{.where = db.payments().col(QStringLiteral("order_id")).eq(orderId)});
        snapshot.deletions = co_await db.orderItemDeletions().select(Query{
                .where = db.orderItemDeletions().col(QStringLiteral("order_id")).eq(orderId)});
        co_return std::optional<OrderSnapshot>(std::move(snapshot));
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "order" << orderId << "not read:" << error.what();
        co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
    }
}

QString serverIdOf(const OrderEntity &order)
{
    // An empty server id counts as missing, otherwise the request path would end without an id.
    const std::optional<QString> &serverId = order.serverId();
    return serverId && !serverId->isEmpty() ? *serverId : order.id();
}

QCoro::Task<std::optional<QJsonObject>> fetchServerOrder(ApiClient &api, QString serverId,
                                                         std::optional<int> timeoutMs)
{
    const std::optional<QString> segment = apiPathSegment(serverId);
    if (!segment) {
        qCWarning(lcOrders) << "server copy of an order not asked for: its id names no path";
        co_return std::nullopt;
    }
    try {
        const QJsonValue body =
                co_await api.get(QStringLiteral("/orders/") + *segment, {},
                                 ApiRequestOptions{.silent = true, .receiveTimeoutMs = timeoutMs});
        if (!body.isObject())
            co_return std::nullopt;
        const QJsonObject object = body.toObject();
        const QJsonValue data = object.value(QStringLiteral("data"));
        // Only an absent "data" key makes the body itself the order. An answer such as {"data":
        // null} has the key but no object, so it gives none.
        if (data.isUndefined())
            co_return object;
        if (!data.isObject())
            co_return std::nullopt;
        co_return data.toObject();
    } catch (const std::exception &error) {
        qCInfo(lcOrders) << "server copy of order" << serverId << "not read:" << error.what();
        co_return std::nullopt;
    }
}

QCoro::Task<FreeTableOutcome> freeTableOrders(AppDatabase &db, ApiClient &api, SyncService &sync,
                                              QList<QString> orderIds)
{
    FreeTableOutcome outcome;
    try {
        co_await sync.pushPending();
    } catch (const std::exception &error) {
        // A failed push does not end the run: the queue check below decides for each order whether
        // something is still waiting.
        qCWarning(lcOrders) << "queue not pushed before freeing a table:" << error.what();
    }
    for (const QString &orderId : orderIds) {
        try {
            const std::optional<OrderEntity> order = co_await db.orders().getSingleOrNull(
                    db.orders().col(QStringLiteral("id")).eq(orderId));
            // Queue entries may name the order by either id, so both are looked for.
            QStringList ids{orderId};
            if (order && order->serverId() && !order->serverId()->isEmpty())
                ids << *order->serverId();
            // Read afresh for each order, since the queue can change while earlier orders are
            // being awaited. Whatever is not "processed" counts as unsent, entries that failed
            // included.
            const QList<SyncQueueEntity> waiting = co_await db.syncQueue().select(
                    Query{.where = db.syncQueue()
                                           .col(QStringLiteral("status"))
                                           .ne(QStringLiteral("processed"))});
            bool unsent = false;
            for (const SyncQueueEntity &entry : waiting)
                unsent = unsent || entryConcerns(entry, ids);
            if (unsent) {
                qCInfo(lcOrders) << "order" << orderId
                                 << "not freed: the server has not received all of it";
                ++outcome.failed;
                continue;
            }
            // An order that is not stored here is still tried, with the id the caller gave.
            const std::optional<QString> segment =
                    apiPathSegment(order ? serverIdOf(*order) : orderId);
            if (!segment) {
                qCWarning(lcOrders) << "order not freed: its id names no path";
                ++outcome.failed;
                continue;
            }
            co_await api.post(QStringLiteral("/orders/") + *segment + QStringLiteral("/free-table"),
                              {}, {.idempotent = true});
            // Reached only when the post did not throw, so each order adds to exactly one of the
            // two counters.
            ++outcome.freed;
        } catch (const std::exception &error) {
            // Caught inside the loop so that one refusal does not hold up the rest: of three
            // orders with the second refused, the outcome is freed 2, failed 1.
            qCWarning(lcOrders) << "order" << orderId << "not freed:" << error.what();
            ++outcome.failed;
        }
    }
    // Pulled whatever the counts are, because the loop changed no local order and the screens
    // would otherwise keep showing the old state.
    co_await sync.pullOpenOrders();
    co_return outcome;
}

QCoro::Task<std::optional<OrderSnapshot>>
pullThenReadOrder(std::function<QCoro::Task<>()> pull,
                  std::function<QCoro::Task<Result<std::optional<OrderSnapshot>>>(QString)> read,
                  QString orderId)
{
    // An empty pull function is allowed and skips straight to the read; the read function must be
    // callable.
    if (pull)
        co_await pull();
    const Result<std::optional<OrderSnapshot>> snapshot = co_await read(orderId);
    // The reason of a failed read is dropped here, so the caller cannot tell it from an order that
    // is gone.
    if (!snapshot)
        co_return std::nullopt;
    co_return snapshot.value();
}

QCoro::Task<Result<>>
transferOrders(std::function<QCoro::Task<Result<OrderEntity>>(QString, QString)> transfer,
               QList<QString> orderIds, QString tableId)
{
    for (const QString &orderId : orderIds) {
        const Result<OrderEntity> moved = co_await transfer(orderId, tableId);
        // Orders moved before the failure stay at the new table: if the second of three fails, the
        // first has moved and the third is not tried.
        if (!moved)
            co_return moved.failure();
    }
    co_return Result<>{};
}

} // namespace velmora::pos
