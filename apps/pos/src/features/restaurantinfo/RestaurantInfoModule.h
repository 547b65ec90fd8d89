#pragma once

#include "features/module/FeatureModule.h"

// The restaurant information screen at "/settings/restaurant-info" and its
// row in the settings hub.
class RestaurantInfoModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("restaurantinfo"); }
    void install(FeatureRegistry &registry) override;
};
