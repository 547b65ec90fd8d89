/*
 * Works out what the table picker shows. The ids from occupiedTableIds feed effectiveStatus, whose
 * word is then what passes expects, not the stored one.
 */
#include "TablePicking.h"

#include "core/utils/NaturalCompare.h"

#include <algorithm>

namespace velmora::pos {

namespace TablePicking {

QSet<QString> occupiedTableIds(const OccupiedTablesState &occupied)
{
    QSet<QString> ids;
    // Without loaded data the set is empty, so effectiveStatus then shows a stored "OCCUPIED" as
    // "FREE".
    if (!occupied.hasData())
        return ids;
    for (const OccupiedTable &table : occupied.value)
        ids.insert(table.table.id());
    return ids;
}

QString effectiveStatus(const RestaurantTableEntity &table, const QSet<QString> &occupied)
{
    // Local orders win over any stored word: a "RESERVED" table with an open order is "OCCUPIED".
    if (occupied.contains(table.id()))
        return QStringLiteral("OCCUPIED");
    if (table.status() == QLatin1String("OCCUPIED"))
        return QStringLiteral("FREE");
    return table.status();
}

bool passes(const QString &effectiveStatus, Filter filter)
{
    switch (filter) {
    case Filter::all: return true;
    // "RESERVED" and "CLEANING" pass neither this filter nor the occupied one, only all.
    case Filter::free: return effectiveStatus == QLatin1String("FREE");
    case Filter::occupied: return effectiveStatus == QLatin1String("OCCUPIED");
    }
    return true;
}

QStringList floorsOf(const QList<RestaurantTableEntity> &tables)
{
    QStringList floors;
    for (const RestaurantTableEntity &table : tables) {
        if (!floors.contains(table.floor()))
            floors.append(table.floor());
    }
    std::stable_sort(floors.begin(), floors.end(),
                     [](const QString &a, const QString &b) { return naturalCompare(a, b) < 0; });
    return floors;
}

} // namespace TablePicking

} // namespace velmora::pos
