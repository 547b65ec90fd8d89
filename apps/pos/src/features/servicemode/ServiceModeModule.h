#pragma once

#include "features/module/FeatureModule.h"

class AppSecureStorage;

// The password-guarded service mode at "/settings/service-mode" and its row in
// the settings hub.
class ServiceModeModule final : public FeatureModule
{
public:
    // The service password is kept in `storage`, which outlives the module.
    explicit ServiceModeModule(AppSecureStorage &storage)
        : m_storage(storage)
    {
    }

    QString name() const override { return QStringLiteral("servicemode"); }
    void install(FeatureRegistry &registry) override;

private:
    AppSecureStorage &m_storage;
};
