#pragma once

#include "core/orders/SellingScreenData.h"
#include "features/module/FeatureModule.h"

class CustomerPickerInterface;

// The home launcher at "/dashboard", with the low-stock count it shows and
// the customer picker of its customers card.
class DashboardModule final : public FeatureModule
{
public:
    // The customers card opens `customerPicker`, which outlives the module;
    // the open-orders count comes from `sellingData`.
    DashboardModule(CustomerPickerInterface &customerPicker, SellingDataSource sellingData)
        : m_customerPicker(customerPicker)
        , m_sellingData(std::move(sellingData))
    {
    }
    QString name() const override { return QStringLiteral("dashboard"); }
    void install(FeatureRegistry &registry) override;

private:
    CustomerPickerInterface &m_customerPicker;
    SellingDataSource m_sellingData;
};
