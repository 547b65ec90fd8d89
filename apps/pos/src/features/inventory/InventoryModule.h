#pragma once

#include "core/orders/SellingScreenData.h"
#include "features/module/FeatureModule.h"

class LowStockInterface;

// The inventory: the stock list, the low-stock list, the stock categories
// with their dialogs, and the movement history.
class InventoryModule final : public FeatureModule
{
public:
    // The low-stock warnings are refreshed through `lowStock` after a stock
    // change; the recipes' products and the product editor's categories come
    // from `sellingData`.
    InventoryModule(LowStockInterface &lowStock, SellingDataSource sellingData)
        : m_lowStock(lowStock)
        , m_sellingData(std::move(sellingData))
    {
    }
    QString name() const override { return QStringLiteral("inventory"); }
    void install(FeatureRegistry &registry) override;

private:
    LowStockInterface &m_lowStock;
    SellingDataSource m_sellingData;
};
