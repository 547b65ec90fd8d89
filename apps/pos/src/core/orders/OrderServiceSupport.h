#pragma once

#include "core/database/Expr.h"
#include "core/database/tables/OrderItems.h"
#include "core/database/tables/Orders.h"
#include "platform/result/Result.h"

#include <QCoroTask>

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace velmora::pos {

class AppDatabase;
class Session;
class SyncService;

// What the files of the order service share; not for use outside it.

Q_DECLARE_LOGGING_CATEGORY(lcOrders)

// The condition that picks the order with this local id.
Expr orderIdIs(const AppDatabase &db, const QString &orderId);

// The text, unless it is missing or empty.
inline std::optional<QString> filled(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

// A combo line that would reach the server as a price without its items.
class ComboWithoutItems : public std::runtime_error
{
public:
    explicit ComboWithoutItems(QString name)
        : std::runtime_error("combo without payload items: " + name.toStdString())
        , comboName(std::move(name))
    {
    }
    QString comboName;
};

// The order a change names is not stored.
class OrderMissing : public std::runtime_error
{
public:
    OrderMissing()
        : std::runtime_error("the order is not stored")
    {
    }
};

// The failure a caller of the service sees for an exception inside it.
velmora::platform::Failure orderFailureOf(const std::exception &error);

// The order with this local id, read inside a transaction.
std::optional<OrderEntity> orderById(Session &s, const AppDatabase &db, const QString &id);
// The order with this local id (a server id does not match), or none; a
// failed read is the failure.
QCoro::Task<velmora::platform::Result<std::optional<OrderEntity>>> findOrder(AppDatabase &db,
                                                                             QString orderId);
// The order with this local id as stored; refused when it is not.
QCoro::Task<velmora::platform::Result<OrderEntity>> readBackOrder(AppDatabase &db, QString orderId);

bool hasTable(const OrderEntity &order);
// The id the server knows the order by (the "order_status" entries' client
// id): its own once it answered, else ours.
QString statusClientId(const OrderEntity &order);
// Sets the table "FREE" unless an open order other than `orderId` is still at
// it, inside a transaction.
void freeTableUnlessInUse(Session &s, const AppDatabase &db, const QString &tableId,
                          const QString &orderId);
// Adds `added` (trimmed, not blank) as a new line of the order's note and
// queues the whole note as an "order" "update", inside a transaction. False
// when the order is not stored.
bool appendOrderNoteIn(Session &s, const AppDatabase &db, const SyncService &sync,
                       const QString &orderId, const QString &added);

// Marks the lines `lineIds` "SENT", inside a transaction: first those never
// sent, with `now` as their sentAt, then those that already carry one (a line
// pulled from the server can), which keep it. The server is told of the lines
// that were not "SENT" before in the same transaction: one "order_items"
// "update" entry per order, {"orderId", "itemIds", "status": "SENT",
// "sentAt"}, naming each line as the server knows it (a combo line as its
// parts), so a terminal that pulls the order knows what the kitchen has.
void markLinesSentIn(Session &s, const AppDatabase &db, const SyncService &sync,
                     const QStringList &lineIds, const QDateTime &now);

} // namespace velmora::pos
