#pragma once

#include "features/module/FeatureModule.h"

class LowStockInterface;
class RecipeService;

// The inventory: the stock list, the low-stock list, the stock categories
// with their dialogs, and the movement history.
class InventoryModule final : public FeatureModule
{
public:
    // The low-stock warnings are refreshed through `lowStock` after a stock
    // change; the recipe editor writes through `recipes`.
    InventoryModule(LowStockInterface &lowStock, RecipeService &recipes)
        : m_lowStock(lowStock)
        , m_recipes(recipes)
    {
    }
    QString name() const override { return QStringLiteral("inventory"); }
    void install(FeatureRegistry &registry) override;

private:
    LowStockInterface &m_lowStock;
    RecipeService &m_recipes;
};
