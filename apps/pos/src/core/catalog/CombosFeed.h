#pragma once

#include "core/database/WatchedRows.h"
#include "core/database/tables/Combos.h"

#include <optional>

namespace velmora::pos {

class AppDatabase;

// The combos by sort order and then name: every one, or those whose category
// is the given one.
class CombosFeed : public WatchedRows<ComboEntity>
{
public:
    explicit CombosFeed(AppDatabase &db, std::optional<QString> categoryId = std::nullopt,
                        QObject *parent = nullptr);
};

} // namespace velmora::pos
