#pragma once

#include "features/module/FeatureModule.h"

// The status screen at "/settings/status" and its row in the settings hub.
class StatusModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("status"); }
    void install(FeatureRegistry &registry) override;
};
