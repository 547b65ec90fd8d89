#pragma once

#include "features/module/FeatureModule.h"

// The inventory: the stock list, the low-stock list, the stock categories
// with their dialogs, and the movement history.
class InventoryModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("inventory"); }
    void install(FeatureRegistry &registry) override;
};
