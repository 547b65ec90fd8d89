/*
 * Declares the order header: one column list, expanded into the record that rows are read into and
 * the companion that writes start from. An insert needs just id, tenantId and orderType; status
 * then falls to "OPEN", the money columns to 0.0 and opened_at to the current time. The times of
 * the later stages start as NULL. The list does not link them to status, so a writer that moves
 * the status sets the matching time itself.
 */
#pragma once

#include "core/database/RecordSupport.h"

// orders: every order the terminal knows. An order is open while its status
// is "OPEN", "PREPARING", "READY" or "SERVED".
#define VELMORA_ORDERS_COLUMNS(C) \
    C(id, "id", QString, NotNull, Required, noDefault()) \
    C(serverId, "server_id", QString, Nullable, Optional, noDefault()) \
    C(tenantId, "tenant_id", QString, NotNull, Required, noDefault()) \
    C(orderNumber, "order_number", QString, Nullable, Optional, noDefault()) \
    C(orderType, "order_type", QString, NotNull, Required, noDefault()) \
    C(salesChannelId, "sales_channel_id", QString, Nullable, Optional, noDefault()) \
    C(salesChannelName, "sales_channel_name", QString, Nullable, Optional, noDefault()) \
    C(status, "status", QString, NotNull, Optional, textDefault("OPEN")) \
    C(tableId, "table_id", QString, Nullable, Optional, noDefault()) \
    C(customerId, "customer_id", QString, Nullable, Optional, noDefault()) \
    C(guestCount, "guest_count", qint64, Nullable, Optional, noDefault()) \
    C(deliveryAddress, "delivery_address", QString, Nullable, Optional, noDefault()) \
    C(deliveryPhone, "delivery_phone", QString, Nullable, Optional, noDefault()) \
    C(waiterId, "waiter_id", QString, Nullable, Optional, noDefault()) \
    C(waiterName, "waiter_name", QString, Nullable, Optional, noDefault()) \
    C(cashierId, "cashier_id", QString, Nullable, Optional, noDefault()) \
    C(subtotal, "subtotal", double, NotNull, Optional, sqlDefault("0.0")) \
    C(discountAmount, "discount_amount", double, NotNull, Optional, sqlDefault("0.0")) \
    C(vatAmount, "vat_amount", double, NotNull, Optional, sqlDefault("0.0")) \
    C(serviceCharge, "service_charge", double, NotNull, Optional, sqlDefault("0.0")) \
    C(totalAmount, "total_amount", double, NotNull, Optional, sqlDefault("0.0")) \
    C(paidAmount, "paid_amount", double, NotNull, Optional, sqlDefault("0.0")) \
    C(tipAmount, "tip_amount", double, NotNull, Optional, sqlDefault("0.0")) \
    C(notes, "notes", QString, Nullable, Optional, noDefault()) \
    C(voidReason, "void_reason", QString, Nullable, Optional, noDefault()) \
    C(openedAt, "opened_at", QDateTime, NotNull, Optional, nowDefault()) \
    C(preparedAt, "prepared_at", QDateTime, Nullable, Optional, noDefault()) \
    C(servedAt, "served_at", QDateTime, Nullable, Optional, noDefault()) \
    C(paidAt, "paid_at", QDateTime, Nullable, Optional, noDefault()) \
    C(voidedAt, "voided_at", QDateTime, Nullable, Optional, noDefault()) \
    C(isSynced, "is_synced", bool, NotNull, Optional, sqlDefault("0")) \
    C(syncedAt, "synced_at", QDateTime, Nullable, Optional, noDefault()) \
    /* charged on top of the lines for a delivery; part of total_amount */ \
    C(deliveryFee, "delivery_fee", double, NotNull, Optional, sqlDefault("0.0"))

namespace velmora::pos {

// The note inside the column list has to stay a block comment: the backslashes join the list into
// one line before comments are removed, so a line comment there would swallow what follows it,
// here delivery_fee. That fee is already within total_amount, so adding it again would count it
// twice. paid_amount is a plain stored value that does not follow the payments table; a writer has
// to set it.
VELMORA_ROW_RECORD(OrderEntity, OrdersCompanion, "orders", false, VELMORA_ORDERS_COLUMNS)
VELMORA_COMPANION(OrdersCompanion, OrderEntity, VELMORA_ORDERS_COLUMNS, VELMORA_ROWID)

} // namespace velmora::pos
