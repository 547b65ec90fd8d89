/*
 * Builds the label of a table from its stored row, reading the database only when there is an id
 * to look for.
 */
#include "core/orders/TableLabel.h"

#include "core/database/AppDatabase.h"

namespace velmora::pos {

QCoro::Task<std::optional<QString>> tableLabelOf(AppDatabase &db, std::optional<QString> tableId)
{
    if (!tableId || tableId->isEmpty())
        co_return std::nullopt;
    const RestaurantTablesTable &tables = db.restaurantTables();
    const std::optional<RestaurantTableEntity> table =
            co_await tables.getSingleOrNull(tables.col(QStringLiteral("id")).eq(*tableId));
    if (!table)
        co_return std::nullopt;
    // Number "12" with floor " Hall 2 " gives "12 · Hall 2"; a floor of spaces gives "12".
    const QString floor = table->floor().trimmed();
    co_return floor.isEmpty() ? table->number() : table->number() + QStringLiteral(" · ") + floor;
}

} // namespace velmora::pos
