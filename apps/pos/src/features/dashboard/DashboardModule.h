#pragma once

#include "core/checkout/SellingScreenData.h"
#include "features/module/FeatureModule.h"

class CustomerPickerInterface;
class LowStockNotifier;

// The home launcher at "/dashboard", with the low-stock count it shows and
// the customer picker of its customers card.
class DashboardModule final : public FeatureModule
{
public:
    // The customers card opens `customerPicker`, which outlives the module;
    // the open-orders count comes from `sellingData`, the low-stock count
    // from `lowStock`.
    DashboardModule(CustomerPickerInterface &customerPicker, SellingDataSource sellingData,
                    LowStockNotifier &lowStock)
        : m_customerPicker(customerPicker)
        , m_sellingData(std::move(sellingData))
        , m_lowStock(lowStock)
    {
    }
    QString name() const override { return QStringLiteral("dashboard"); }
    void install(FeatureRegistry &registry) override;

private:
    CustomerPickerInterface &m_customerPicker;
    SellingDataSource m_sellingData;
    LowStockNotifier &m_lowStock;
};
