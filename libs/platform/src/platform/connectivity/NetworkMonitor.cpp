/*
 * Reports the kinds of active network connections, from Qt's network information where a backend
 * loads, else from the interface list polled every five seconds. Signals and timer both lead to
 * recheck, which compares a fresh list with the last one and emits only on a difference.
 * activeKinds reads afresh and leaves that last list alone.
 */
#include "platform/connectivity/NetworkMonitor.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

namespace velmora::platform {

bool NetworkMonitor::anyConnection(const QStringList &kinds)
{
    // An empty list counts as no connection, while {"none", "wifi"} counts as connected.
    for (const QString &kind : kinds)
        if (kind != QLatin1String("none"))
            return true;
    return false;
}

SystemNetworkMonitor::SystemNetworkMonitor(QObject *parent)
    : NetworkMonitor(parent)
{
    m_hasBackend =
            QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (m_hasBackend) {
        QNetworkInformation *info = QNetworkInformation::instance();
        connect(info, &QNetworkInformation::reachabilityChanged, this,
                &SystemNetworkMonitor::recheck);
        connect(info, &QNetworkInformation::transportMediumChanged, this,
                &SystemNetworkMonitor::recheck);
    } else {
        m_poll.setInterval(5000);
        connect(&m_poll, &QTimer::timeout, this, &SystemNetworkMonitor::recheck);
        m_poll.start();
    }
    // This is the baseline and is not signalled; a caller that needs the starting state asks
    // activeKinds.
    m_last = currentKinds();
}

QCoro::Task<QStringList> SystemNetworkMonitor::activeKinds()
{
    co_return currentKinds();
}

void SystemNetworkMonitor::recheck()
{
    const QStringList kinds = currentKinds();
    if (kinds == m_last)
        return;
    m_last = kinds;
    emit kindsChanged(kinds);
}

namespace {
QStringList interfaceKinds()
{
    // The first interface that is up, running, not loopback and has an address decides, so the
    // list holds one kind even when several are connected.
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack) || iface.addressEntries().isEmpty())
            continue;
        switch (iface.type()) {
        case QNetworkInterface::Ethernet: return {QStringLiteral("ethernet")};
        case QNetworkInterface::Wifi: return {QStringLiteral("wifi")};
        default: return {QStringLiteral("other")};
        }
    }
    return {QStringLiteral("none")};
}
} // namespace

QStringList SystemNetworkMonitor::currentKinds() const
{
    if (!m_hasBackend)
        return interfaceKinds();
    const QNetworkInformation *info = QNetworkInformation::instance();
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected: return {QStringLiteral("none")};
    // Unknown says nothing either way, so the interfaces decide rather than a loss being reported.
    case QNetworkInformation::Reachability::Unknown: return interfaceKinds();
    // Local and site reachability count as connected just as online does; what remains is to name
    // the medium.
    default: break;
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet: return {QStringLiteral("ethernet")};
    case QNetworkInformation::TransportMedium::WiFi: return {QStringLiteral("wifi")};
    case QNetworkInformation::TransportMedium::Cellular: return {QStringLiteral("mobile")};
    case QNetworkInformation::TransportMedium::Bluetooth: return {QStringLiteral("bluetooth")};
    default: return {QStringLiteral("other")};
    }
}

} // namespace velmora::platform
