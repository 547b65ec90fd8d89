/*
 * Holds one pending action behind a restartable single-shot timer, so a burst of restarts ends in
 * one run of the last action given.
 */
#include "features/customers/SearchDebounce.h"

#include <QTimer>

namespace velmora::pos {

namespace {

class TimerDebounce final : public SearchDebounce
{
public:
    TimerDebounce()
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(kPauseMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_action)
                m_action();
        });
    }
    void restart(std::function<void()> action) override
    {
        // The new action replaces the waiting one, and starting a running QTimer begins its 350 ms
        // again.
        m_action = std::move(action);
        m_timer.start();
    }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
    std::function<void()> m_action;
};

} // namespace

std::unique_ptr<SearchDebounce> timerDebounce()
{
    return std::make_unique<TimerDebounce>();
}

} // namespace velmora::pos
