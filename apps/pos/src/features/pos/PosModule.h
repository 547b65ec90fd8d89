#pragma once

#include "features/module/FeatureModule.h"

// The selling screen at "/pos", with the customer picker the launcher and the
// cart share until the customer screens exist.
class PosModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("pos"); }
    void install(FeatureRegistry &registry) override;
};
