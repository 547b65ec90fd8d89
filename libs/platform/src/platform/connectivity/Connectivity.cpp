/*
 * Reduces lists of connection kinds to one connected flag. The constructor subscribes before it
 * starts the query, and both paths end in set, which emits when the flag is first known or flips.
 */
#include "platform/connectivity/Connectivity.h"

#include "platform/async/Detached.h"

#include <QDebug>
#include <QPointer>

namespace velmora::platform {

ConnectivityWatcher::ConnectivityWatcher(NetworkMonitor &monitor, QObject *parent)
    : QObject(parent)
    , m_monitor(monitor)
{
    connect(&m_monitor, &NetworkMonitor::kindsChanged, this, &ConnectivityWatcher::set);
    startDetached(queryOnce(), "connectivity query");
}

QCoro::Task<> ConnectivityWatcher::queryOnce()
{
    QPointer<ConnectivityWatcher> self(this);
    try {
        const QStringList kinds = co_await m_monitor.activeKinds();
        // After the await the watcher may be gone, or a reported change, newer than this answer,
        // may have set the value.
        if (self && !m_value)
            set(kinds);
    } catch (const std::exception &error) {
        qWarning() << "Connectivity query failed:" << error.what();
    }
}

void ConnectivityWatcher::set(const QStringList &kinds)
{
    const bool connected = NetworkMonitor::anyConnection(kinds);
    const bool first = !m_value.has_value();
    if (!first && *m_value == connected)
        return;
    m_value = connected;
    emit changed(connected);
}

} // namespace velmora::platform
