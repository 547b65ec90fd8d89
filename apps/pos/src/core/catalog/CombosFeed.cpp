/*
 * Sets the query for a watched list of combos and leaves the reading to WatchedRows.
 */
#include "core/catalog/CombosFeed.h"

#include "core/database/AppDatabase.h"

namespace velmora::pos {

// Without a category the condition is an empty Expr. New combos are stored with sort order 0, so
// among themselves they appear by name.
CombosFeed::CombosFeed(AppDatabase &db, std::optional<QString> categoryId, QObject *parent)
    : WatchedRows<ComboEntity>(
            db.combos(),
            Query{categoryId ? db.combos().col(QStringLiteral("category_id")).eq(*categoryId)
                             : Expr(),
                  {db.combos().col(QStringLiteral("sort_order")).asc(),
                   db.combos().col(QStringLiteral("name")).asc()},
                  std::nullopt,
                  0},
            {}, parent)
{
}

} // namespace velmora::pos
