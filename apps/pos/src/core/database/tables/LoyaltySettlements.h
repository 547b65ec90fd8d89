#pragma once

#include "core/database/RecordSupport.h"

// loyalty_settlements: the loyalty calls a paid cart owes the server, one row
// per call ("redeem" or "award") and order, written in the transaction that
// records the payment, so a terminal that stops at any moment afterwards
// still sends them. id: the kind, ":" and the order's local id. The
// idempotency key is made once with the row and sent with every attempt.
// status: "pending" until the server took the call ("sent") or refused it
// ("refused"); rows stay, so a settlement is never written twice.
#define VELMORA_LOYALTY_SETTLEMENTS_COLUMNS(C) \
    C(id, "id", QString, NotNull, Required, noDefault()) \
    C(kind, "kind", QString, NotNull, Required, noDefault()) \
    C(orderId, "order_id", QString, NotNull, Required, noDefault()) \
    C(customerId, "customer_id", QString, NotNull, Required, noDefault()) \
    C(points, "points", double, NotNull, Optional, sqlDefault("0.0")) \
    C(idempotencyKey, "idempotency_key", QString, NotNull, Required, noDefault()) \
    C(status, "status", QString, NotNull, Optional, textDefault("pending")) \
    C(createdAt, "created_at", QDateTime, NotNull, Optional, nowDefault())

namespace velmora::pos {

VELMORA_ROW_RECORD(LoyaltySettlementRow, LoyaltySettlementsCompanion, "loyalty_settlements", false,
                   VELMORA_LOYALTY_SETTLEMENTS_COLUMNS)
VELMORA_COMPANION(LoyaltySettlementsCompanion, LoyaltySettlementRow,
                  VELMORA_LOYALTY_SETTLEMENTS_COLUMNS, VELMORA_ROWID)

} // namespace velmora::pos
