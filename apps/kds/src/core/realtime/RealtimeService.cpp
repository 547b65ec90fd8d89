/*
 * Keeps a socket to the server and hands its order events on as signals. buildSocket drops the
 * former socket, reads the access token and connects; a connect error or an end by the server
 * leads to tryRefreshAndReconnect, which obtains a new token and builds again, held back by
 * kRenewalWindow. releaseSocket raises m_generation, by which a build still waiting for the store
 * learns that it is out of date. After dispose no further socket is built.
 */
#include "core/realtime/RealtimeService.h"

#include "platform/api/ApiBase.h"
#include "platform/async/Detached.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"

#include "socketio/SocketIoClient.h"

#include <QDebug>
#include <QJsonArray>
#include <QUrl>

using namespace velmora::platform;

namespace velmora::kds {

namespace {

// buildSocket attaches a handler for each name listed here; other events are not forwarded.
const QStringList &orderEvents()
{
    static const QStringList names{QStringLiteral("order.created"), QStringLiteral("order.updated"),
                                   QStringLiteral("order.paid")};
    return names;
}

// The token goes in the handshake: only over TLS, or to this machine.
bool mayCarryToken(const QUrl &origin)
{
    // Only the scheme of a copy is rewritten, because the check is made in http terms; the socket
    // itself gets the address as configured.
    QUrl asHttp = origin;
    if (origin.scheme() == QLatin1String("ws"))
        asHttp.setScheme(QStringLiteral("http"));
    else if (origin.scheme() == QLatin1String("wss"))
        asHttp.setScheme(QStringLiteral("https"));
    return maySendTo(asHttp);
}

} // namespace

RealtimeService::RealtimeService(Environment environment, QObject *parent)
    : QObject(parent)
    , m_env(std::move(environment))
{
    m_retryAtWindowEnd.setSingleShot(true);
    connect(&m_retryAtWindowEnd, &QTimer::timeout, this,
            [this] { startDetached(tryRefreshAndReconnect(), "realtime renewal"); });
}

RealtimeService::~RealtimeService()
{
    dispose();
}

bool RealtimeService::isConnected() const
{
    return m_socket && m_socket->connected();
}

// The stored token wins; `fallbackToken` is used only when there is no store, the read fails or
// the stored text is empty.
QCoro::Task<> RealtimeService::buildSocket(std::optional<QString> fallbackToken)
{
    if (m_disposed)
        co_return;
    releaseSocket();
    // Taken after releaseSocket, which raises the number. Taken before it, the check after the
    // read would find a difference each time and no socket would open.
    const quint64 generation = m_generation;
    std::optional<QString> token;
    if (m_env.storage) {
        try {
            token = co_await m_env.storage->read(SecureStoreKeys::kAccessToken);
        } catch (const std::exception &error) {
            qWarning() << "kds realtime: cannot read the access token:" << error.what();
        }
    }
    if (!token || token->isEmpty())
        token = fallbackToken;
    // A newer build or a release came while the store was read.
    if (generation != m_generation || m_disposed || !token || token->isEmpty())
        co_return;

    velmora::socketio::ClientOptions options;
    options.origin = QUrl(m_env.origin);
    if (!mayCarryToken(options.origin)) {
        qWarning() << "kds realtime: the server address is neither https nor this machine; "
                      "no socket is opened";
        co_return;
    }
    options.reconnection = true;
    options.reconnectionDelayMs = kReconnectDelayMs;
    options.reconnectionDelayMaxMs = kReconnectDelayMaxMs;
    options.reconnectionAttempts = -1;
    m_client = std::make_unique<velmora::socketio::Client>(options);
    m_socket = m_client->socket(kNamespace, QJsonObject{{QStringLiteral("token"), *token}});
    connect(m_socket, &velmora::socketio::Socket::connectedToServer, this,
            [this] { emit connectionChanged(true); });
    connect(m_socket, &velmora::socketio::Socket::disconnected, this,
            [this](const QString &reason) {
                emit connectionChanged(false);
                if (reason == QLatin1String("io server disconnect"))
                    onServerEnded();
            });
    connect(m_socket, &velmora::socketio::Socket::connectError, this, [this](const QString &) {
        emit connectionChanged(false);
        // Another error within the window starts nothing, since tryRefreshAndReconnect returns
        // early.
        startDetached(tryRefreshAndReconnect(), "realtime renewal");
    });
    for (const QString &name : orderEvents()) {
        m_socket->on(name, [this, name](const QJsonArray &args, const velmora::socketio::Ack &) {
            forward(name, args);
        });
    }
    // Comes last, once the handlers are attached, so that no early signal or event is missed.
    m_socket->connect();
}

void RealtimeService::releaseSocket()
{
    ++m_generation;
    // A pending retry belongs to the socket being dropped; left running, it could later replace
    // its successor.
    m_retryAtWindowEnd.stop();
    // Cut before the client is destroyed, so that its closing cannot reach the handlers and start
    // a renewal. It also means that no connectionChanged(false) is emitted from here.
    if (m_socket)
        QObject::disconnect(m_socket, nullptr, this, nullptr);
    m_socket = nullptr;
    // Safe at any time, also inside the socket's own signals.
    m_client.reset();
}

// Final, unlike releaseSocket: nothing here clears m_disposed. A second call, as from the
// destructor, changes nothing further.
void RealtimeService::dispose()
{
    releaseSocket();
    m_disposed = true;
}

// Expects the first argument to be an envelope such as {"data": {"id": "a1"}} and passes on only
// the inner object; any other shape is dropped silently.
void RealtimeService::forward(const QString &name, const QJsonArray &args)
{
    const QJsonValue payload = args.isEmpty() ? QJsonValue() : args.first();
    if (!payload.isObject())
        return;
    const QJsonValue data = payload.toObject().value(QStringLiteral("data"));
    if (!data.isObject())
        return;
    emit eventReceived(RealtimeEvent{name, data.toObject()});
}

void RealtimeService::onServerEnded()
{
    // The library does not come back after the server ended the connection:
    // renew now, or when the window allows it.
    const QDateTime now = m_env.clock();
    if (!m_renewing && m_lastRenewal
        && m_lastRenewal->msecsTo(now) < std::chrono::milliseconds(kRenewalWindow).count()) {
        // What is left of the window: if it were 60 s and the last renewal began 20 s ago, the
        // retry would come in 40 s.
        const qint64 wait =
                std::chrono::milliseconds(kRenewalWindow).count() - m_lastRenewal->msecsTo(now);
        m_retryAtWindowEnd.start(std::chrono::milliseconds(std::max<qint64>(wait, 0)));
        return;
    }
    startDetached(tryRefreshAndReconnect(), "realtime renewal");
}

QCoro::Task<> RealtimeService::tryRefreshAndReconnect()
{
    if (m_disposed || m_renewing)
        co_return;
    const QDateTime now = m_env.clock();
    if (m_lastRenewal
        && m_lastRenewal->msecsTo(now) < std::chrono::milliseconds(kRenewalWindow).count())
        co_return;
    // Both are set before the first wait, so a call arriving meanwhile turns back. The window
    // counts from the start of the attempt, so a failed renewal uses it up as well.
    m_renewing = true;
    m_lastRenewal = now;
    ++m_renewalsStarted;
    // The service may be destroyed while an answer is awaited. `self` is null then, so the steps
    // after each wait test it before touching a member.
    QPointer<RealtimeService> self(this);
    try {
        std::optional<QString> refreshToken;
        if (m_env.storage)
            refreshToken = co_await m_env.storage->read(SecureStoreKeys::kRefreshToken);
        std::optional<QString> accessToken;
        if (self && refreshToken && !refreshToken->isEmpty() && m_env.refresh)
            accessToken = co_await m_env.refresh(*refreshToken);
        if (self && accessToken && !accessToken->isEmpty() && !m_disposed)
            co_await buildSocket(accessToken);
    } catch (const std::exception &error) {
        qWarning() << "kds realtime: token renewal failed:" << error.what();
    }
    // Reached after success and after a caught failure alike; were the flag left set, no later
    // renewal could start.
    if (self)
        m_renewing = false;
}

} // namespace velmora::kds
