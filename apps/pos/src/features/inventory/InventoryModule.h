#pragma once

#include "features/module/FeatureModule.h"

// The inventory: the stock list, the low-stock list and the stock categories,
// with their dialogs.
class InventoryModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("inventory"); }
    void install(FeatureRegistry &registry) override;
};
