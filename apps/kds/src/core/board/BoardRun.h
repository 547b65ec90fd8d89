#pragma once

#include "core/auth/AuthState.h"

#include <QObject>

#include <functional>

namespace velmora::kds {

class AuthService;

// Runs the board exactly while the sign-in is ready: each change of the stage
// to ready (a restored session at start, a sign-in) starts it, each change
// away from ready (sign-out, a session whose renewal failed) stops it. Changes
// within a stage (loading, an error shown) do neither.
class BoardRun : public QObject
{
    Q_OBJECT
public:
    BoardRun(AuthService &auth, std::function<void()> start, std::function<void()> stop,
             QObject *parent = nullptr);

private:
    void onAuthChanged();

    AuthService &m_auth;
    std::function<void()> m_start;
    std::function<void()> m_stop;
    AuthStage m_lastStage;
};

} // namespace velmora::kds
