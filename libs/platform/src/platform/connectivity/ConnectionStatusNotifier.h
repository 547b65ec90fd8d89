#pragma once

#include "platform/api/ApiException.h"
#include "platform/connectivity/NetworkMonitor.h"

#include <QObject>
#include <QTimer>

#include <QCoroTask>

namespace velmora::platform {

class ApiClient;

// Whether the back-end server answers.
enum class ConnectionStatus { online, serverDown, offline };
QString toString(ConnectionStatus status); // "ConnectionStatus.online", ...

// Keeps the server's state by a health check (GET "/health/live") at start,
// every 30 s, on every network change and when a server call fails for a
// connection reason. It follows the answers and failures of its back-end client.
class ConnectionStatusNotifier : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int checkIntervalMs = 30'000;
        int healthTimeoutMs = 5'000; // receive time-out of the health check
    };

    ConnectionStatusNotifier(ApiClient &api, NetworkMonitor &monitor, Options options,
                             QObject *parent = nullptr);
    ConnectionStatusNotifier(ApiClient &api, NetworkMonitor &monitor, QObject *parent = nullptr)
        : ConnectionStatusNotifier(api, monitor, Options{}, parent)
    {
    }
    ~ConnectionStatusNotifier() override;

    ConnectionStatus state() const { return m_state; }
    bool isBusy() const { return m_busy; }

    // One health check; returns at once when one is already running. Never throws.
    QCoro::Task<> refresh();
    // A server call was answered.
    void markOnline();
    // A server call failed: a connection error or a time-out starts a check.
    void markFailure(const ApiException &failure);
    // Stops the timer and the subscriptions.
    void dispose();

signals:
    void changed(ConnectionStatus status);

private:
    QCoro::Task<> start();
    void setState(ConnectionStatus status);
    void refreshInBackground();

    ApiClient &m_api;
    NetworkMonitor &m_monitor;
    Options m_options;
    ConnectionStatus m_state = ConnectionStatus::online;
    bool m_busy = false;
    bool m_disposed = false;
    QTimer m_timer;
    QMetaObject::Connection m_subscription;
    QMetaObject::Connection m_answered;
    QMetaObject::Connection m_failed;
};

} // namespace velmora::platform
