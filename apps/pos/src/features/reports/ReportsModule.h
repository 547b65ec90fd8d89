#pragma once

#include "features/module/FeatureModule.h"

// The sales reports at "/reports", opened from the launcher and the selling
// screen's side rail.
class ReportsModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("reports"); }
    void install(FeatureRegistry &registry) override;
};
