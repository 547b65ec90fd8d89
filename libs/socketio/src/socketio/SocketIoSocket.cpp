/*
 * Runs one namespace as a small state machine: Idle, Connecting once the connect packet is sent,
 * Connected once the server answers. Calls from the user send packets through the client's private
 * part; incoming packets enter at dispatch() and the loss of the connection at engineClosed().
 * Separately from the state, `wanted` records that the user asked to be connected, also while the
 * connection is still opening. Signals and callbacks may delete the socket, so dispatch(),
 * dropped() and engineClosed() return false when that happened, and after that neither the socket
 * nor its private data may be touched.
 */
#include "SocketIoSocket.h"

#include "ClientPrivate.h"

#include <memory>

namespace velmora::socketio {

namespace {

using packet::Packet;
using packet::PacketType;

// Calls a callback later, from the event loop, while `context` lives.
void later(QObject *context, std::function<void()> call)
{
    // Queued even on the same thread, so the callback cannot run before the caller has returned;
    // Qt discards the call if `context` is destroyed first.
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

} // namespace

Socket::Socket(Client *client, QString nsp, QJsonObject auth)
    : d(new Private)
{
    d->client = client;
    d->nsp = std::move(nsp);
    d->auth = std::move(auth);
    d->connectAnswer.setSingleShot(true);
    QObject::connect(&d->connectAnswer, &QTimer::timeout, this, [this] {
        Client *owner = d->client;
        // The timer is not stopped when the answer arrives, so it may fire in any state; only a
        // connect that is still pending counts as timed out.
        if (d->state != Private::State::Connecting || !owner)
            return;
        // A server that takes the connection but never answers a namespace
        // is stuck: the connection is given up like one that never opened.
        owner->d->handshakeTimedOut(
                QStringLiteral("the server did not answer the connect of %1 in time").arg(d->nsp));
    });
}

Socket::~Socket()
{
    if (Client *client = d->client) {
        client->d->sockets.remove(d->nsp);
        // Leave the namespace quietly; the callbacks of pending acks belong
        // to whoever deleted us and are not called.
        if (d->state != Private::State::Idle)
            client->d->send(
                    Packet{PacketType::Disconnect, d->nsp, std::nullopt, QJsonValue::Undefined});
    }
    delete d;
}

void Socket::Private::sendConnect(Socket *q)
{
    state = State::Connecting;
    // Starting a running timer restarts it, so each connect gets its full time. The floor of 1 ms
    // covers a zero or negative option.
    connectAnswer.start(qMax(1, client->options().handshakeTimeoutMs));
    const QString refused =
            client->d->send(Packet{PacketType::Connect, nsp, std::nullopt, QJsonValue(auth)});
    // Only an auth object over the server's limit is refused here; the
    // connection stays, the namespace does not connect.
    if (!refused.isEmpty()) {
        state = State::Idle;
        wanted = false;
        emit q->connectError(refused);
    }
}

// Ends a connected session: pending acks fail first, then disconnected() is emitted. Returns
// whether the socket survived its own callbacks.
bool Socket::Private::dropped(Socket *q, const QString &reason)
{
    state = State::Idle;
    id.clear();
    const QPointer<Socket> alive(q);
    // The table is emptied before any callback runs, so the loop works on a local list that stays
    // valid even if a callback sends again or deletes the socket.
    const auto acks = std::exchange(pendingAcks, {});
    for (const AckCallback &callback : acks) {
        callback(std::nullopt, QStringLiteral("disconnected"));
        if (!alive)
            return false;
    }
    emit q->disconnected(reason);
    return bool(alive);
}

bool Socket::Private::engineClosed(Socket *q, const QString &reason, const QString &failure)
{
    if (state == State::Connected)
        return dropped(q, reason);
    // A socket that never got connected reports connectError instead of disconnected, and an idle
    // one nobody asked to connect stays silent. `wanted` is left set here, unlike after a refusal
    // by the server.
    const bool wasWaiting = wanted || state == State::Connecting;
    state = State::Idle;
    if (!wasWaiting)
        return true;
    const QPointer<Socket> alive(q);
    emit q->connectError(failure);
    return bool(alive);
}

void Socket::Private::failAck(qint64 ackId, const QString &reason)
{
    // take() yields an empty callback for an id that was already answered or dropped, so a late
    // timeout does nothing.
    const AckCallback callback = pendingAcks.take(ackId);
    if (callback)
        callback(std::nullopt, reason);
}

void Socket::Private::sendAck(qint64 ackId, const QJsonArray &args)
{
    if (state != State::Connected || !client)
        return;
    const QString refused = client->d->send(Packet{PacketType::Ack, nsp, ackId, QJsonValue(args)});
    if (!refused.isEmpty())
        emit client->error(refused);
}

bool Socket::Private::dispatch(Socket *q, const Packet &packet)
{
    const QPointer<Socket> alive(q);
    switch (packet.type) {
    case PacketType::Connect: {
        // An answer that comes after the user has left, or a second one, finds another state and
        // is ignored.
        if (state != State::Connecting)
            return true;
        state = State::Connected;
        id = packet.data.toObject().value(QStringLiteral("sid")).toString();
        emit q->connectedToServer();
        return bool(alive);
    }
    case PacketType::ConnectError: {
        if (state != State::Connecting)
            return true;
        state = State::Idle;
        wanted = false;
        emit q->connectError(packet.data.toObject().value(QStringLiteral("message")).toString());
        return bool(alive);
    }
    case PacketType::Disconnect:
        if (state == State::Idle)
            return true;
        // Once the server has ended the namespace it no longer counts as wanted, so a later loss
        // of the connection reports nothing until connect() is called again.
        wanted = false;
        if (state == State::Connecting) {
            state = State::Idle;
            emit q->connectError(QStringLiteral("io server disconnect"));
            return bool(alive);
        }
        return dropped(q, QStringLiteral("io server disconnect"));
    case PacketType::Ack: {
        // Removed before it is called, so a duplicate ack or the timeout finds nothing and the
        // callback runs once. The decoder guarantees the id.
        const AckCallback callback = pendingAcks.take(*packet.id);
        if (callback)
            callback(packet.data.toArray(), QString());
        return bool(alive);
    }
    case PacketType::Event: {
        if (state != State::Connected)
            return true;
        // Splits the name from the arguments: ["chat","hi"] gives the event "chat" and the
        // arguments ["hi"].
        QJsonArray args = packet.data.toArray();
        const QString event = args.takeAt(0).toString();
        Ack ack;
        if (packet.id) {
            // The flag is shared because copies of a std::function copy its captures; with a plain
            // bool each copy of the ack could answer once. The QPointer lets a handler keep the
            // ack longer than the socket lives.
            auto answered = std::make_shared<bool>(false);
            ack = [socket = QPointer<Socket>(q), ackId = *packet.id,
                   answered](const QJsonArray &reply) {
                if (*answered || !socket)
                    return;
                *answered = true;
                socket->d->sendAck(ackId, reply);
            };
        } else {
            ack = [](const QJsonArray &) {};
        }
        // Handlers may add, remove or delete anything: run over copies.
        const auto anyHandlers = this->anyHandlers;
        for (const auto &handler : anyHandlers) {
            handler(event, args);
            if (!alive)
                return false;
        }
        // Looked up only after the catch-all handlers have run, so what they add or remove for
        // this event already counts for this packet.
        const auto handlers = this->handlers.value(event);
        for (const auto &handler : handlers) {
            handler(args, ack);
            if (!alive)
                return false;
        }
        return true;
    }
    case PacketType::BinaryEvent:
    case PacketType::BinaryAck: return true; // refused by the decoder
    }
    return true;
}

QString Socket::nsp() const
{
    return d->nsp;
}

void Socket::connect()
{
    Client *client = d->client;
    if (!client)
        return;
    // Set before the state check, so the wish is on record while the client is still opening and
    // no connect packet can be sent yet.
    d->wanted = true;
    if (d->state != Private::State::Idle)
        return;
    if (client->isOpen())
        d->sendConnect(this);
    else
        client->open();
}

void Socket::disconnect()
{
    d->wanted = false;
    Client *client = d->client;
    // The state turns Idle before anything is sent or called, so code that runs from here on sees
    // the socket as not connected. A socket that was still Connecting also tells the server, but
    // emits no disconnected().
    const Private::State was = std::exchange(d->state, Private::State::Idle);
    if (client && was != Private::State::Idle)
        client->d->send(
                Packet{PacketType::Disconnect, d->nsp, std::nullopt, QJsonValue::Undefined});
    if (was == Private::State::Connected
        && !d->dropped(this, QStringLiteral("io client disconnect")))
        return;
    // The last namespace gone: the connection has nothing left to carry.
    if (client && !client->d->anySocketWanted())
        client->close();
}

bool Socket::connected() const
{
    return d->state == Private::State::Connected;
}

QString Socket::id() const
{
    return d->state == Private::State::Connected ? d->id : QString();
}

void Socket::setAuth(const QJsonObject &auth)
{
    // Only stored: it goes out with the next connect packet, and a namespace that is already
    // connected is not told.
    d->auth = auth;
}

void Socket::on(const QString &event, EventHandler handler)
{
    // An empty std::function would throw when dispatch() calls it, so it is not stored.
    if (handler)
        d->handlers[event].append(std::move(handler));
}

void Socket::off(const QString &event)
{
    // A dispatch already running over its copy of the list still calls the removed handlers.
    d->handlers.remove(event);
}

void Socket::onAny(std::function<void(const QString &, const QJsonArray &)> handler)
{
    if (handler)
        d->anyHandlers.append(std::move(handler));
}

// Sends the event name as the first list element, followed by the arguments. The callback's
// failures are queued, so it does not run inside this call when the packet cannot be sent.
void Socket::send(const QString &event, const QJsonArray &args, AckCallback ack)
{
    const auto refuse = [this, &ack](const QString &why) {
        if (ack)
            later(this, [ack, why] { ack(std::nullopt, why); });
    };
    Client *client = d->client;
    if (d->state != Private::State::Connected || !client)
        return refuse(QStringLiteral("not connected"));
    QJsonArray payload = args;
    payload.prepend(event);
    std::optional<qint64> ackId;
    // Without a callback the packet carries no id, and so asks the server for no ack.
    if (ack)
        ackId = d->nextAckId++;
    const QString refused =
            client->d->send(Packet{PacketType::Event, d->nsp, ackId, QJsonValue(payload)});
    if (!refused.isEmpty()) {
        // The callback is queued before error() is emitted, because a handler of that signal may
        // delete this socket; nothing here is touched after the emit.
        refuse(refused);
        emit client->error(refused);
        return;
    }
    if (!ackId)
        return;
    d->pendingAcks.insert(*ackId, std::move(ack));
    // The timer is not cancelled by an answer. Each ack takes a fresh id from the counter, so a
    // timer left over from an answered send cannot fail a later one.
    QTimer::singleShot(client->options().ackTimeoutMs, this,
                       [this, id = *ackId] { d->failAck(id, QStringLiteral("ack timeout")); });
}

} // namespace velmora::socketio
