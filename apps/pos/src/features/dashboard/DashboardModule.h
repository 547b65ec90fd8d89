#pragma once

#include "features/module/FeatureModule.h"

class CustomerPickerInterface;

// The home launcher at "/dashboard", with the low-stock count it shows and
// the customer picker of its customers card.
class DashboardModule final : public FeatureModule
{
public:
    // The customers card opens `customerPicker`, which outlives the module.
    explicit DashboardModule(CustomerPickerInterface &customerPicker)
        : m_customerPicker(customerPicker)
    {
    }
    QString name() const override { return QStringLiteral("dashboard"); }
    void install(FeatureRegistry &registry) override;

private:
    CustomerPickerInterface &m_customerPicker;
};
