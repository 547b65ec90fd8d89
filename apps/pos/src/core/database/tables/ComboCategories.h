/*
 * Declares the combo_categories record and its companion from a single list of columns, for
 * TableAccessor to read and write.
 */
#pragma once

#include "core/database/RecordSupport.h"

// combo_categories: the groups in which the selling screen shows combos.
#define VELMORA_COMBO_CATEGORIES_COLUMNS(C) \
    C(id, "id", QString, NotNull, Required, noDefault()) \
    C(tenantId, "tenant_id", QString, NotNull, Required, noDefault()) \
    C(name, "name", QString, NotNull, Required, noDefault()) \
    C(description, "description", QString, Nullable, Optional, noDefault()) \
    C(color, "color", QString, NotNull, Optional, textDefault("#EC4899")) \
    C(imageUrl, "image_url", QString, Nullable, Optional, noDefault()) \
    C(isActive, "is_active", bool, NotNull, Optional, sqlDefault("1")) \
    C(sortOrder, "sort_order", qint64, NotNull, Optional, sqlDefault("0")) \
    C(createdAt, "created_at", QDateTime, NotNull, Optional, nowDefault()) \
    C(updatedAt, "updated_at", QDateTime, NotNull, Optional, nowDefault())

namespace velmora::pos {

// updated_at takes the current time from its default on insert. An update sets just the present
// fields, so a caller that changes a name must also set updatedAt or the old time stays. Rows
// inserted without a sort_order tie at 0.
VELMORA_ROW_RECORD(ComboCategoryEntity, ComboCategoriesCompanion, "combo_categories", false,
                   VELMORA_COMBO_CATEGORIES_COLUMNS)
VELMORA_COMPANION(ComboCategoriesCompanion, ComboCategoryEntity, VELMORA_COMBO_CATEGORIES_COLUMNS,
                  VELMORA_ROWID)

} // namespace velmora::pos
