#pragma once

#include "core/database/WatchedRows.h"
#include "core/database/tables/RestaurantTables.h"

namespace velmora::pos {

class AppDatabase;

// The active dining tables, by floor and then by number, both in natural
// order ("1A", "2", "10"; case ignored).
class TablesFeed : public WatchedRows<RestaurantTableEntity>
{
public:
    explicit TablesFeed(AppDatabase &db, QObject *parent = nullptr);

    // The order of the feed, stable for tables of equal floor and number.
    static void arrange(QList<RestaurantTableEntity> &tables);
};

} // namespace velmora::pos
