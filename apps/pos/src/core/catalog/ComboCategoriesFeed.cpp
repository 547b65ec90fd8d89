#include "core/catalog/ComboCategoriesFeed.h"

#include "core/database/AppDatabase.h"

ComboCategoriesFeed::ComboCategoriesFeed(AppDatabase &db, QObject *parent)
    : WatchedRows<ComboCategoryEntity>(
            db.comboCategories(),
            Query{Expr(),
                  {db.comboCategories().col(QStringLiteral("sort_order")).asc(),
                   db.comboCategories().col(QStringLiteral("name")).asc()},
                  std::nullopt,
                  0},
            {}, parent)
{
}
