#pragma once

#include "features/module/FeatureModule.h"

#include <functional>
#include <memory>

namespace velmora::pos {

class AppRouter;
class ThemeVariantNotifier;

// The theme screen at "/settings/theme" and its row in the settings hub.
class ThemeSettingsModule final : public FeatureModule
{
public:
    // Each screen shows and changes the variant `variants` hands out; `router`
    // takes the screen back; both outlive the module.
    ThemeSettingsModule(std::function<std::shared_ptr<ThemeVariantNotifier>()> variants,
                        AppRouter &router)
        : m_variants(std::move(variants))
        , m_router(router)
    {
    }
    QString name() const override { return QStringLiteral("themesettings"); }
    void install(FeatureRegistry &registry) override;

private:
    std::function<std::shared_ptr<ThemeVariantNotifier>()> m_variants;
    AppRouter &m_router;
};

} // namespace velmora::pos
