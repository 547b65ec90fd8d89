/*
 * Derives one connection status from three sources: a check at the start, on a timer and on
 * network changes, and the outcome of ordinary API calls. The check asks the monitor for active
 * connections first and the server's health address second. An answered call sets online directly,
 * while a failed one at most starts a check. Every path ends in setState, which announces real
 * changes only.
 */
#include "platform/connectivity/ConnectionStatusNotifier.h"

#include "platform/api/ApiClient.h"
#include "platform/async/Detached.h"

#include <QDebug>
#include <QPointer>

namespace velmora::platform {

QString toString(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::online: return QStringLiteral("ConnectionStatus.online");
    case ConnectionStatus::serverDown: return QStringLiteral("ConnectionStatus.serverDown");
    case ConnectionStatus::offline: return QStringLiteral("ConnectionStatus.offline");
    }
    return {};
}

ConnectionStatusNotifier::ConnectionStatusNotifier(ApiClient &api, NetworkMonitor &monitor,
                                                   Options options, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_monitor(monitor)
    , m_options(options)
{
    m_answered = connect(&m_api, &ApiClient::answered, this, &ConnectionStatusNotifier::markOnline);
    m_failed = connect(&m_api, &ApiClient::failed, this, &ConnectionStatusNotifier::markFailure);
    m_timer.setInterval(m_options.checkIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ConnectionStatusNotifier::refreshInBackground);
    startDetached(start(), "connection status start");
}

ConnectionStatusNotifier::~ConnectionStatusNotifier()
{
    dispose();
}

void ConnectionStatusNotifier::dispose()
{
    // Tells a start() still waiting for its first check not to start the timer or subscribe
    // afterwards.
    m_disposed = true;
    m_timer.stop();
    disconnect(m_subscription);
    disconnect(m_answered);
    disconnect(m_failed);
}

QCoro::Task<> ConnectionStatusNotifier::start()
{
    // Turns null if the notifier is destroyed during the wait, so it is tested before any member
    // is touched.
    QPointer<ConnectionStatusNotifier> self(this);
    co_await refresh();
    // The timer and the subscription start even when that first check failed
    // (the network query included), so a terminal never stops checking.
    if (!self || m_disposed)
        co_return;
    m_timer.start();
    m_subscription = connect(&m_monitor, &NetworkMonitor::kindsChanged, this,
                             &ConnectionStatusNotifier::refreshInBackground);
}

void ConnectionStatusNotifier::refreshInBackground()
{
    startDetached(refresh(), "connection check");
}

QCoro::Task<> ConnectionStatusNotifier::refresh()
{
    // A check asked for while one is running is dropped, not queued; the running one sets the
    // status.
    if (m_busy)
        co_return;
    m_busy = true;
    QPointer<ConnectionStatusNotifier> self(this);

    QStringList kinds;
    bool queried = false;
    try {
        kinds = co_await m_monitor.activeKinds();
        queried = true;
    } catch (const std::exception &error) {
        qWarning() << "Health check: the network query failed:" << error.what();
    }
    if (!self)
        co_return;
    // A failed query says nothing about the network, so the last status stays. The busy mark must
    // still be cleared, or every later check would return at once.
    if (!queried) {
        m_busy = false;
        co_return;
    }
    if (!NetworkMonitor::anyConnection(kinds)) {
        setState(ConnectionStatus::offline);
        m_busy = false;
        co_return;
    }

    const ApiRequestOptions options{
            .silent = true, .noAuth = true, .receiveTimeoutMs = m_options.healthTimeoutMs};
    bool healthy = false;
    try {
        const ApiResponse answer =
                co_await m_api.getResponse(QStringLiteral("/health/live"), {}, options);
        // Only 200 counts as healthy: a 204 or a thrown failure both give serverDown, since a
        // connection was found above.
        healthy = answer.status == 200;
    } catch (const std::exception &) {
        healthy = false;
    }
    if (!self)
        co_return;
    setState(healthy ? ConnectionStatus::online : ConnectionStatus::serverDown);
    m_busy = false;
}

void ConnectionStatusNotifier::markOnline()
{
    setState(ConnectionStatus::online);
}

void ConnectionStatusNotifier::markFailure(const ApiException &failure)
{
    // Only a connection failure or a timeout casts doubt on the connection, and the check then
    // decides between offline and serverDown. Other kinds leave the status alone.
    switch (failure.kind()) {
    case ApiErrorKind::connectionError:
    case ApiErrorKind::connectionTimeout:
    case ApiErrorKind::sendTimeout:
    case ApiErrorKind::receiveTimeout: refreshInBackground(); break;
    default: break;
    }
}

void ConnectionStatusNotifier::setState(ConnectionStatus status)
{
    if (m_state == status)
        return;
    // Stored before the signal, so a slot that leads back here is compared with the new status.
    m_state = status;
    emit changed(status);
}

} // namespace velmora::platform
