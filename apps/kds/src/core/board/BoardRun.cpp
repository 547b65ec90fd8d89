/*
 * Turns the sign-in's change signal into start and stop calls by comparing each stage with the
 * last one seen.
 */
#include "core/board/BoardRun.h"

#include "core/auth/AuthService.h"

namespace velmora::kds {

BoardRun::BoardRun(AuthService &auth, std::function<void()> start, std::function<void()> stop,
                   QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_start(std::move(start))
    , m_stop(std::move(stop))
    // The stage before the first change is the last one seen.
    , m_lastStage(auth.state().stage)
{
    connect(&m_auth, &AuthService::changed, this, &BoardRun::onAuthChanged);
}

void BoardRun::onAuthChanged()
{
    const AuthStage stage = m_auth.state().stage;
    // Stored before either callback runs, so a further change signalled from inside one is
    // compared with the new stage and does not start or stop twice.
    const AuthStage last = std::exchange(m_lastStage, stage);
    if (stage == AuthStage::ready && last != AuthStage::ready)
        m_start();
    else if (last == AuthStage::ready && stage != AuthStage::ready)
        m_stop();
}

} // namespace velmora::kds
