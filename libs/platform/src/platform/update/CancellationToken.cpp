/*
 * Carries one cancellation to all copies of a token, setting flag and reason before the signal
 * goes out.
 */
#include "CancellationToken.h"

namespace velmora::platform {

CancellationToken::CancellationToken()
    : m_state(std::make_shared<State>())
{
}

void CancellationToken::cancel(const QString &reason)
{
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    m_state->reason = reason;
    emit m_state->signal.cancelled(reason);
}

} // namespace velmora::platform
