#pragma once

#include "SocketIoSocket.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace velmora::socketio {

// How a client reaches its server. Only the WebSocket transport exists.
struct ClientOptions
{
    // The server's origin ("https://host:port" or "http://…"); "ws"/"wss" are
    // accepted as well. Path, query and fragment are ignored.
    QUrl origin;
    // The Engine.IO path on the server.
    QString path = QStringLiteral("/socket.io/");
    // Extra headers on the WebSocket upgrade request (e.g. "Authorization").
    QHash<QByteArray, QByteArray> extraHeaders;
    // The library's own reconnection; off unless asked for.
    bool reconnection = false;
    int reconnectionDelayMs = 1000;
    int reconnectionDelayMaxMs = 5000;
    double randomizationFactor = 0.5;
    int reconnectionAttempts = -1; // -1: without end
    // How long a connection must stay open before the delays start again from
    // the first: one that a server accepts and ends at once keeps them growing
    // (and counts towards reconnectionAttempts).
    int reconnectionResetAfterMs = 10000;
    // How long the server may take to open the connection (its open packet
    // after the upgrade) and to answer a namespace's connect. Past it the
    // connection closes as a "transport error", like one that could not be
    // opened, and reconnects when asked to.
    int handshakeTimeoutMs = 20000;
    // Numbers in [0, 1) for the back-off's jitter; empty uses the system's
    // generator (tests put a fixed source here).
    std::function<double()> random;
    // How long an acknowledgement of our own emit is waited for.
    int ackTimeoutMs = 10000;
    // The largest message taken from the server; a bigger one closes the
    // connection as a protocol error before it is held in memory whole.
    qint64 maxIncomingBytes = 16 * 1024 * 1024;
};

// One Engine.IO connection (the "manager"), carrying any number of
// namespaces. Lives on the thread that made it; every signal and callback
// arrives on that thread's event loop.
//
// Deleting a Client or one of its Sockets is safe at any time, also from
// inside its own signals and handlers (a holder often drops the connection in
// its `disconnected` handler): every emit and callback checks that its object
// still lives before going on, and the WebSocket is never deleted inside one
// of its own signals. A deleted socket leaves its namespace and calls none of
// its pending callbacks.
class Client : public QObject
{
    Q_OBJECT
public:
    explicit Client(ClientOptions options, QObject *parent = nullptr);
    ~Client() override;

    // The socket of a namespace ("/" or "/realtime"), made on first use and
    // owned by the client. `auth` is sent with every connect of the namespace.
    Socket *socket(const QString &nsp, const QJsonObject &auth = {});

    // Opens the connection (a socket's connect() does it too); closing drops
    // every namespace with the reason "io client disconnect".
    void open();
    void close();
    bool isOpen() const;

    const ClientOptions &options() const;

signals:
    void opened();
    // The connection closed; with reconnection on, a new attempt follows.
    // Reasons: "io client disconnect" (close()), "transport close" (the
    // server or the network ended it), "transport error" (it could not be
    // opened or failed), "ping timeout" (the server fell silent), "protocol
    // error" (a frame we cannot read, binary data, a send over maxPayload is
    // not one: it is refused before it leaves).
    void closed(const QString &reason);
    // A transport or protocol failure, in words.
    void error(const QString &message);
    // Reconnection: attempt `attempt` (1, 2, …) starts after `delayMs`.
    void reconnecting(int attempt, int delayMs);

private:
    friend class Socket;
    struct Private;
    Private *d;
};

} // namespace velmora::socketio
