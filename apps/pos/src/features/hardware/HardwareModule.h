#pragma once

#include "features/module/FeatureModule.h"

// The terminal's device settings: the hardware screen ("/settings/hardware")
// and the print routing screen ("/settings/print-routing"), each with its entry
// in the settings hub.
class HardwareModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("hardware"); }
    void install(FeatureRegistry &registry) override;
};
