#pragma once

#include "features/module/FeatureModule.h"

// The live list of the local network's terminals at "/settings/terminals" and
// its row in the settings hub.
class TerminalsModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("terminals"); }
    void install(FeatureRegistry &registry) override;
};
