#pragma once

#include <functional>
#include <memory>

namespace velmora::pos {

// Runs an action once, a fixed time after the last restart; stop() drops it.
// The customer pickers search through one, so tests can pass a manual clock.
class SearchDebounce
{
public:
    static constexpr int kPauseMs = 350;

    virtual ~SearchDebounce() = default;
    virtual void restart(std::function<void()> action) = 0;
    virtual void stop() = 0;
};

// The pause as a single-shot timer of kPauseMs on the event loop.
std::unique_ptr<SearchDebounce> timerDebounce();

} // namespace velmora::pos
