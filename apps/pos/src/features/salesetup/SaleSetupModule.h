#pragma once

#include "features/module/FeatureModule.h"

class SalesChannelService;

// How the restaurant sells: its sales channels at "/settings/sales-channels"
// and this terminal's payment methods at "/settings/payment-methods", with
// their rows in the settings hub.
class SaleSetupModule final : public FeatureModule
{
public:
    // The sales channels screen changes them through `channels`.
    explicit SaleSetupModule(SalesChannelService &channels)
        : m_channels(channels)
    {
    }
    QString name() const override { return QStringLiteral("salesetup"); }
    void install(FeatureRegistry &registry) override;

private:
    SalesChannelService &m_channels;
};
