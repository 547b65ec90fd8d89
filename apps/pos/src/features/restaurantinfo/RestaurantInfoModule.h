#pragma once

#include "features/module/FeatureModule.h"

#include <functional>

namespace velmora::pos {

class AppRouter;
class SettingsService;

// The restaurant information screen at "/settings/restaurant-info" and its
// row in the settings hub.
class RestaurantInfoModule final : public FeatureModule
{
public:
    // The screen reads and changes the restaurant's details through the
    // settings (made at their first use); `router` takes it back.
    RestaurantInfoModule(std::function<SettingsService &()> settings, AppRouter &router)
        : m_settings(std::move(settings))
        , m_router(router)
    {
    }
    QString name() const override { return QStringLiteral("restaurantinfo"); }
    void install(FeatureRegistry &registry) override;

private:
    std::function<SettingsService &()> m_settings;
    AppRouter &m_router;
};

} // namespace velmora::pos
