/*
 * Declares a payment row as a record and a companion from one column list, tied to its order by
 * order_id.
 */
#pragma once

#include "core/database/RecordSupport.h"

// A payment inserted without a currency is stored as "AZN", so one made in other money must name
// it.
#define VELMORA_PAYMENTS_COLUMNS(C) \
    C(id, "id", QString, NotNull, Required, noDefault()) \
    C(clientPaymentId, "client_payment_id", QString, Nullable, Optional, noDefault()) \
    C(orderId, "order_id", QString, NotNull, Required, noDefault()) \
    C(method, "method", QString, NotNull, Required, noDefault()) \
    C(amount, "amount", double, NotNull, Required, noDefault()) \
    C(currency, "currency", QString, NotNull, Optional, textDefault("AZN")) \
    C(reference, "reference", QString, Nullable, Optional, noDefault()) \
    C(notes, "notes", QString, Nullable, Optional, noDefault()) \
    C(paidByName, "paid_by_name", QString, Nullable, Optional, noDefault()) \
    C(createdAt, "created_at", QDateTime, NotNull, Optional, nowDefault()) \
    C(isSynced, "is_synced", bool, NotNull, Optional, sqlDefault("0"))

namespace velmora::pos {

// client_payment_id may be NULL, and NULL does not equal NULL in SQL, so an equality lookup by it
// cannot find rows that lack one.
VELMORA_ROW_RECORD(PaymentEntity, PaymentsCompanion, "payments", false, VELMORA_PAYMENTS_COLUMNS)
VELMORA_COMPANION(PaymentsCompanion, PaymentEntity, VELMORA_PAYMENTS_COLUMNS, VELMORA_ROWID)

} // namespace velmora::pos
