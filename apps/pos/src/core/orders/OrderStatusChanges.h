#pragma once

#include "core/database/tables/OrderItems.h"
#include "core/database/tables/Orders.h"
#include "orders/OrderVocabulary.h"
#include "platform/result/Result.h"

#include <QCoroTask>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::pos {

class AppDatabase;
class SyncService;

// The course of a stored order after it was taken: its status, type, table
// and note, and its lines marked sent to the kitchen. Each change writes the
// order, the tables it frees or takes and its sync entry in one transaction.
// A table is freed only when no other open order remains at it.
class OrderStatusChanges
{
public:
    OrderStatusChanges(AppDatabase &db, SyncService &sync);

    // Sets the status of the order `orderId` (its local id), whatever it was,
    // with the time stamp of the new status ("PREPARING": preparedAt,
    // "SERVED": servedAt, "PAID": paidAt, "VOID": voidedAt) and the void
    // reason when one is given. "PAID" and "VOID" free the order's table. The
    // "order_status" "update" entry is keyed by the server id once the order
    // has one. Refused when the order is not stored.
    QCoro::Task<velmora::platform::Result<>> updateStatus(QString orderId,
                                                          velmora::orders::OrderStatus status,
                                                          std::optional<QString> reason);
    // "VOID" with the reason; `actor` (who voided it) only goes to the log.
    QCoro::Task<velmora::platform::Result<>> voidOrder(QString actor, QString orderId,
                                                       QString reason);
    // Sets the order type and clears the sales channel; a type other than
    // dine-in also takes the order off its table. An order that is not stored
    // is left alone (success).
    QCoro::Task<velmora::platform::Result<>> updateOrderType(QString orderId,
                                                             velmora::orders::OrderType type);
    // Moves the order to the table (now "OCCUPIED") as a dine-in order; the
    // old table is freed. Moving it to the table it has changes and queues
    // nothing. Gives the order as stored afterwards; refused when it is not stored.
    QCoro::Task<velmora::platform::Result<OrderEntity>> transferOrderToTable(QString orderId,
                                                                             QString tableId);
    // Makes the order a dine-in order at the table in one transaction with
    // both entries (the type, then the table), so a crash never leaves a
    // dine-in order without a table. Refused when the order is not stored.
    QCoro::Task<velmora::platform::Result<OrderEntity>> changeToDineInAtTable(QString orderId,
                                                                              QString tableId);
    // Adds the trimmed text as a new line of the order's note (the whole note
    // goes to the server). A blank text or an order that is not stored changes nothing.
    QCoro::Task<velmora::platform::Result<>> appendOrderNote(QString orderId, QString text);
    // Marks "SENT", in one transaction, the lines of the stored order whose
    // local id, else server id, is `orderId` and whose client item id or id is
    // one of `keys` (lines printed for an order that came from the server); a
    // line keeps the time of its first send. An order that is not stored
    // changes nothing. Failures reach the caller.
    QCoro::Task<> markLinesSentByKey(QString orderId, QStringList keys);

    // The kitchen send's status step: "PREPARING" as updateStatus sets it,
    // unless the order was closed (paid, voided, cancelled) meanwhile. A send
    // made just before the payment can get its turn after it, and must not
    // take a paid order back to the kitchen's status (on the server too).
    QCoro::Task<velmora::platform::Result<>> markPreparing(QString orderId);
    // Marks the stored lines "SENT" in one transaction; a line keeps the time
    // of its first send. Each line is found by its id and, within its order,
    // by its client item id: an open-orders pull that landed while the ticket
    // printed has put the server's copy of the line (the server's id, the
    // same client item id) in place of the one that was printed, and that
    // copy is the line to mark. A combo line's copies are its parts, under the
    // ids they went to the server with. Failures reach the caller.
    QCoro::Task<> markItemsSent(QList<OrderItemEntity> lines);

private:
    QCoro::Task<velmora::platform::Result<>> changeStatus(QString orderId,
                                                          velmora::orders::OrderStatus status,
                                                          std::optional<QString> reason,
                                                          bool onlyWhileOpen);

    AppDatabase &m_db;
    SyncService &m_sync;
};

} // namespace velmora::pos
