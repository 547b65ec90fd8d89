/*
 * Beats once a second with a single-shot timer that is armed anew after each beat, its delay read
 * afresh from the clock.
 */
#include "ui/board/BoardTicker.h"

namespace velmora::kds {

BoardTicker::BoardTicker(Clock clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &BoardTicker::tick);
}

void BoardTicker::start()
{
    m_running = true;
    schedule();
}

void BoardTicker::stop()
{
    m_running = false;
    m_timer.stop();
}

std::chrono::milliseconds BoardTicker::untilNextSecond(const QDateTime &now)
{
    // The second modulo keeps times before 1970 in range: -1 ms gives 999 past, so 1 ms to wait.
    const qint64 past = ((now.toMSecsSinceEpoch() % 1000) + 1000) % 1000;
    return std::chrono::milliseconds(1000 - past);
}

std::chrono::milliseconds BoardTicker::scheduled() const
{
    return m_scheduled;
}

void BoardTicker::tick()
{
    emit ticked(m_clock());
    // Checked after the signal, so a slot that calls stop() ends the beat.
    if (m_running)
        schedule();
}

void BoardTicker::schedule()
{
    m_scheduled = untilNextSecond(m_clock());
    m_timer.start(m_scheduled);
}

} // namespace velmora::kds
