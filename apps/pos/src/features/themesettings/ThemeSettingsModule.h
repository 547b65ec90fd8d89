#pragma once

#include "features/module/FeatureModule.h"

class AppRouter;

// The theme screen at "/settings/theme" and its row in the settings hub.
class ThemeSettingsModule final : public FeatureModule
{
public:
    // `router` takes the screen back; it outlives the module.
    explicit ThemeSettingsModule(AppRouter &router)
        : m_router(router)
    {
    }
    QString name() const override { return QStringLiteral("themesettings"); }
    void install(FeatureRegistry &registry) override;

private:
    AppRouter &m_router;
};
