#pragma once

#include "features/module/FeatureModule.h"

namespace velmora::pos {

class AppRouter;
class SupportLauncher;

// The support screen at "/settings/support" and its row in the settings hub.
class SupportModule final : public FeatureModule
{
public:
    // The screen starts the remote-support tools through `launcher`; `router`
    // takes it back.
    SupportModule(SupportLauncher &launcher, AppRouter &router)
        : m_launcher(launcher)
        , m_router(router)
    {
    }
    QString name() const override { return QStringLiteral("support"); }
    void install(FeatureRegistry &registry) override;

private:
    SupportLauncher &m_launcher;
    AppRouter &m_router;
};

} // namespace velmora::pos
