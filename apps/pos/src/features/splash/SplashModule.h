#pragma once

#include "features/module/FeatureModule.h"

// The splash page at "/", the first page the router shows.
class SplashModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("splash"); }
    void install(FeatureRegistry &registry) override;
};
