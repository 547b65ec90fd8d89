/*
 * Holds one piece of work for the whole process and runs it at the first request, with a mutex
 * guarding both the work and its done flag.
 */
#include "common/TlsPreparation.h"

#include <QUrl>

#include <mutex>

namespace velmora::common {

namespace {
std::mutex g_mutex;
std::function<void()> g_work;
bool g_done = false;
} // namespace

void setTlsPreparation(std::function<void()> work)
{
    const std::lock_guard lock(g_mutex);
    g_work = std::move(work);
    g_done = false;
}

void prepareTls()
{
    const std::lock_guard lock(g_mutex);
    if (g_done || !g_work)
        return;
    // The lock is held while the work runs, so the work must not call these functions itself.
    g_done = true;
    g_work();
}

void prepareTlsFor(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        || scheme.compare(QLatin1String("wss"), Qt::CaseInsensitive) == 0)
        prepareTls();
}

} // namespace velmora::common
