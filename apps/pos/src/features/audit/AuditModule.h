#pragma once

#include "features/module/FeatureModule.h"

namespace velmora::pos {

class AppRouter;
class AuditService;

// The audit screen at "/settings/audit" and its row in the settings hub.
class AuditModule final : public FeatureModule
{
public:
    // The screen reads the server's audit through `service`; `router` takes it back.
    AuditModule(AuditService &service, AppRouter &router)
        : m_service(service)
        , m_router(router)
    {
    }
    QString name() const override { return QStringLiteral("audit"); }
    void install(FeatureRegistry &registry) override;

private:
    AuditService &m_service;
    AppRouter &m_router;
};

} // namespace velmora::pos
