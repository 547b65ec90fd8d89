#pragma once

#include "core/database/RecordSupport.h"

// printed_batches: the ledger against printing one kitchen batch twice. It is
// written by raw statements only, so it has no companion.
#define VELMORA_PRINTED_BATCHES_COLUMNS(C) \
    C(key, "key", QString, NotNull, Required, noDefault()) \
    C(printedAt, "printed_at", QDateTime, NotNull, Optional, nowDefault())

namespace velmora::pos {

VELMORA_ROW_RECORD(PrintedBatche, NoCompanion, "printed_batches", false,
                   VELMORA_PRINTED_BATCHES_COLUMNS)

} // namespace velmora::pos
