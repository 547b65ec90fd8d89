#pragma once

#include "core/checkout/SellingScreenData.h"
#include "features/module/FeatureModule.h"

// The product modifiers screen at "/settings/modifiers" and its row in the
// settings hub.
class ModifiersModule final : public FeatureModule
{
public:
    // The screen's category and product choices come from `sellingData`.
    explicit ModifiersModule(SellingDataSource sellingData)
        : m_sellingData(std::move(sellingData))
    {
    }
    QString name() const override { return QStringLiteral("modifiers"); }
    void install(FeatureRegistry &registry) override;

private:
    SellingDataSource m_sellingData;
};
