#pragma once

#include "core/checkout/SellingScreenData.h"
#include "features/module/FeatureModule.h"
#include "features/orders/OrderScreenServices.h"

#include <functional>

namespace velmora::pos {

// The open-tables board at "/orders/open", with its table sheet and the order
// detail it opens.
class OrdersModule final : public FeatureModule
{
public:
    // The board, the sheets and the history read `sellingData` and work with
    // what `services` hands out when a page is built (some of it is made at
    // its first use).
    OrdersModule(SellingDataSource sellingData, std::function<OrderScreenServices()> services)
        : m_sellingData(std::move(sellingData))
        , m_services(std::move(services))
    {
    }
    QString name() const override { return QStringLiteral("orders"); }
    void install(FeatureRegistry &registry) override;

private:
    SellingDataSource m_sellingData;
    std::function<OrderScreenServices()> m_services;
};

} // namespace velmora::pos
