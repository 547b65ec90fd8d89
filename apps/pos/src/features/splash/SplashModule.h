#pragma once

#include "features/module/FeatureModule.h"

namespace velmora::pos {

class AppRouter;
class DesignScale;
class SessionInterface;

// The splash page at "/", the first page the router shows.
class SplashModule final : public FeatureModule
{
public:
    // The splash restores `session` before it leaves; it is drawn to `scale`.
    SplashModule(SessionInterface &session, DesignScale &scale, AppRouter &router)
        : m_session(session)
        , m_scale(scale)
        , m_router(router)
    {
    }
    QString name() const override { return QStringLiteral("splash"); }
    void install(FeatureRegistry &registry) override;

private:
    SessionInterface &m_session;
    DesignScale &m_scale;
    AppRouter &m_router;
};

} // namespace velmora::pos
