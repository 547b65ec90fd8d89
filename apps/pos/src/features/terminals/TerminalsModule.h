#pragma once

#include "features/module/FeatureModule.h"

namespace velmora::pos {

class AppRouter;
class LanSyncServiceInterface;

// The live list of the local network's terminals at "/settings/terminals" and
// its row in the settings hub.
class TerminalsModule final : public FeatureModule
{
public:
    // The list follows `lan`; `router` takes it back. Both outlive the module.
    TerminalsModule(LanSyncServiceInterface &lan, AppRouter &router)
        : m_lan(lan)
        , m_router(router)
    {
    }
    QString name() const override { return QStringLiteral("terminals"); }
    void install(FeatureRegistry &registry) override;

private:
    LanSyncServiceInterface &m_lan;
    AppRouter &m_router;
};

} // namespace velmora::pos
