/*
 * Adapts a Socket.IO client to the RealtimeConnection interface. The constructor builds the client
 * and its namespace socket, forwards the socket's signals, registers a handler for each requested
 * event and then connects. From there on data flows one way, from the socket's callbacks to this
 * object's signals, until close is called.
 */
#include "core/realtime/RealtimeConnection.h"

#include "socketio/SocketIoClient.h"

#include <QJsonObject>

namespace velmora::pos {

namespace {

class SocketIoConnection final : public RealtimeConnection
{
public:
    explicit SocketIoConnection(const RealtimeConnectionRequest &request)
    {
        velmora::socketio::ClientOptions options;
        options.origin = request.origin;
        options.reconnection = false;
        // The token travels twice, in this header of the client and in the auth payload given to
        // the namespace socket below.
        options.extraHeaders.insert(QByteArrayLiteral("Authorization"),
                                    "Bearer " + request.token.toUtf8());
        m_client = new velmora::socketio::Client(options, this);
        m_socket = m_client->socket(request.nsp,
                                    QJsonObject{{QStringLiteral("token"), request.token}});
        QObject::connect(m_socket, &velmora::socketio::Socket::connectedToServer, this,
                         &RealtimeConnection::connected);
        QObject::connect(m_socket, &velmora::socketio::Socket::disconnected, this,
                         &RealtimeConnection::disconnected);
        QObject::connect(m_socket, &velmora::socketio::Socket::connectError, this,
                         &RealtimeConnection::connectError);
        for (const QString &event : request.events) {
            // The name is captured by value, because the handler runs long after the loop variable
            // is gone.
            m_socket->on(event,
                         [this, event](const QJsonArray &args, const velmora::socketio::Ack &) {
                             emit eventReceived(event, args);
                         });
        }
        // Comes last, so that the signals and event handlers are in place before anything can
        // arrive.
        m_socket->connect();
    }

    void close() override
    {
        // The namespace is left before the client that carries it is closed.
        m_socket->disconnect();
        m_client->close();
    }

private:
    velmora::socketio::Client *m_client = nullptr;
    velmora::socketio::Socket *m_socket = nullptr;
};

} // namespace

std::unique_ptr<RealtimeConnection> openSocketIoConnection(const RealtimeConnectionRequest &request)
{
    return std::make_unique<SocketIoConnection>(request);
}

} // namespace velmora::pos
