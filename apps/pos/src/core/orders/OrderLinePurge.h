#pragma once

#include "core/database/tables/OrderItems.h"
#include "core/database/tables/Orders.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora::pos {

class AppDatabase;
class Session;
class SyncService;

// How a deleted line leaves what the sync queue still holds for its order.

// Takes the deleted line `line` out of what is queued for its order, inside
// the transaction that deleted it (`remaining`: the order's lines after it).
// From an "order" "create" or "order_items" "add" entry not sent yet (pending,
// and not in the push under way) its items are removed, and a create's
// amounts are computed again for the lines it still names. Where the server
// has the line or will get it (its entry was sent, is being sent or was
// refused and goes again; or it is in no entry: a line from the server), an
// "order_items" "delete" entry asks the server to drop it. An entry that
// cannot be read is left as it is.
void withdrawLineIn(Session &s, const AppDatabase &db, const SyncService &sync,
                    const OrderItemEntity &line, const std::optional<OrderEntity> &order,
                    const QString &orderId, const QList<OrderItemEntity> &remaining);

// The id a plain line's payload item carries, and the one the server knows a
// line from it by: its client item id, else its own id.
QString lineKeyOf(const OrderItemEntity &line);

} // namespace velmora::pos
