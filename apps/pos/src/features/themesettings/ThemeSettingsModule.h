#pragma once

#include "features/module/FeatureModule.h"

// The theme screen at "/settings/theme" and its row in the settings hub.
class ThemeSettingsModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("themesettings"); }
    void install(FeatureRegistry &registry) override;
};
