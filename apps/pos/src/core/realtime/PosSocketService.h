#pragma once

#include "core/realtime/RealtimeInterfaces.h"
#include "core/realtime/RealtimeConnection.h"
#include "core/realtime/RealtimeListeners.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class AppSecureStorage;
}

namespace velmora::pos {

class SyncTicker;

// The terminal's one client of the back end's realtime socket. While a staff
// member is signed in with a tenant it keeps the "/realtime" namespace open
// (the access token in the auth payload and as a bearer header), reconnects on
// its own schedule (5, 10, 15 … 60 s after each failure, a 30 s watchdog
// behind it), turns each event into a notification record and hands it to the
// callbacks registered for its kind. The server's order events start the
// open-orders pull. It only listens: nothing is sent over the socket.
//
// Tokens are refreshed through the HTTP client's shared refresh before every
// connection attempt, so a reconnect and a request meeting a 401 at once spend
// the single-use refresh token once. No token reaches a log line.
class PosSocketService final : public QObject,
                               public PosSocketServiceInterface,
                               public RealtimeListeners
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kWatchdogInterval{30};
    static inline const QString kNamespace = QStringLiteral("/realtime");

    // What the service reaches outside itself; each but the pull has the
    // program's default.
    struct Environment
    {
        // The realtime origin ("https://host:port"); the program's resolved one.
        QString origin;
        RealtimeConnectionFactory openConnection;
        // Spends a refresh token; the new access token (stored), or none.
        std::function<QCoro::Task<std::optional<QString>>(QString refreshToken)> refresh;
        // The 30 s watchdog's ticker.
        std::function<std::unique_ptr<SyncTicker>()> makeWatchdog;
        // Runs `then` once after the delay, on the event loop.
        std::function<void(std::chrono::seconds delay, std::function<void()> then)> schedule;
        // Starts the open-orders pull, not waited for (the one without a
        // default: the owner hands in its sync service's).
        std::function<void()> pullOpenOrders;
    };

    // Unset members of `environment` take the program's defaults: tokens are
    // refreshed through `api`. The tokens are read from `storage`. Both
    // outlive the service. Without the pull it throws std::invalid_argument.
    PosSocketService(velmora::platform::ApiClient &api,
                     velmora::platform::AppSecureStorage &storage, Environment environment,
                     QObject *parent = nullptr);
    ~PosSocketService() override;

    // Connects when not connected; starts the watchdog.
    QCoro::Task<> connect() override;
    // Stops the watchdog and closes the socket; a pending reconnect stays.
    void disconnect() override;

    // At the program's end: closes the socket quietly and reconnects no more.
    void dispose();

    bool isConnected() const override { return m_connected; }

    Handle addOrderListener(OrderCallback callback) override;
    void removeOrderListener(Handle handle) override;
    Handle addItemsAddedListener(ItemsAddedCallback callback) override;
    void removeItemsAddedListener(Handle handle) override;
    Handle addItemDeletedListener(ItemDeletedCallback callback) override;
    void removeItemDeletedListener(Handle handle) override;
    Handle addLowStockListener(LowStockCallback callback) override;
    void removeLowStockListener(Handle handle) override;
    Handle addStatusListener(StatusCallback callback) override;
    void removeStatusListener(Handle handle) override;

    // A waiter order taken by this terminal's local-network server, handed to
    // the order callbacks as if it had come over the socket. A callback that
    // throws is logged and the next one still runs.
    void dispatchExternalOrder(const QrOrderNotification &order);

    // The delay before the next reconnect, in seconds: min((attempt + 1) × 5, 60).
    static int reconnectDelaySeconds(qint64 attempt);

    // For tests and the status screen.
    qint64 reconnectAttempt() const { return m_reconnectAttempt; }
    bool reconnectScheduled() const { return m_reconnectScheduled; }
    bool hasSocket() const { return m_socket != nullptr; }
    bool watchdogRunning() const { return m_watchdog != nullptr; }

private:
    QCoro::Task<bool> refreshTokens();
    QCoro::Task<std::optional<QString>> storedAccessToken();
    void openSocket(const QString &token);
    void disposeSocket();
    void startWatchdog();
    void onConnected();
    void onDisconnected();
    void onConnectError(const QString &message);
    void scheduleReconnect(int seconds);
    QCoro::Task<> reconnect();
    void onEvent(const QString &event, const QJsonArray &args);
    void handleOrderCreated(const QJsonArray &args);
    void handleItemsAdded(const QJsonArray &args);
    void handleItemDeleted(const QJsonArray &args);
    void handleBillRequested(const QJsonArray &args);
    void handleManagerCall(const QJsonArray &args);
    void handleInventoryLow(const QJsonArray &args);
    void runStatusListeners();

    velmora::platform::AppSecureStorage &m_storage;
    Environment m_env;
    std::unique_ptr<RealtimeConnection> m_socket;
    std::unique_ptr<SyncTicker> m_watchdog;
    bool m_connected = false;
    qint64 m_reconnectAttempt = 0;
    bool m_reconnectScheduled = false;
    bool m_insecureReported = false;
    bool m_disposed = false;

    ListenerList<const QrOrderNotification &> m_orderListeners;
    ListenerList<> m_statusListeners;
    ListenerList<const ItemsAddedNotification &> m_itemsAddedListeners;
    ListenerList<const ItemDeletedNotification &> m_itemDeletedListeners;
    ListenerList<const LowStockNotification &> m_lowStockListeners;
};

} // namespace velmora::pos
