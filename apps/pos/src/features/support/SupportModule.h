#pragma once

#include "features/module/FeatureModule.h"

// The support screen at "/settings/support" and its row in the settings hub.
class SupportModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("support"); }
    void install(FeatureRegistry &registry) override;
};
