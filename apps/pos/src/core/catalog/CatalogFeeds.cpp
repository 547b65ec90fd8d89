/*
 * Builds the queries behind two live catalog lists and hands each to the WatchedRows base together
 * with its table. The choice of rows and their order is made entirely in the query, so the
 * constructors have no body and a change to what a list shows belongs in the query.
 */
#include "core/catalog/CatalogFeeds.h"

#include "core/database/AppDatabase.h"

namespace velmora::pos {

namespace {
// With a category id of "c1" the condition is is_active = true and category_id = "c1"; without one
// it is the first half alone.
Query productsQuery(const ProductsTable &products, const std::optional<QString> &categoryId)
{
    Expr where = products.col(QStringLiteral("is_active")).eq(true);
    // Only an absent id lists all categories. An id that is present but empty still adds the
    // condition.
    if (categoryId)
        where = where && products.col(QStringLiteral("category_id")).eq(*categoryId);
    return Query{where, {products.col(QStringLiteral("name")).asc()}, std::nullopt, 0};
}
} // namespace

ProductsFeed::ProductsFeed(AppDatabase &db, std::optional<QString> categoryId, QObject *parent)
    : WatchedRows<ProductEntity>(db.products(), productsQuery(db.products(), categoryId), {},
                                 parent)
{
}

// Sorts by sort_order alone, so the order among categories sharing a number is not set here.
CategoriesFeed::CategoriesFeed(AppDatabase &db, QObject *parent)
    : WatchedRows<CategoryEntity>(db.categories(),
                                  Query{db.categories().col(QStringLiteral("is_active")).eq(true),
                                        {db.categories().col(QStringLiteral("sort_order")).asc()},
                                        std::nullopt,
                                        0},
                                  {}, parent)
{
}

} // namespace velmora::pos
