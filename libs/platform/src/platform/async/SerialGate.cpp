/*
 * Passes on a place in the line that was never awaited, so those behind it still get their turn.
 */
#include "platform/async/SerialGate.h"

#include "platform/async/Detached.h"

namespace velmora::platform {

namespace {
QCoro::Task<> openAfter(std::shared_ptr<AsyncGate> previous, std::shared_ptr<AsyncGate> next)
{
    co_await previous->wait();
    next->open();
}
} // namespace

SerialGate::Awaiter::~Awaiter()
{
    // Empty once await_resume has moved the place into a Turn.
    if (!m_mine)
        return;
    if (m_previous->isOpen())
        m_mine->open();
    else
        startDetached(openAfter(std::move(m_previous), std::move(m_mine)),
                      "passing on a serial place");
}

} // namespace velmora::platform
