#pragma once

#include "core/checkout/SellingScreenData.h"
#include "features/module/FeatureModule.h"

namespace velmora::pos {

class AppRouter;
class AuthService;
class CustomerPickerInterface;
class LowStockNotifier;

// The home launcher at "/dashboard", with the low-stock count it shows and
// the customer picker of its customers card.
class DashboardModule final : public FeatureModule
{
public:
    // The customers card opens `customerPicker`, which outlives the module;
    // the open-orders count comes from `sellingData`, the low-stock count
    // from `lowStock`; the signed-in member from `auth`; the cards open
    // through `router`.
    DashboardModule(CustomerPickerInterface &customerPicker, SellingDataSource sellingData,
                    LowStockNotifier &lowStock, AuthService &auth, AppRouter &router)
        : m_customerPicker(customerPicker)
        , m_sellingData(std::move(sellingData))
        , m_lowStock(lowStock)
        , m_auth(auth)
        , m_router(router)
    {
    }
    QString name() const override { return QStringLiteral("dashboard"); }
    void install(FeatureRegistry &registry) override;

private:
    CustomerPickerInterface &m_customerPicker;
    SellingDataSource m_sellingData;
    LowStockNotifier &m_lowStock;
    AuthService &m_auth;
    AppRouter &m_router;
};

} // namespace velmora::pos
