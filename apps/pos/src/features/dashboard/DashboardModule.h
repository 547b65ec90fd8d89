#pragma once

#include "features/module/FeatureModule.h"

// The home launcher at "/dashboard", with the low-stock count it shows.
class DashboardModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("dashboard"); }
    void install(FeatureRegistry &registry) override;
};
