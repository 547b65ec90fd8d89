#pragma once

#include "core/database/tables/OrderItemDeletions.h"
#include "core/database/tables/OrderItems.h"
#include "core/database/tables/Orders.h"
#include "core/database/tables/Payments.h"
#include "platform/result/Result.h"

#include <QCoroTask>

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

class AppDatabase;
class SyncService;

// The work of the open-tables board, its table sheet and the order detail
// beyond the order service: reading one order whole, asking the server for its
// copy, and freeing a table on the server. Free coroutines over long-lived
// services, so a screen that closes meanwhile leaves them to finish.

// One stored order as the detail shows it: its lines (oldest first), payments
// and the lines deleted from it here.
struct OrderSnapshot
{
    OrderEntity order;
    QList<OrderItemEntity> lines;
    QList<PaymentEntity> payments;
    QList<OrderItemDeletion> deletions;
};
// None when no order has this local id; a failed read is the failure.
QCoro::Task<velmora::platform::Result<std::optional<OrderSnapshot>>>
readOrderSnapshot(AppDatabase &db, QString orderId);

// The id the server knows the order by: its server id, else its local id.
QString serverIdOf(const OrderEntity &order);

// The order object of GET /orders/{id} ("data" taken when present); none when
// the id cannot be one path segment, on any failure, or for an answer of
// another shape. `timeoutMs` bounds the wait for the answer.
QCoro::Task<std::optional<QJsonObject>> fetchServerOrder(velmora::platform::ApiClient &api,
                                                         QString serverId,
                                                         std::optional<int> timeoutMs = {});

// How freeing a table went, order by order.
struct FreeTableOutcome
{
    int freed = 0;
    int failed = 0;
};
// Closes each order's bill on the server as cash in the signed-in member's
// name (POST /orders/{id}/free-table), one after another. The queue is pushed
// first, and an order with an entry still unsent is not freed: the server
// would close a bill without its latest lines or payments. Writes nothing
// locally; the open orders are pulled afterwards and bring the result.
QCoro::Task<FreeTableOutcome> freeTableOrders(AppDatabase &db, velmora::platform::ApiClient &api,
                                              SyncService &sync, QList<QString> orderIds);

// The open orders pulled, then the order read again (the server had more paid
// or closed it); none when the order is gone or cannot be read.
QCoro::Task<std::optional<OrderSnapshot>> pullThenReadOrder(
        std::function<QCoro::Task<>()> pull,
        std::function<QCoro::Task<velmora::platform::Result<std::optional<OrderSnapshot>>>(QString)>
                read,
        QString orderId);

// Moves the orders to the table one after another; the first failure stops
// the run and is the result.
QCoro::Task<velmora::platform::Result<>>
transferOrders(std::function<QCoro::Task<velmora::platform::Result<OrderEntity>>(QString, QString)>
                       transfer,
               QList<QString> orderIds, QString tableId);

} // namespace velmora::pos
