#include "ui/widgets/OneShotTimer.h"

namespace velmora::kds {

QtOneShotTimer::QtOneShotTimer()
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // The callback may start the timer again: it runs on a copy.
        const std::function<void()> run = std::exchange(m_onTimeout, {});
        if (run)
            run();
    });
}

void QtOneShotTimer::start(std::chrono::milliseconds delay, std::function<void()> onTimeout)
{
    m_onTimeout = std::move(onTimeout);
    m_timer.start(delay);
}

void QtOneShotTimer::cancel()
{
    m_timer.stop();
    m_onTimeout = {};
}

} // namespace velmora::kds
