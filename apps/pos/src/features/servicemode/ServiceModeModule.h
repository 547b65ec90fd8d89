#pragma once

#include "features/module/FeatureModule.h"

class AppSecureStorage;
class LanSyncServiceInterface;

// The password-guarded service mode at "/settings/service-mode" and its row in
// the settings hub.
class ServiceModeModule final : public FeatureModule
{
public:
    // The screen's network row reads `lan`; the service password is kept in
    // `storage`. Both outlive the module.
    ServiceModeModule(LanSyncServiceInterface &lan, AppSecureStorage &storage)
        : m_lan(lan)
        , m_storage(storage)
    {
    }
    QString name() const override { return QStringLiteral("servicemode"); }
    void install(FeatureRegistry &registry) override;

private:
    LanSyncServiceInterface &m_lan;
    AppSecureStorage &m_storage;
};
