#pragma once

#include "features/module/FeatureModule.h"

// The audit screen at "/settings/audit" and its row in the settings hub.
class AuditModule final : public FeatureModule
{
public:
    QString name() const override { return QStringLiteral("audit"); }
    void install(FeatureRegistry &registry) override;
};
