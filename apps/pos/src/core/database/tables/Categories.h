/*
 * Turns one column list into the record that category rows are read into and the companion that
 * inserts and updates are built from, so the two cannot drift apart.
 */
#pragma once

#include "core/database/RecordSupport.h"

// categories: the terminal's copy of the menu categories.
#define VELMORA_CATEGORIES_COLUMNS(C) \
    C(id, "id", QString, NotNull, Required, noDefault()) \
    C(tenantId, "tenant_id", QString, NotNull, Required, noDefault()) \
    C(name, "name", QString, NotNull, Required, noDefault()) \
    C(description, "description", QString, Nullable, Optional, noDefault()) \
    C(imageUrl, "image_url", QString, Nullable, Optional, noDefault()) \
    C(color, "color", QString, NotNull, Optional, textDefault("#3C6EF5")) \
    C(iconEmoji, "icon_emoji", QString, Nullable, Optional, noDefault()) \
    C(vatRate, "vat_rate", double, NotNull, Optional, sqlDefault("0.0")) \
    C(kitchenId, "kitchen_id", QString, Nullable, Optional, noDefault()) \
    C(sortOrder, "sort_order", qint64, NotNull, Optional, sqlDefault("0")) \
    C(isActive, "is_active", bool, NotNull, Optional, sqlDefault("1")) \
    C(createdAt, "created_at", QDateTime, NotNull, Optional, nowDefault()) \
    C(updatedAt, "updated_at", QDateTime, NotNull, Optional, nowDefault())

namespace velmora::pos {

// An insert with just id, tenantId and name present leaves the rest to the defaults: color
// #3C6EF5, vat_rate 0.0, sort_order 0, is_active 1. Both macros need the same list, since
// TableAccessor names the columns it writes by their index.
VELMORA_ROW_RECORD(CategoryEntity, CategoriesCompanion, "categories", false,
                   VELMORA_CATEGORIES_COLUMNS)
VELMORA_COMPANION(CategoriesCompanion, CategoryEntity, VELMORA_CATEGORIES_COLUMNS, VELMORA_ROWID)

} // namespace velmora::pos
