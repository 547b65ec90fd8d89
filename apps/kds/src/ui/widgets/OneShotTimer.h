#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace velmora::kds {

// A one-shot wait a screen starts again and again (a check after a pause in
// typing). Tests put in one they fire by hand.
class OneShotTimer
{
public:
    virtual ~OneShotTimer() = default;
    // Starts a new wait in place of any pending one.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) = 0;
    virtual void cancel() = 0;
    virtual bool isPending() const = 0;
};

// On the event loop's clock.
class QtOneShotTimer final : public OneShotTimer
{
public:
    QtOneShotTimer();
    void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override;
    void cancel() override;
    bool isPending() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_onTimeout;
};

using OneShotTimerFactory = std::function<std::unique_ptr<OneShotTimer>()>;

} // namespace velmora::kds
