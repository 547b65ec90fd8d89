/*
 * Declares a record of a deleted order line that carries its own copy of the product name,
 * quantity and prices, so it can be read without the line it came from.
 */
#pragma once

#include "core/database/RecordSupport.h"

// order_item_deletions: lines staff deleted from orders. The wipe keeps it.
#define VELMORA_ORDER_ITEM_DELETIONS_COLUMNS(C) \
    C(id, "id", QString, NotNull, Required, noDefault()) \
    C(orderId, "order_id", QString, NotNull, Required, noDefault()) \
    C(productName, "product_name", QString, NotNull, Required, noDefault()) \
    C(quantity, "quantity", double, NotNull, Required, noDefault()) \
    C(unitPrice, "unit_price", double, NotNull, Required, noDefault()) \
    C(totalAmount, "total_amount", double, NotNull, Required, noDefault()) \
    C(reason, "reason", QString, NotNull, Optional, textDefault("")) \
    C(actorName, "actor_name", QString, Nullable, Optional, noDefault()) \
    C(deletedAt, "deleted_at", QDateTime, NotNull, Optional, nowDefault())

namespace velmora::pos {

// total_amount is Required and stored as given, not computed from quantity and unit_price, so the
// caller must pass all three. deleted_at falls to the current time when left absent.
VELMORA_ROW_RECORD(OrderItemDeletion, OrderItemDeletionsCompanion, "order_item_deletions", false,
                   VELMORA_ORDER_ITEM_DELETIONS_COLUMNS)
VELMORA_COMPANION(OrderItemDeletionsCompanion, OrderItemDeletion,
                  VELMORA_ORDER_ITEM_DELETIONS_COLUMNS, VELMORA_ROWID)

} // namespace velmora::pos
