/*
 * Describes a combo as one row, with its price and its component list as JSON text in the row
 * itself, and derives the record and the companion from that one description.
 */
#pragma once

#include "core/database/RecordSupport.h"

// combos: set menus; items_json holds the component list (see ComboItem).
#define VELMORA_COMBOS_COLUMNS(C) \
    C(id, "id", QString, NotNull, Required, noDefault()) \
    C(tenantId, "tenant_id", QString, NotNull, Required, noDefault()) \
    C(categoryId, "category_id", QString, Nullable, Optional, noDefault()) \
    C(name, "name", QString, NotNull, Required, noDefault()) \
    C(description, "description", QString, Nullable, Optional, noDefault()) \
    C(imageUrl, "image_url", QString, Nullable, Optional, noDefault()) \
    C(price, "price", double, NotNull, Required, noDefault()) \
    C(itemsJson, "items_json", QString, NotNull, Required, noDefault()) \
    C(isActive, "is_active", bool, NotNull, Optional, sqlDefault("1")) \
    C(sortOrder, "sort_order", qint64, NotNull, Optional, sqlDefault("0")) \
    C(createdAt, "created_at", QDateTime, NotNull, Optional, nowDefault()) \
    C(updatedAt, "updated_at", QDateTime, NotNull, Optional, nowDefault())

namespace velmora::pos {

// price and items_json are Required with no default, so an insert must bring both; nothing here
// derives the price from the components. category_id may be NULL, and an inner join on it drops
// those combos.
VELMORA_ROW_RECORD(ComboEntity, CombosCompanion, "combos", false, VELMORA_COMBOS_COLUMNS)
VELMORA_COMPANION(CombosCompanion, ComboEntity, VELMORA_COMBOS_COLUMNS, VELMORA_ROWID)

} // namespace velmora::pos
