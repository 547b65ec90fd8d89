#pragma once

#include <functional>

namespace velmora::socketio {

// Delays between reconnection attempts: the base delay doubled per attempt up
// to the maximum, then moved by up to ±randomization of itself so that many
// clients dropped at once do not come back at the same moment.
class Backoff
{
public:
    // `random` gives numbers in [0, 1); empty uses the system's generator.
    Backoff(int minMs, int maxMs, double randomization, std::function<double()> random = {});

    // The delay before the next attempt; counts the attempt.
    int next();
    int attempts() const { return m_attempts; }
    void reset() { m_attempts = 0; }

private:
    int m_minMs;
    int m_maxMs;
    double m_randomization;
    std::function<double()> m_random;
    int m_attempts = 0;
};

} // namespace velmora::socketio
