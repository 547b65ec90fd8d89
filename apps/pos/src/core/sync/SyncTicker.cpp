/*
 * Forwards a repeating QTimer's timeout as tick, so the first tick comes one full interval after
 * start, not at once.
 */
#include "core/sync/SyncTicker.h"

namespace velmora::pos {

IntervalTicker::IntervalTicker(std::chrono::milliseconds interval, QObject *parent)
    : SyncTicker(parent)
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &SyncTicker::tick);
}

void IntervalTicker::start()
{
    // On a running timer this begins the interval anew.
    m_timer.start();
}

void IntervalTicker::stop()
{
    m_timer.stop();
}

} // namespace velmora::pos
