/*
 * Declares the order line as a record for reading and a companion for writing, both from one
 * column list. A line keeps its product_name and vat_rate beside the product_id, so showing it
 * needs no join to products. A new line starts with status "NEW" and no sent_at unless the insert
 * sets them.
 */
#pragma once

#include "core/database/RecordSupport.h"

// order_items: the lines of the orders.
#define VELMORA_ORDER_ITEMS_COLUMNS(C) \
    C(id, "id", QString, NotNull, Required, noDefault()) \
    C(clientItemId, "client_item_id", QString, Nullable, Optional, noDefault()) \
    C(orderId, "order_id", QString, NotNull, Required, noDefault()) \
    C(productId, "product_id", QString, NotNull, Required, noDefault()) \
    C(productName, "product_name", QString, NotNull, Required, noDefault()) \
    C(categoryName, "category_name", QString, Nullable, Optional, noDefault()) \
    C(quantity, "quantity", double, NotNull, Required, noDefault()) \
    C(unitPrice, "unit_price", double, NotNull, Required, noDefault()) \
    C(discountPercent, "discount_percent", double, NotNull, Optional, sqlDefault("0.0")) \
    C(discountAmount, "discount_amount", double, NotNull, Optional, sqlDefault("0.0")) \
    C(vatRate, "vat_rate", double, NotNull, Optional, sqlDefault("0.0")) \
    C(totalAmount, "total_amount", double, NotNull, Required, noDefault()) \
    C(modifiersJson, "modifiers_json", QString, Nullable, Optional, noDefault()) \
    C(notes, "notes", QString, Nullable, Optional, noDefault()) \
    C(status, "status", QString, NotNull, Optional, textDefault("NEW")) \
    C(kitchenId, "kitchen_id", QString, Nullable, Optional, noDefault()) \
    C(createdAt, "created_at", QDateTime, NotNull, Optional, nowDefault()) \
    C(sentAt, "sent_at", QDateTime, Nullable, Optional, noDefault())

namespace velmora::pos {

// total_amount has no default, and nothing here ties it to quantity, unit_price or the discounts,
// so an update of quantity alone leaves the old total: 2 at 5.00 changed to 3 still reads 10.00.
VELMORA_ROW_RECORD(OrderItemEntity, OrderItemsCompanion, "order_items", false,
                   VELMORA_ORDER_ITEMS_COLUMNS)
VELMORA_COMPANION(OrderItemsCompanion, OrderItemEntity, VELMORA_ORDER_ITEMS_COLUMNS, VELMORA_ROWID)

} // namespace velmora::pos
