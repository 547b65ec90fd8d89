#pragma once

#include "platform/async/AsyncGate.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>

namespace velmora::platform {

// Runs one piece of work (a pull, a refresh) so that runs never overlap and a
// caller never gets a run that began before it asked:
//
//     CoalescingRun m_pull{[this] { return pullOnce(); }};
//     co_await m_pull.run();   // fails with that run's failure
//
// Asked while idle, the work starts at once. Asked while it runs, the caller
// waits; when the running round ends, one more round starts and serves every
// caller that asked in the meantime, however many. Each caller gets the end
// (or the failure) of its own round.
//
// The owner must outlive every round it started: a round is not cancelled
// when the owner goes away. `isRunning` tells whether one is under way.
class CoalescingRun
{
public:
    explicit CoalescingRun(std::function<QCoro::Task<>()> work);
    CoalescingRun(const CoalescingRun &) = delete;
    CoalescingRun &operator=(const CoalescingRun &) = delete;

    QCoro::Task<> run();
    bool isRunning() const { return m_running; }

private:
    struct Round
    {
        AsyncGate done;
        std::exception_ptr failure;
    };

    QCoro::Task<> drive(std::shared_ptr<Round> round);

    std::function<QCoro::Task<>()> m_work;
    bool m_running = false;
    // The round that starts when the running one ends; shared by its callers.
    std::shared_ptr<Round> m_next;
};

} // namespace velmora::platform
