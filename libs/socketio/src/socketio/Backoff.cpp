/*
 * Computes how long to wait before each reconnection attempt. The constructor forces its arguments
 * into a usable range, so next() can rely on 0 <= minimum <= maximum.
 */
#include "Backoff.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace velmora::socketio {

Backoff::Backoff(int minMs, int maxMs, double randomization, std::function<double()> random)
    : m_minMs(std::max(0, minMs))
    , m_maxMs(std::max(std::max(0, minMs), maxMs))
    , m_randomization(std::clamp(randomization, 0.0, 1.0))
    , m_random(std::move(random))
{
}

int Backoff::next()
{
    // Past 2^30 the doubling only overflows; the maximum has long been reached.
    const double doubled = double(m_minMs) * std::pow(2.0, std::min(m_attempts, 30));
    ++m_attempts;
    // With 1000 and 5000 ms the delays run 1000, 2000, 4000, 5000, 5000.
    double delay = std::min(doubled, double(m_maxMs));
    if (m_randomization > 0) {
        const double r = m_random ? std::clamp(m_random(), 0.0, 1.0)
                                  : QRandomGenerator::global()->generateDouble();
        // r from 0 to 1 becomes a factor from -1 to 1: 1000 ms with a randomization of 0.5 lands
        // between 500 and 1500. The clamp below still holds the maximum.
        delay += delay * m_randomization * (2 * r - 1);
    }
    return int(std::lround(std::clamp(delay, 0.0, double(m_maxMs))));
}

} // namespace velmora::socketio
