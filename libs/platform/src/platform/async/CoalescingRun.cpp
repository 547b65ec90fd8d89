#include "platform/async/CoalescingRun.h"

#include "platform/async/Detached.h"

#include <utility>

namespace velmora::platform {

CoalescingRun::CoalescingRun(std::function<QCoro::Task<>()> work)
    : m_work(std::move(work))
{
}

QCoro::Task<> CoalescingRun::run()
{
    std::shared_ptr<Round> mine;
    if (m_running) {
        if (!m_next)
            m_next = std::make_shared<Round>();
        mine = m_next;
    } else {
        mine = std::make_shared<Round>();
        m_running = true;
        // The rounds are driven apart from any caller, so the first caller
        // is not kept waiting for the rounds of those who came after it.
        startDetached(drive(mine), "coalesced run");
    }
    co_await mine->done.wait();
    if (mine->failure)
        std::rethrow_exception(mine->failure);
}

QCoro::Task<> CoalescingRun::drive(std::shared_ptr<Round> round)
{
    while (round) {
        try {
            co_await m_work();
        } catch (...) {
            round->failure = std::current_exception();
        }
        round->done.open();
        round = std::exchange(m_next, nullptr);
    }
    m_running = false;
}

} // namespace velmora::platform
