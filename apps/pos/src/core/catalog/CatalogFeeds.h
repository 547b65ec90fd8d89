#pragma once

#include "core/database/WatchedRows.h"
#include "core/database/tables/Categories.h"
#include "core/database/tables/Products.h"

#include <optional>

namespace velmora::pos {

class AppDatabase;

// The active products by name (the database's plain text order); with a
// category id only those of that category.
class ProductsFeed : public WatchedRows<ProductEntity>
{
public:
    explicit ProductsFeed(AppDatabase &db, std::optional<QString> categoryId = std::nullopt,
                          QObject *parent = nullptr);
};

// The active categories by their sort order.
class CategoriesFeed : public WatchedRows<CategoryEntity>
{
public:
    explicit CategoriesFeed(AppDatabase &db, QObject *parent = nullptr);
};

} // namespace velmora::pos
