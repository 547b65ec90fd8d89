/*
 * Gives WatchedRows a query for the rows whose is_active is true and the sorting function to apply
 * to them.
 */
#include "core/orders/TablesFeed.h"

#include "core/database/AppDatabase.h"
#include "core/utils/NaturalCompare.h"

#include <algorithm>

namespace velmora::pos {

TablesFeed::TablesFeed(AppDatabase &db, QObject *parent)
    : WatchedRows<RestaurantTableEntity>(
            db.restaurantTables(),
            Query{db.restaurantTables().col(QStringLiteral("is_active")).eq(true), {}, {}, 0},
            &TablesFeed::arrange, parent)
{
}

void TablesFeed::arrange(QList<RestaurantTableEntity> &tables)
{
    std::stable_sort(tables.begin(), tables.end(),
                     [](const RestaurantTableEntity &a, const RestaurantTableEntity &b) {
                         // A non-zero result means the floors differ and settles the order. Equal
                         // floors give 0 and fall through to the number, so "2" comes before "10"
                         // on one floor.
                         if (const int byFloor = naturalCompare(a.floor(), b.floor()))
                             return byFloor < 0;
                         return naturalCompare(a.number(), b.number()) < 0;
                     });
}

} // namespace velmora::pos
