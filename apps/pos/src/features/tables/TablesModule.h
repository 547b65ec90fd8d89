#pragma once

#include "features/module/FeatureModule.h"

// The table status screen at "/settings/table-status" and its row in the
// settings hub.
class TablesModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("tables"); }
    void install(FeatureRegistry &registry) override;
};
