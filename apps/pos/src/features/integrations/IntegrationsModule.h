#pragma once

#include "features/module/FeatureModule.h"

#include <functional>

namespace velmora::pos {

class AppRouter;
class AuthService;
class BotSettingsClient;
class DeliveryIntegrationService;
class EkassaService;
class SettingsService;

// The integrations: the hub at "/settings/integrations" (a row of the
// settings hub) with the fiscal switch, the fiscal receipts, the delivery
// platforms and each one's settings, and the notification bot.
class IntegrationsModule final : public FeatureModule
{
public:
    // What the screens use; all of it outlives the module.
    struct Services
    {
        // The notification bot's settings.
        BotSettingsClient &bot;
        // The delivery platforms' settings.
        DeliveryIntegrationService &delivery;
        // The fiscal receipts.
        EkassaService &ekassa;
        // The hub's fiscal switch; made at its first use.
        std::function<SettingsService &()> settings;
        // The signed-in restaurant's brand, shown in a platform's addresses.
        AuthService &auth;
        AppRouter &router;
    };

    explicit IntegrationsModule(Services services)
        : m_services(std::move(services))
    {
    }
    QString name() const override { return QStringLiteral("integrations"); }
    void install(FeatureRegistry &registry) override;

private:
    Services m_services;
};

} // namespace velmora::pos
