#pragma once

#include <QCoroTask>

#include <coroutine>
#include <deque>

// Lets coroutines on the event loop run a critical section one at a time, in the
// order they arrived. No threads are involved: this only keeps two awaited
// read-change-write sequences from interleaving.
//
//     auto turn = co_await gate.enter();   // released when `turn` goes away
class SerialGate {
public:
    class Turn {
    public:
        explicit Turn(SerialGate *gate) : m_gate(gate) {}
        Turn(Turn &&other) noexcept : m_gate(std::exchange(other.m_gate, nullptr)) {}
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        Turn &operator=(Turn &&) = delete;
        ~Turn()
        {
            if (m_gate)
                m_gate->leave();
        }

    private:
        SerialGate *m_gate;
    };

    class Awaiter {
    public:
        explicit Awaiter(SerialGate &gate) : m_gate(gate) {}
        bool await_ready() noexcept
        {
            if (m_gate.m_busy)
                return false;
            m_gate.m_busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { m_gate.m_waiters.push_back(waiter); }
        Turn await_resume() noexcept { return Turn(&m_gate); }

    private:
        SerialGate &m_gate;
    };

    Awaiter enter() { return Awaiter(*this); }
    bool isBusy() const { return m_busy; }

private:
    // Hands the gate to the next waiter (it stays busy) from the event loop, so
    // a long queue never nests resumptions on the stack.
    void leave();

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};
