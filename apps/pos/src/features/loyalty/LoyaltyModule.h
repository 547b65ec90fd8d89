#pragma once

#include "features/module/FeatureModule.h"

// The loyalty programme screen at "/settings/loyalty" and its row in the settings hub.
class LoyaltyModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("loyalty"); }
    void install(FeatureRegistry &registry) override;
};
