#pragma once

#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

namespace velmora::platform {

// A gate that coroutines on the event loop wait at until it is opened; once
// open it stays open and later waits pass at once.
//
//     co_await gate.wait();   // elsewhere: gate.open();
//
// Opening resumes the waiters in the order they arrived, each from the event
// loop (never inside the code that opened the gate), so a long queue does not
// nest resumptions on the stack. A gate destroyed while coroutines wait at it
// never resumes them: whoever owns the gate must outlive the coroutines that
// wait at it, or open it first.
class AsyncGate
{
public:
    AsyncGate() = default;
    AsyncGate(const AsyncGate &) = delete;
    AsyncGate &operator=(const AsyncGate &) = delete;

    class Awaiter
    {
    public:
        explicit Awaiter(AsyncGate &gate)
            : m_gate(gate)
        {
        }
        bool await_ready() const noexcept { return m_gate.m_open; }
        void await_suspend(std::coroutine_handle<> waiter) { m_gate.m_waiters.push_back(waiter); }
        void await_resume() const noexcept { }

    private:
        AsyncGate &m_gate;
    };

    Awaiter wait() { return Awaiter(*this); }
    void open();
    bool isOpen() const { return m_open; }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

// Opens a gate when it goes away, however the scope that holds it is left (a
// failure included), so whoever waits behind it is never stuck.
class AsyncGateOpener
{
public:
    explicit AsyncGateOpener(std::shared_ptr<AsyncGate> gate)
        : m_gate(std::move(gate))
    {
    }
    AsyncGateOpener(AsyncGateOpener &&other) noexcept = default;
    AsyncGateOpener &operator=(AsyncGateOpener &&other) noexcept
    {
        if (this != &other) {
            release();
            m_gate = std::move(other.m_gate);
        }
        return *this;
    }
    AsyncGateOpener(const AsyncGateOpener &) = delete;
    AsyncGateOpener &operator=(const AsyncGateOpener &) = delete;
    ~AsyncGateOpener() { release(); }

private:
    void release()
    {
        if (m_gate)
            std::exchange(m_gate, nullptr)->open();
    }

    std::shared_ptr<AsyncGate> m_gate;
};

} // namespace velmora::platform
