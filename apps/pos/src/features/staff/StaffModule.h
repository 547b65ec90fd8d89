#pragma once

#include "features/module/FeatureModule.h"

// The staff accounts screen at "/settings/staff" and its row in the settings hub.
class StaffModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("staff"); }
    void install(FeatureRegistry &registry) override;
};
