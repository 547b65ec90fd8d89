/*
 * Declares the product record and its companion from one column list that holds price, stock and
 * sort order in the same row. An insert must bring id, tenantId, name and price; track_stock is
 * then 0, stock_quantity 0.0 and is_active 1. cost, unit and preparation_time have no default and
 * read as NULL until set.
 */
#pragma once

#include "core/database/RecordSupport.h"

// products: the terminal's copy of the menu products.
#define VELMORA_PRODUCTS_COLUMNS(C) \
    C(id, "id", QString, NotNull, Required, noDefault()) \
    C(tenantId, "tenant_id", QString, NotNull, Required, noDefault()) \
    C(categoryId, "category_id", QString, Nullable, Optional, noDefault()) \
    C(sku, "sku", QString, Nullable, Optional, noDefault()) \
    C(barcode, "barcode", QString, Nullable, Optional, noDefault()) \
    C(name, "name", QString, NotNull, Required, noDefault()) \
    C(description, "description", QString, Nullable, Optional, noDefault()) \
    C(imageUrl, "image_url", QString, Nullable, Optional, noDefault()) \
    C(price, "price", double, NotNull, Required, noDefault()) \
    C(cost, "cost", double, Nullable, Optional, noDefault()) \
    C(vatRate, "vat_rate", double, NotNull, Optional, sqlDefault("0.0")) \
    C(unit, "unit", QString, Nullable, Optional, noDefault()) \
    C(trackStock, "track_stock", bool, NotNull, Optional, sqlDefault("0")) \
    C(stockQuantity, "stock_quantity", double, NotNull, Optional, sqlDefault("0.0")) \
    C(reorderPoint, "reorder_point", double, NotNull, Optional, sqlDefault("0.0")) \
    C(isWeighable, "is_weighable", bool, NotNull, Optional, sqlDefault("0")) \
    C(preparationTime, "preparation_time", qint64, Nullable, Optional, noDefault()) \
    C(sortOrder, "sort_order", qint64, NotNull, Optional, sqlDefault("0")) \
    C(isActive, "is_active", bool, NotNull, Optional, sqlDefault("1")) \
    C(modifiersJson, "modifiers_json", QString, Nullable, Optional, noDefault()) \
    C(createdAt, "created_at", QDateTime, NotNull, Optional, nowDefault()) \
    C(updatedAt, "updated_at", QDateTime, NotNull, Optional, nowDefault())

namespace velmora::pos {

// category_id may be NULL, so a join to categories needs leftOuterJoin, with mapOrNull for the
// category side; an inner join drops products without one. insertOnConflictUpdate checks its
// companion as an insert even when the row exists, so a change of stock alone belongs in update.
VELMORA_ROW_RECORD(ProductEntity, ProductsCompanion, "products", false, VELMORA_PRODUCTS_COLUMNS)
VELMORA_COMPANION(ProductsCompanion, ProductEntity, VELMORA_PRODUCTS_COLUMNS, VELMORA_ROWID)

} // namespace velmora::pos
