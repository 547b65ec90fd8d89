#pragma once

#include "features/module/FeatureModule.h"

// The sales reports at "/reports", opened from the launcher and the selling
// screen's side rail, and the expenses at "/expenses", opened from the launcher.
class ReportsModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("reports"); }
    void install(FeatureRegistry &registry) override;
};
