#pragma once

#include "features/module/FeatureModule.h"

#include <functional>

namespace velmora::pos {

class AppRouter;
class PaymentMethodsService;
class SalesChannelService;
class SalesChannelsNotifier;

// How the restaurant sells: its sales channels at "/settings/sales-channels"
// and this terminal's payment methods at "/settings/payment-methods", with
// their rows in the settings hub.
class SaleSetupModule final : public FeatureModule
{
public:
    // What the screens use; all of it outlives the module's pages.
    struct Services
    {
        // The sales channels screen changes them through it.
        SalesChannelService &channels;
        // The selling screen's chips, reloaded after a change; made at their
        // first use, which starts a fetch.
        std::function<SalesChannelsNotifier &()> active;
        // This terminal's choice; its first use starts reading it.
        std::function<PaymentMethodsService &()> paymentMethods;
        // Takes the screens back.
        AppRouter &router;
    };

    explicit SaleSetupModule(Services services)
        : m_services(std::move(services))
    {
    }
    QString name() const override { return QStringLiteral("salesetup"); }
    void install(FeatureRegistry &registry) override;

private:
    Services m_services;
};

} // namespace velmora::pos
