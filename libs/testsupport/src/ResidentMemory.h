#pragma once

#include <QFile>
#include <QList>
#include <QObject>
#include <QTimer>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>

// The process's resident memory now, in bytes.
inline qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// Sanitizers keep freed memory aside for a while (AddressSanitizer's
// quarantine holds up to 256 MiB by default), so their figures carry that on
// top of what a reply holds: a large answer read in pieces leaves each piece
// there. A reply that is not bounded at all still goes far past it. The test
// code itself is built without them, so it asks the process whether their
// runtime is loaded.
inline qint64 sanitizerSlack()
{
    return ::dlsym(RTLD_DEFAULT, "__asan_init") ? 256 * 1024 * 1024 : 0;
}

// The highest resident memory above what it was when this was made, sampled
// every 2 ms on the event loop while the code under test waits on it.
class PeakResidentGrowth
{
public:
    PeakResidentGrowth()
        : m_before(residentBytes())
        , m_peak(m_before)
    {
        QObject::connect(&m_sampler, &QTimer::timeout, [this] { sample(); });
        m_sampler.start(2);
    }

    qint64 bytes()
    {
        sample();
        return m_peak - m_before;
    }

private:
    void sample() { m_peak = std::max(m_peak, residentBytes()); }

    qint64 m_before;
    qint64 m_peak;
    QTimer m_sampler;
};
