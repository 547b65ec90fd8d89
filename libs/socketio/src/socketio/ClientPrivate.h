#pragma once

// The insides of Client and Socket, shared by their two source files.

#include "Backoff.h"
#include "EngineIoPacket.h"
#include "SocketIoClient.h"
#include "SocketIoPacket.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>

#include <memory>

namespace velmora::socketio {

struct Client::Private
{
    enum class State { Closed, Opening, Open };

    Private(Client *client, ClientOptions opts);

    Client *q;
    ClientOptions options;
    State state = State::Closed;
    QWebSocket *ws = nullptr;
    // How many of the WebSocket's signals are being handled right now; a
    // WebSocket is never deleted inside its own signal.
    std::shared_ptr<int> inTransport = std::make_shared<int>(0);
    engine::OpenInfo open;
    QTimer heartbeat; // the server's next packet is due
    QTimer handshake; // the open packet is due
    QTimer reconnect;
    QTimer steady; // the connection has stayed open long enough to reset the back-off
    Backoff backoff;
    QHash<QString, Socket *> sockets;
    bool destroying = false;

    void startTransport();
    void retireTransport();
    void onFrame(const QString &frame);
    void onOpen(const QString &data);
    void onMessage(const QString &text);
    // Ends the connection: sockets hear of it, then `closed`; a reconnection
    // follows unless we closed it ourselves. Sockets still connecting hear
    // `failure` (else the reason). False when the client is gone.
    bool closeTransport(const QString &reason, bool byUs, const QString &failure = {});
    // The WebSocket failed or could not be opened.
    void transportFailed();
    void protocolError(const QString &message);
    // The server did not finish a handshake in time: the connection failed.
    void handshakeTimedOut(const QString &message);
    void scheduleReconnect();
    // Sends one Socket.IO packet; the reason when it was refused.
    QString send(const packet::Packet &packet);
    bool anySocketWanted() const;
    QUrl url() const;
};

struct Socket::Private
{
    enum class State { Idle, Connecting, Connected };

    QPointer<Client> client;
    QString nsp;
    QJsonObject auth;
    State state = State::Idle;
    // connect() was called and disconnect() not since: (re)connect when the
    // connection opens.
    bool wanted = false;
    QString id;
    QHash<QString, QList<EventHandler>> handlers;
    QList<std::function<void(const QString &, const QJsonArray &)>> anyHandlers;
    QMap<qint64, AckCallback> pendingAcks; // by id: failed in the order sent
    QTimer connectAnswer;                  // the server's answer to our connect is due
    qint64 nextAckId = 0;

    // Called by the client. Those returning bool give false when the socket
    // was deleted meanwhile (by one of its own handlers).
    void sendConnect(Socket *q);
    bool engineClosed(Socket *q, const QString &reason, const QString &failure);
    bool dispatch(Socket *q, const packet::Packet &packet);

    // Ends the namespace connection: pending acks fail, then `disconnected`.
    bool dropped(Socket *q, const QString &reason);
    void failAck(qint64 id, const QString &reason);
    void sendAck(qint64 id, const QJsonArray &args);
};

} // namespace velmora::socketio
