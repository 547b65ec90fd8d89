#pragma once

#include "features/module/FeatureModule.h"

class BotSettingsClient;
class DeliveryIntegrationService;
class EkassaService;

// The integrations: the hub at "/settings/integrations" (a row of the
// settings hub) with the fiscal switch, the fiscal receipts, the delivery
// platforms and each one's settings, and the notification bot.
class IntegrationsModule final : public FeatureModule
{
public:
    // The notification bot's screen reads and writes its settings through
    // `bot`, the delivery platforms' screens theirs through `delivery`; the
    // fiscal receipts come from `ekassa`.
    IntegrationsModule(BotSettingsClient &bot, DeliveryIntegrationService &delivery,
                       EkassaService &ekassa)
        : m_bot(bot)
        , m_delivery(delivery)
        , m_ekassa(ekassa)
    {
    }
    QString name() const override { return QStringLiteral("integrations"); }
    void install(FeatureRegistry &registry) override;

private:
    BotSettingsClient &m_bot;
    DeliveryIntegrationService &m_delivery;
    EkassaService &m_ekassa;
};
