#pragma once

#include "features/module/FeatureModule.h"

// The password-guarded service mode at "/settings/service-mode" and its row in
// the settings hub.
class ServiceModeModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("servicemode"); }
    void install(FeatureRegistry &registry) override;
};
