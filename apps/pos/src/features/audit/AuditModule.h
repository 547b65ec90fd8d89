#pragma once

#include "features/module/FeatureModule.h"

class AuditService;

// The audit screen at "/settings/audit" and its row in the settings hub.
class AuditModule final : public FeatureModule
{
public:
    // The screen reads the server's audit through `service`.
    explicit AuditModule(AuditService &service)
        : m_service(service)
    {
    }
    QString name() const override { return QStringLiteral("audit"); }
    void install(FeatureRegistry &registry) override;

private:
    AuditService &m_service;
};
