#pragma once

#include "features/module/FeatureModule.h"

// The product modifiers screen at "/settings/modifiers" and its row in the
// settings hub.
class ModifiersModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("modifiers"); }
    void install(FeatureRegistry &registry) override;
};
