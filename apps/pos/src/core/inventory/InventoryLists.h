#pragma once

#include "platform/async/Loadable.h"
#include "core/inventory/RecipeRecords.h"
#include "core/inventory/StockRecords.h"
#include "platform/result/Result.h"

#include <QHash>
#include <QObject>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace velmora::pos {

// One list of the inventory as the screens watching it see it: loading until
// the first answer, then the latest answer or the latest failure (the list
// before it kept in `value`). A reload keeps the state until its answer comes;
// of loads that overlap, only the one started last sets the state, whatever
// order the answers come in. The owner keeps only a weak reference: the list
// lives while a screen holds it and is read anew by the next screen.
class InventoryListHolderBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether a load is running (a first load or a reload).
    bool isLoading() const { return m_running > 0; }

signals:
    void changed();

protected:
    int m_running = 0;
};

template<class T>
class InventoryListHolder final : public InventoryListHolderBase
{
public:
    using Loader = std::function<QCoro::Task<velmora::platform::Result<QList<T>>>()>;

    explicit InventoryListHolder(Loader loader)
        : m_loader(std::move(loader))
    {
    }

    const velmora::platform::Loadable<QList<T>> &state() const { return m_state; }

    void reload()
    {
        const quint64 serial = ++m_serial;
        ++m_running;
        QCoro::connect(m_loader(), this,
                       [this, serial](const velmora::platform::Result<QList<T>> &answer) {
                           --m_running;
                           if (serial != m_serial)
                               return;
                           m_state = answer
                                   ? velmora::platform::Loadable<QList<T>>::loaded(answer.value())
                                   : m_state.failedWith(answer.failure().message);
                           emit changed();
                       });
    }

private:
    Loader m_loader;
    velmora::platform::Loadable<QList<T>> m_state;
    quint64 m_serial = 0;
};

using StockListHolder = InventoryListHolder<StockItem>;
using StockCategoriesHolder = InventoryListHolder<StockCategory>;
using MovementsHolder = InventoryListHolder<StockMovement>;
using RecipesHolder = InventoryListHolder<Recipe>;

class InventoryService;
class RecipeService;

// The owner's weak references to the lists: each is made and first loaded when
// a screen asks for it while none holds it, and lives while one does.
class InventoryProviders
{
public:
    InventoryProviders(std::function<InventoryService &()> service,
                       std::function<RecipeService &()> recipes);

    std::shared_ptr<StockListHolder> stockList();
    std::shared_ptr<StockListHolder> lowStock();
    std::shared_ptr<StockCategoriesHolder> categories();
    std::shared_ptr<MovementsHolder> movements(const MovementsQuery &query);
    std::shared_ptr<RecipesHolder> recipes();
    // Reload a list when a screen holds it.
    void invalidateStockList();
    void invalidateLowStock();
    void invalidateCategories();
    void invalidateRecipes();
    // Every movement list a screen holds, whatever its type.
    void invalidateMovements();

private:
    std::function<InventoryService &()> m_service;
    std::function<RecipeService &()> m_recipeService;
    std::weak_ptr<StockListHolder> m_stockList;
    std::weak_ptr<StockListHolder> m_lowStock;
    std::weak_ptr<StockCategoriesHolder> m_categories;
    QHash<MovementsQuery, std::weak_ptr<MovementsHolder>> m_movements;
    std::weak_ptr<RecipesHolder> m_recipes;
};

} // namespace velmora::pos
