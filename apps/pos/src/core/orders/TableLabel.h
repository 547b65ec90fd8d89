#pragma once

#include <QCoroTask>

#include <QString>

#include <optional>

namespace velmora::pos {

class AppDatabase;

// The label of a table on tickets, chits and receipts: its number, then
// " · " and its floor when the floor is not blank; none for no table id or
// a table that is not stored. A failed read reaches the caller.
QCoro::Task<std::optional<QString>> tableLabelOf(AppDatabase &db, std::optional<QString> tableId);

} // namespace velmora::pos
