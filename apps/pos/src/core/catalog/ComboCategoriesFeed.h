#pragma once

#include "core/database/WatchedRows.h"
#include "core/database/tables/ComboCategories.h"

class AppDatabase;

// Every combo category, active or not, by sort order and then name.
class ComboCategoriesFeed : public WatchedRows<ComboCategoryEntity>
{
public:
    explicit ComboCategoriesFeed(AppDatabase &db, QObject *parent = nullptr);
};
