#pragma once

#include "platform/async/AsyncGate.h"

#include <coroutine>
#include <memory>
#include <utility>

namespace velmora::platform {

// Lets coroutines on the event loop run a critical section one at a time, in the
// order they arrived. No threads are involved: this only keeps two awaited
// read-change-write sequences from interleaving.
//
//     auto turn = co_await gate.enter();   // released when `turn` goes away
//
// Each entry waits at the gate of the one before it and leaves a gate of its
// own for the next, opened when its turn ends (or when it never took it).
class SerialGate
{
public:
    using Turn = AsyncGateOpener;

    class Awaiter
    {
    public:
        Awaiter(std::shared_ptr<AsyncGate> previous, std::shared_ptr<AsyncGate> mine)
            : m_previous(std::move(previous))
            , m_mine(std::move(mine))
        {
        }
        Awaiter(const Awaiter &) = delete;
        Awaiter &operator=(const Awaiter &) = delete;
        // A place never awaited is passed on once the one before it is done.
        ~Awaiter();

        bool await_ready() const noexcept { return m_previous->isOpen(); }
        void await_suspend(std::coroutine_handle<> waiter)
        {
            m_previous->wait().await_suspend(waiter);
        }
        Turn await_resume() noexcept { return Turn(std::exchange(m_mine, nullptr)); }

    private:
        std::shared_ptr<AsyncGate> m_previous;
        std::shared_ptr<AsyncGate> m_mine;
    };

    // Takes the next place in the line at once; await it for the turn.
    Awaiter enter()
    {
        auto mine = std::make_shared<AsyncGate>();
        return Awaiter(std::exchange(m_tail, mine), mine);
    }
    bool isBusy() const { return !m_tail->isOpen(); }

private:
    static std::shared_ptr<AsyncGate> openGate()
    {
        auto gate = std::make_shared<AsyncGate>();
        gate->open();
        return gate;
    }

    std::shared_ptr<AsyncGate> m_tail = openGate();
};

} // namespace velmora::platform
