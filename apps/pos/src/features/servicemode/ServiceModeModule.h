#pragma once

#include "features/module/FeatureModule.h"

class LanSyncServiceInterface;

// The password-guarded service mode at "/settings/service-mode" and its row in
// the settings hub.
class ServiceModeModule final : public FeatureModule
{
public:
    // The screen's network row reads `lan`, which outlives the module.
    explicit ServiceModeModule(LanSyncServiceInterface &lan)
        : m_lan(lan)
    {
    }
    QString name() const override { return QStringLiteral("servicemode"); }
    void install(FeatureRegistry &registry) override;

private:
    LanSyncServiceInterface &m_lan;
};
