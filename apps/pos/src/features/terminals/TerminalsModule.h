#pragma once

#include "features/module/FeatureModule.h"

class LanSyncServiceInterface;

// The live list of the local network's terminals at "/settings/terminals" and
// its row in the settings hub.
class TerminalsModule final : public FeatureModule
{
public:
    // The list follows `lan`, which outlives the module.
    explicit TerminalsModule(LanSyncServiceInterface &lan)
        : m_lan(lan)
    {
    }
    QString name() const override { return QStringLiteral("terminals"); }
    void install(FeatureRegistry &registry) override;

private:
    LanSyncServiceInterface &m_lan;
};
