#pragma once

#include "core/models/KdsOrder.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace velmora::kds {

// The board's one clock beat: fires at each whole second of the clock it is
// given and schedules the next beat from that clock at every beat, so the
// board never drifts from it over days and a changed clock shows at the next
// beat. Every card and the top bar's clock take their time from it.
class BoardTicker : public QObject
{
    Q_OBJECT
public:
    explicit BoardTicker(Clock clock, QObject *parent = nullptr);

    void start();
    void stop();
    bool running() const { return m_running; }
    QDateTime now() const { return m_clock(); }

    // The time from `now` to the next whole second (a whole second: a full one).
    static std::chrono::milliseconds untilNextSecond(const QDateTime &now);
    // The delay the timer runs now.
    std::chrono::milliseconds scheduled() const;

    // One beat: what the timer runs (tests run it with their clock).
    void tick();

signals:
    void ticked(const QDateTime &now);

private:
    void schedule();

    Clock m_clock;
    QTimer m_timer;
    std::chrono::milliseconds m_scheduled{0};
    bool m_running = false;
};

} // namespace velmora::kds
