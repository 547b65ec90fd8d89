#pragma once

#include "core/database/RecordSupport.h"

// relay_keys: the queue entries other terminals handed to this one as master,
// each by the key its first terminal gave it, so an entry sent again after its
// answer was lost is taken once. Written by raw statements only.
#define VELMORA_RELAY_KEYS_COLUMNS(C) \
    C(key, "key", QString, NotNull, Required, noDefault()) \
    C(receivedAt, "received_at", QDateTime, NotNull, Optional, nowDefault())

namespace velmora::pos {

VELMORA_ROW_RECORD(RelayKeyRow, NoCompanion, "relay_keys", false, VELMORA_RELAY_KEYS_COLUMNS)

} // namespace velmora::pos
