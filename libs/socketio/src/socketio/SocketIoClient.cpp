/*
 * Runs one WebSocket connection to a Socket.IO server and shares it among the sockets of several
 * namespaces. A frame goes through onFrame to onOpen or onMessage, which hands it to the socket of
 * its namespace. Failures, timeouts and closes meet in closeTransport, which tells the sockets and
 * may start the wait for a reconnection. The client's signals can run handlers that close or
 * delete it, so code that goes on after an emit first checks a QPointer to the client.
 */
#include "SocketIoClient.h"

#include "ClientPrivate.h"
#include "common/TlsPreparation.h"

#include <QNetworkRequest>
#include <QUrlQuery>

using namespace velmora::common;

namespace velmora::socketio {

namespace {

// Counts a WebSocket signal being handled for as long as it lives; holds the
// counter itself, so it outlives a client deleted inside the handler.
class InTransport
{
public:
    explicit InTransport(std::shared_ptr<int> counter)
        : m_counter(std::move(counter))
    {
        ++*m_counter;
    }
    ~InTransport() { --*m_counter; }
    // A copy would count down in its destructor without ever having counted up.
    InTransport(const InTransport &) = delete;
    InTransport &operator=(const InTransport &) = delete;

private:
    std::shared_ptr<int> m_counter;
};

} // namespace

// The back-off reads from `options`, not from `opts`, which has been moved from by then. This
// relies on `options` being declared before `backoff`.
Client::Private::Private(Client *client, ClientOptions opts)
    : q(client)
    , options(std::move(opts))
    , backoff(options.reconnectionDelayMs, options.reconnectionDelayMaxMs,
              options.randomizationFactor, options.random)
{
    heartbeat.setSingleShot(true);
    handshake.setSingleShot(true);
    reconnect.setSingleShot(true);
    steady.setSingleShot(true);
}

QUrl Client::Private::url() const
{
    QUrl url;
    const QString scheme = options.origin.scheme().toLower();
    url.setScheme(scheme == QLatin1String("https") || scheme == QLatin1String("wss")
                          ? QStringLiteral("wss")
                          : QStringLiteral("ws"));
    url.setHost(options.origin.host());
    // An origin without a port gives -1, which leaves the port unset, so the default of ws or wss
    // applies.
    url.setPort(options.origin.port());
    QString path = options.path.isEmpty() ? QStringLiteral("/") : options.path;
    // The path always ends up between slashes: "socket.io" becomes "/socket.io/", while an empty
    // one is a single "/".
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    if (!path.endsWith(u'/'))
        path.append(u'/');
    url.setPath(path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
    query.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
    url.setQuery(query);
    return url;
}

void Client::Private::startTransport()
{
    // open() may be called during the wait for a reconnection; this attempt then replaces the
    // waiting one.
    reconnect.stop();
    state = State::Opening;
    open = {};
    // Has no parent: retireTransport deletes it. Callers come here only in the Closed state, when
    // the previous WebSocket has been retired.
    ws = new QWebSocket;
    ws->setMaxAllowedIncomingMessageSize(quint64(qMax<qint64>(1, options.maxIncomingBytes)));
    ws->setMaxAllowedIncomingFrameSize(quint64(qMax<qint64>(1, options.maxIncomingBytes)));
    // The socket under it holds no more than one largest frame and a little:
    // a server that sends without end (in the handshake or a frame) cannot
    // fill memory before the limits above are looked at.
    ws->setReadBufferSize(qMax<qint64>(1, options.maxIncomingBytes) + 64 * 1024);
    const auto counter = inTransport;
    QObject::connect(ws, &QWebSocket::textMessageReceived, q, [this, counter](const QString &f) {
        InTransport guard(counter);
        onFrame(f);
    });
    QObject::connect(ws, &QWebSocket::binaryMessageReceived, q, [this, counter] {
        InTransport guard(counter);
        protocolError(QStringLiteral("the server sent binary data, which is not supported"));
    });
    QObject::connect(ws, &QWebSocket::disconnected, q, [this, counter] {
        InTransport guard(counter);
        // Going over the size limits set above also ends in `disconnected`; only the close code
        // tells it from an ordinary close.
        if (ws && ws->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
            protocolError(QStringLiteral("the server sent a message over %1 bytes")
                                  .arg(options.maxIncomingBytes));
        // Closed before the server opened the connection: it never worked.
        else if (state == State::Opening)
            transportFailed();
        else
            closeTransport(QStringLiteral("transport close"), false);
    });
    // `error` is overloaded, so the signal has to be picked by its argument. When one failure
    // brings both this and `disconnected`, closing on the first cuts the connections to the client
    // and the second is not handled.
    QObject::connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), q,
                     [this, counter] {
                         InTransport guard(counter);
                         transportFailed();
                     });
    QNetworkRequest request(url());
    for (auto it = options.extraHeaders.cbegin(); it != options.extraHeaders.cend(); ++it)
        request.setRawHeader(it.key(), it.value());
    // Started before open(), so the limit covers connecting as well as the wait for the open
    // packet; onOpen stops it.
    handshake.start(qMax(1, options.handshakeTimeoutMs));
    prepareTlsFor(request.url());
    ws->open(request);
}

void Client::Private::retireTransport()
{
    heartbeat.stop();
    handshake.stop();
    steady.stop();
    if (!ws)
        return;
    // `ws` is cleared and the signals are cut before the close, otherwise the `disconnected` it
    // causes would lead back into closeTransport.
    QWebSocket *old = std::exchange(ws, nullptr);
    QObject::disconnect(old, nullptr, q, nullptr);
    if (*inTransport > 0) {
        // Inside one of its own signals: it goes (and closes) once that has
        // returned; nothing of it reaches us any more.
        old->deleteLater();
    } else {
        // No signal of this WebSocket is being handled, as when a timer or the program's own call
        // led here, so it can be deleted at once.
        old->close();
        delete old;
    }
}

void Client::Private::transportFailed()
{
    // Taken before the emit, because a handler may close the client and with it the WebSocket that
    // holds the text.
    QString message = ws ? ws->errorString() : QString();
    if (message.isEmpty())
        message = QStringLiteral("the connection to the server could not be opened");
    const QPointer<Client> alive(q);
    emit q->error(message);
    if (alive)
        closeTransport(QStringLiteral("transport error"), false, message);
}

bool Client::Private::anySocketWanted() const
{
    for (Socket *socket : sockets)
        if (socket->d->wanted)
            return true;
    return false;
}

void Client::Private::onFrame(const QString &frame)
{
    const auto decoded = engine::decode(frame);
    if (!decoded)
        return protocolError(decoded.error);
    // Any packet shows the server is alive.
    if (state == State::Open)
        heartbeat.start(open.pingIntervalMs + open.pingTimeoutMs);
    const engine::Packet &packet = *decoded.value;
    // Tested ahead of the switch, so that pings, closes and messages are handled only on an open
    // connection.
    if (state != State::Open && packet.type != engine::PacketType::Open)
        return protocolError(QStringLiteral("the server spoke before its open packet"));
    switch (packet.type) {
    case engine::PacketType::Open:
        if (state == State::Open)
            return protocolError(QStringLiteral("a second open packet"));
        return onOpen(packet.data);
    case engine::PacketType::Ping:
        if (ws)
            ws->sendTextMessage(engine::encode(engine::PacketType::Pong));
        return;
    case engine::PacketType::Close:
        closeTransport(QStringLiteral("transport close"), false);
        return;
    case engine::PacketType::Message: return onMessage(packet.data);
    case engine::PacketType::Pong:
    case engine::PacketType::Upgrade:
    case engine::PacketType::Noop: return;
    }
}

void Client::Private::onOpen(const QString &data)
{
    const auto info = engine::parseOpen(data);
    if (!info)
        return protocolError(info.error);
    open = *info.value;
    // Set before `opened` is emitted, so that its handlers can already send.
    state = State::Open;
    handshake.stop();
    // With an interval of 25000 ms and a timeout of 20000 the server may be silent for 45000 ms.
    // Each later frame that decodes starts the time anew in onFrame.
    heartbeat.start(open.pingIntervalMs + open.pingTimeoutMs);
    // Not reset yet: a server that accepts and fails at once must not be
    // asked again at the first delay every time.
    steady.start(qMax(0, options.reconnectionResetAfterMs));
    const QPointer<Client> alive(q);
    emit q->opened();
    if (!alive || state != State::Open)
        return;
    // Goes over a copy, since handlers may add or delete sockets meanwhile; a deleted one turns
    // into a null QPointer and is skipped.
    for (const QPointer<Socket> &socket :
         QList<QPointer<Socket>>(sockets.cbegin(), sockets.cend())) {
        if (!alive || state != State::Open)
            return;
        // Only idle sockets are asked, so one that began to connect during `opened` does not send
        // its connect twice.
        if (socket && socket->d->wanted && socket->d->state == Socket::Private::State::Idle)
            socket->d->sendConnect(socket);
    }
}

void Client::Private::onMessage(const QString &text)
{
    const auto decoded = packet::decode(text);
    if (!decoded)
        return protocolError(decoded.error);
    // Nothing is touched after dispatch, because a handler may have deleted the socket or this
    // client.
    if (Socket *socket = sockets.value(decoded.value->nsp))
        socket->d->dispatch(socket, *decoded.value);
    // A namespace we have no socket for: nothing to tell.
}

bool Client::Private::closeTransport(const QString &reason, bool byUs, const QString &failure)
{
    // Makes a repeated call harmless: if a handler of `error` has already closed the client, the
    // closeTransport that follows finds nothing to do and reports nothing twice.
    if (state == State::Closed && !ws)
        return true;
    // The old connection is gone and the state is Closed before any handler runs, so a handler may
    // call open() and get a new one.
    retireTransport();
    state = State::Closed;
    const QPointer<Client> alive(q);
    for (const QPointer<Socket> &socket :
         QList<QPointer<Socket>>(sockets.cbegin(), sockets.cend())) {
        if (socket)
            socket->d->engineClosed(socket, reason, failure.isEmpty() ? reason : failure);
        if (!alive)
            return false;
    }
    emit q->closed(reason);
    if (!alive)
        return false;
    // The state is read again because a handler may have reopened the client, and a wait already
    // running must not be started and counted a second time.
    if (!byUs && options.reconnection && state == State::Closed && !reconnect.isActive())
        scheduleReconnect();
    return true;
}

void Client::Private::scheduleReconnect()
{
    // With a limit of 3, three waits are started and the next loss gives up; a negative limit
    // never does. The count is cleared on giving up, so a later open() has all its attempts again.
    if (options.reconnectionAttempts >= 0 && backoff.attempts() >= options.reconnectionAttempts) {
        backoff.reset();
        emit q->error(QStringLiteral("gave up reconnecting after %1 attempts")
                              .arg(options.reconnectionAttempts));
        return;
    }
    const int delay = backoff.next();
    reconnect.start(delay);
    // next() has already counted this attempt, so the first one is announced as 1.
    emit q->reconnecting(backoff.attempts(), delay);
}

void Client::Private::handshakeTimedOut(const QString &message)
{
    const QPointer<Client> alive(q);
    emit q->error(message);
    // Passes the message on as the failure, so sockets still connecting hear the actual cause.
    // protocolError passes none, and they get the plain reason.
    if (alive)
        closeTransport(QStringLiteral("transport error"), false, message);
}

void Client::Private::protocolError(const QString &message)
{
    const QPointer<Client> alive(q);
    emit q->error(QStringLiteral("protocol error: ") + message);
    if (alive)
        closeTransport(QStringLiteral("protocol error"), false);
}

QString Client::Private::send(const packet::Packet &packet)
{
    if (state != State::Open || !ws)
        return QStringLiteral("not connected");
    const QString frame = engine::encode(engine::PacketType::Message, packet::encode(packet));
    if (open.maxPayload > 0) {
        // The limit is in bytes of UTF-8, not in characters, and includes the leading type digit:
        // an "é" counts as two. An empty return value means that the packet was handed to the
        // WebSocket.
        const qint64 size = frame.toUtf8().size();
        if (size > open.maxPayload)
            return QStringLiteral("packet of %1 bytes refused: the server takes at most %2")
                    .arg(size)
                    .arg(open.maxPayload);
    }
    ws->sendTextMessage(frame);
    return {};
}

Client::Client(ClientOptions options, QObject *parent)
    : QObject(parent)
    , d(new Private(this, std::move(options)))
{
    QObject::connect(&d->heartbeat, &QTimer::timeout, this,
                     [this] { d->closeTransport(QStringLiteral("ping timeout"), false); });
    QObject::connect(&d->handshake, &QTimer::timeout, this, [this] {
        d->handshakeTimedOut(QStringLiteral("the server did not open the connection in time"));
    });
    // retireTransport stops this timer, so a connection lost too early keeps the count and the
    // next delay goes on growing.
    QObject::connect(&d->steady, &QTimer::timeout, this, [this] { d->backoff.reset(); });
    QObject::connect(&d->reconnect, &QTimer::timeout, this, [this] {
        if (d->state == Private::State::Closed)
            d->startTransport();
    });
}

Client::~Client()
{
    // From here on open() does nothing, so no new connection can start during the teardown.
    d->destroying = true;
    d->retireTransport();
    d->reconnect.stop();
    // The sockets go first, quietly: nobody is left to hear from them.
    const auto sockets = d->sockets.values();
    d->sockets.clear();
    // The sockets are children of the client, but are deleted here while `d` still exists instead
    // of being left to QObject's destructor. Each loses its client pointer first.
    for (Socket *socket : sockets) {
        socket->d->client = nullptr;
        delete socket;
    }
    delete d;
}

Socket *Client::socket(const QString &nsp, const QJsonObject &auth)
{
    // "chat" and "/chat" name the same socket, and an empty name gives "/". For a namespace that
    // already has a socket, that one is returned and the new `auth` is not used.
    const QString name = nsp.startsWith(u'/') ? nsp : u'/' + nsp;
    if (auto *s = d->sockets.value(name))
        return s;
    auto *s = new Socket(this, name, auth);
    s->setParent(this);
    d->sockets.insert(name, s);
    return s;
}

void Client::open()
{
    if (d->state != Private::State::Closed || d->destroying)
        return;
    d->startTransport();
}

void Client::close()
{
    // Needed besides closeTransport, which returns early when the connection is already down and
    // only the reconnection is pending.
    d->reconnect.stop();
    d->backoff.reset();
    for (Socket *socket : std::as_const(d->sockets))
        socket->d->wanted = false;
    d->closeTransport(QStringLiteral("io client disconnect"), true);
}

bool Client::isOpen() const
{
    return d->state == Private::State::Open;
}

const ClientOptions &Client::options() const
{
    return d->options;
}

} // namespace velmora::socketio
