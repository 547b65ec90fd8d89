/*
 * Builds the query for a live list of combo categories and leaves the watching to the WatchedRows
 * base. Both constructors end in the same query, which differs only in its condition.
 */
#include "core/catalog/ComboCategoriesFeed.h"

#include "core/database/AppDatabase.h"

namespace velmora::pos {

ComboCategoriesFeed::ComboCategoriesFeed(AppDatabase &db, QObject *parent)
    : ComboCategoriesFeed(db, Which::all, parent)
{
}

// An empty Expr stands for no condition, so inactive rows are listed too. The name decides between
// rows with equal sort_order.
ComboCategoriesFeed::ComboCategoriesFeed(AppDatabase &db, Which which, QObject *parent)
    : WatchedRows<ComboCategoryEntity>(
            db.comboCategories(),
            Query{which == Which::active
                          ? db.comboCategories().col(QStringLiteral("is_active")).eq(true)
                          : Expr(),
                  {db.comboCategories().col(QStringLiteral("sort_order")).asc(),
                   db.comboCategories().col(QStringLiteral("name")).asc()},
                  std::nullopt,
                  0},
            {}, parent)
{
}

} // namespace velmora::pos
