#pragma once

#include "features/module/FeatureModule.h"

// The owner's settings hub at "/settings", with the end-of-day dialog.
class SettingsModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("settings"); }
    void install(FeatureRegistry &registry) override;
};
