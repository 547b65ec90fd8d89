/*
 * Hands out shared inventory lists, so that screens asking for the same list watch one holder and
 * one load. Each accessor looks in its weak slot and returns the living holder, or makes one and
 * starts its first load. The invalidate methods go through the same slots and reload what is still
 * held, leaving expired slots alone. The loaders keep a pointer to the InventoryProviders object,
 * which must therefore be alive whenever a holder loads.
 */
#include "core/inventory/InventoryLists.h"

#include "core/inventory/InventoryService.h"
#include "core/inventory/RecipeService.h"

namespace velmora::pos {

namespace {

// The held list, or a new one loaded at once and remembered weakly.
template<class Holder, class Make>
std::shared_ptr<Holder> heldInventoryList(std::weak_ptr<Holder> &slot, Make make)
{
    // Locking takes shared ownership in one step, so the list cannot vanish between the check and
    // the return.
    if (auto existing = slot.lock())
        return existing;
    auto created = make();
    // The slot holds no ownership: the returned pointer is the one that keeps the new list alive.
    slot = created;
    created->reload();
    return created;
}

template<class Holder>
void reloadIfHeld(const std::weak_ptr<Holder> &slot)
{
    if (auto held = slot.lock())
        held->reload();
}

} // namespace

InventoryProviders::InventoryProviders(std::function<InventoryService &()> service,
                                       std::function<RecipeService &()> recipes)
    : m_service(std::move(service))
    , m_recipeService(std::move(recipes))
{
}

std::shared_ptr<StockListHolder> InventoryProviders::stockList()
{
    // The service is looked up inside the loader, at each load, and not when the holder is made.
    return heldInventoryList(m_stockList, [this] {
        return std::make_shared<StockListHolder>([this] { return m_service().listStock(); });
    });
}

std::shared_ptr<StockListHolder> InventoryProviders::lowStock()
{
    return heldInventoryList(m_lowStock, [this] {
        return std::make_shared<StockListHolder>([this] { return m_service().lowStock(); });
    });
}

std::shared_ptr<StockCategoriesHolder> InventoryProviders::categories()
{
    return heldInventoryList(m_categories, [this] {
        return std::make_shared<StockCategoriesHolder>(
                [this] { return m_service().listStockCategories(); });
    });
}

std::shared_ptr<MovementsHolder> InventoryProviders::movements(const MovementsQuery &query)
{
    // Lists no screen holds any more are forgotten here.
    m_movements.removeIf([](const auto &entry) { return entry.value().expired(); });
    // Each distinct query has its own slot, made empty on first use. The loader copies the query
    // because it runs again on later reloads, after the caller's reference may have ended.
    return heldInventoryList(m_movements[query], [this, query] {
        return std::make_shared<MovementsHolder>(
                [this, query] { return m_service().movements(query); });
    });
}

std::shared_ptr<RecipesHolder> InventoryProviders::recipes()
{
    return heldInventoryList(m_recipes, [this] {
        return std::make_shared<RecipesHolder>([this] { return m_recipeService().listAll(); });
    });
}

void InventoryProviders::invalidateStockList()
{
    reloadIfHeld(m_stockList);
}

void InventoryProviders::invalidateLowStock()
{
    reloadIfHeld(m_lowStock);
}

void InventoryProviders::invalidateCategories()
{
    reloadIfHeld(m_categories);
}

void InventoryProviders::invalidateRecipes()
{
    reloadIfHeld(m_recipes);
}

void InventoryProviders::invalidateMovements()
{
    // as_const keeps the loop from detaching, and so copying, the hash.
    for (const std::weak_ptr<MovementsHolder> &slot : std::as_const(m_movements))
        reloadIfHeld(slot);
}

} // namespace velmora::pos
