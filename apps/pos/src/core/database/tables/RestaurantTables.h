/*
 * Declares a dining table's record and companion from one column list, covering its status as well
 * as its position, size and shape.
 */
#pragma once

#include "core/database/RecordSupport.h"

// restaurant_tables: the dining tables with their status words.
#define VELMORA_RESTAURANT_TABLES_COLUMNS(C) \
    C(id, "id", QString, NotNull, Required, noDefault()) \
    C(tenantId, "tenant_id", QString, NotNull, Required, noDefault()) \
    C(number, "number", QString, NotNull, Required, noDefault()) \
    C(floor, "floor", QString, NotNull, Optional, textDefault("Salon")) \
    C(capacity, "capacity", qint64, NotNull, Optional, sqlDefault("4")) \
    C(status, "status", QString, NotNull, Optional, textDefault("FREE")) \
    C(qrKey, "qr_key", QString, Nullable, Optional, noDefault()) \
    C(positionX, "position_x", double, Nullable, Optional, noDefault()) \
    C(positionY, "position_y", double, Nullable, Optional, noDefault()) \
    C(shape, "shape", QString, NotNull, Optional, textDefault("rectangle")) \
    C(width, "width", double, Nullable, Optional, noDefault()) \
    C(height, "height", double, Nullable, Optional, noDefault()) \
    C(rotation, "rotation", double, Nullable, Optional, noDefault()) \
    C(isActive, "is_active", bool, NotNull, Optional, sqlDefault("1")) \
    C(updatedAt, "updated_at", QDateTime, NotNull, Optional, nowDefault())

namespace velmora::pos {

// number is text, so ordering by it in SQL puts "10" before "2"; numeric order needs an extra
// step, such as the arrange function of WatchedRows. Position, size and rotation may be NULL,
// which differs from 0.0, so a reader must test for a value first. shape still falls to
// "rectangle" and capacity to 4.
VELMORA_ROW_RECORD(RestaurantTableEntity, RestaurantTablesCompanion, "restaurant_tables", false,
                   VELMORA_RESTAURANT_TABLES_COLUMNS)
VELMORA_COMPANION(RestaurantTablesCompanion, RestaurantTableEntity,
                  VELMORA_RESTAURANT_TABLES_COLUMNS, VELMORA_ROWID)

} // namespace velmora::pos
