#pragma once

#include "features/module/FeatureModule.h"

class SessionInterface;

// The splash page at "/", the first page the router shows.
class SplashModule final : public FeatureModule
{
public:
    // The splash restores `session` before it leaves.
    explicit SplashModule(SessionInterface &session)
        : m_session(session)
    {
    }
    QString name() const override { return QStringLiteral("splash"); }
    void install(FeatureRegistry &registry) override;

private:
    SessionInterface &m_session;
};
