#pragma once

#include "core/database/RecordSupport.h"

// sync_queue: the outgoing queue of changes for the server. Its key is an
// automatic integer that never reuses a value, also after rows were deleted.
// relay_key: for an entry another terminal handed over, the key it came with,
// so it keeps that name wherever it is handed on.
#define VELMORA_SYNC_QUEUE_COLUMNS(C) \
    C(id, "id", qint64, NotNull, Auto, noDefault()) \
    C(clientId, "client_id", QString, NotNull, Required, noDefault()) \
    C(entityType, "entity_type", QString, NotNull, Required, noDefault()) \
    C(operation, "operation", QString, NotNull, Required, noDefault()) \
    C(payload, "payload", QString, NotNull, Required, noDefault()) \
    C(status, "status", QString, NotNull, Optional, textDefault("pending")) \
    C(retryCount, "retry_count", qint64, NotNull, Optional, sqlDefault("0")) \
    C(errorMessage, "error_message", QString, Nullable, Optional, noDefault()) \
    C(createdAt, "created_at", QDateTime, NotNull, Optional, nowDefault()) \
    C(processedAt, "processed_at", QDateTime, Nullable, Optional, noDefault()) \
    C(relayKey, "relay_key", QString, Nullable, Optional, noDefault())

namespace velmora::pos {

// How often an entry may be refused before it is parked: kept, and selected
// again only once it is sent again by hand or re-queued.
inline constexpr int kMaxSyncRefusals = 15;

VELMORA_ROW_RECORD(SyncQueueEntity, SyncQueueCompanion, "sync_queue", true,
                   VELMORA_SYNC_QUEUE_COLUMNS)
VELMORA_COMPANION(SyncQueueCompanion, SyncQueueEntity, VELMORA_SYNC_QUEUE_COLUMNS, VELMORA_NO_EXTRA)

} // namespace velmora::pos
