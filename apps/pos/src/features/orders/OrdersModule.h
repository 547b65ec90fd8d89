#pragma once

#include "core/checkout/SellingScreenData.h"
#include "features/module/FeatureModule.h"

// The open-tables board at "/orders/open", with its table sheet and the order
// detail it opens.
class OrdersModule final : public FeatureModule
{
public:
    // The board, the sheets and the history read `sellingData`.
    explicit OrdersModule(SellingDataSource sellingData)
        : m_sellingData(std::move(sellingData))
    {
    }
    QString name() const override { return QStringLiteral("orders"); }
    void install(FeatureRegistry &registry) override;

private:
    SellingDataSource m_sellingData;
};
