#pragma once

#include "core/database/tables/RestaurantTables.h"
#include "core/orders/OccupiedTable.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velmora::pos {

// What the table picker shows of a table: its status as the local open orders
// make it, the status filter and the floors.
namespace TablePicking {

enum class Filter { all, free, occupied };

// The ids of the tables with a local open order; none while the open orders
// are loading or failed.
QSet<QString> occupiedTableIds(const OccupiedTablesState &occupied);

// "OCCUPIED" with a local open order; a stored "OCCUPIED" without one is
// "FREE"; any other stored word as it is.
QString effectiveStatus(const RestaurantTableEntity &table, const QSet<QString> &occupied);

bool passes(const QString &effectiveStatus, Filter filter);

// The distinct floors of the tables, in natural order ("Hall 2" before "Hall 10").
QStringList floorsOf(const QList<RestaurantTableEntity> &tables);

} // namespace TablePicking

} // namespace velmora::pos
