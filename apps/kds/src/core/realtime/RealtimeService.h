#pragma once

#include "core/models/KdsOrder.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora::platform {
class AppSecureStorage;
}

namespace velmora::socketio {
class Client;
class Socket;
} // namespace velmora::socketio

namespace velmora::kds {

// One order event of the back end: its name and the order as a map.
struct RealtimeEvent
{
    QString name;
    QJsonObject data;
};

// The display's Socket.IO connection to "/realtime": it forwards the three
// order events whose payload carries the order as "data" (anything else is
// dropped) and says when it connects and disconnects. It never changes the
// board itself.
//
// Each socket takes the access token stored when it is built. The library
// reconnects by itself every 2 to 10 s without end. When the server refuses
// the connection or ends it ("io server disconnect", after which the library
// does not come back), the token is renewed at most once per 30 s through the
// shared client's single refresh, so a request meeting a 401 at the same time
// spends the single-use refresh token once, and a new socket is built with the
// new token; a server's ending inside the window is retried when the window
// ends. A renewal that fails deletes nothing here and ends no session. A plain
// ws address on another machine opens nothing: the token would travel in clear.
class RealtimeService : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kRenewalWindow{30};
    static constexpr int kReconnectDelayMs = 2000;
    static constexpr int kReconnectDelayMaxMs = 10000;
    static inline const QString kNamespace = QStringLiteral("/realtime");

    struct Environment
    {
        QString origin; // the server's origin (kRealtimeUrl)
        velmora::platform::AppSecureStorage *storage = nullptr;
        // Spends a refresh token; the new access token (stored), or none.
        std::function<QCoro::Task<std::optional<QString>>(QString refreshToken)> refresh;
        Clock clock = systemClock();
    };

    explicit RealtimeService(Environment environment, QObject *parent = nullptr);
    ~RealtimeService() override;

    // Replaces the socket by a new one with the stored access token (else
    // `fallbackToken`) and connects it.
    QCoro::Task<> buildSocket(std::optional<QString> fallbackToken = std::nullopt);
    // Drops the socket; nothing more is heard until the next build.
    void releaseSocket();
    // The throttled renewal: skipped while one runs or within 30 s of the last.
    QCoro::Task<> tryRefreshAndReconnect();
    // Ends the service: no socket, nothing more emitted.
    void dispose();

    bool hasSocket() const { return m_client != nullptr; }
    bool isConnected() const;
    int renewalsStarted() const { return m_renewalsStarted; }

signals:
    void eventReceived(const kds::RealtimeEvent &event);
    void connectionChanged(bool connected);

private:
    void forward(const QString &name, const QJsonArray &args);
    void onServerEnded();

    Environment m_env;
    std::unique_ptr<velmora::socketio::Client> m_client;
    QPointer<velmora::socketio::Socket> m_socket;
    bool m_renewing = false;
    std::optional<QDateTime> m_lastRenewal;
    QTimer m_retryAtWindowEnd;
    bool m_disposed = false;
    int m_renewalsStarted = 0;
    // Bumped on every build and release: a build that finished reading the
    // store after a newer one (or a release) opens nothing.
    quint64 m_generation = 0;
};

} // namespace velmora::kds
