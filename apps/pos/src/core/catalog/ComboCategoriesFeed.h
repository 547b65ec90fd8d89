#pragma once

#include "core/database/WatchedRows.h"
#include "core/database/tables/ComboCategories.h"

namespace velmora::pos {

class AppDatabase;

// The combo categories by sort order and then name: every one, active or not,
// or only the active ones.
class ComboCategoriesFeed : public WatchedRows<ComboCategoryEntity>
{
public:
    enum class Which { all, active };
    explicit ComboCategoriesFeed(AppDatabase &db, QObject *parent = nullptr);
    ComboCategoriesFeed(AppDatabase &db, Which which, QObject *parent = nullptr);
};

} // namespace velmora::pos
