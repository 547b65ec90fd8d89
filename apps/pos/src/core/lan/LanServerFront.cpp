/*
 * Accepts connections, counts them in total and by address, and holds each one until its request
 * head has been read and judged. incomingConnection() sets the limits and timers, vet() runs on
 * arriving bytes until it can decide, and then either handOn() gives the socket to the HTTP server
 * or refuse() answers and closes it. Vetting only peeks, so the HTTP server later reads the
 * request from its first byte. A counted socket keeps its place until it is destroyed.
 */
#include "core/lan/LanServerFront.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace velmora::pos {

namespace {

// What the head of a request says about the body that follows it.
struct VettedHead
{
    // Incomplete means that more bytes may still settle it; malformed is final.
    enum class State { incomplete, complete, malformed };
    State state = State::incomplete;
    qsizetype length = 0; // of the head, its blank line included
    QByteArray path;      // the target without its query
    std::optional<qint64> bodyLength;
    bool chunked = false;
};

std::optional<qint64> readLength(const QByteArray &text)
{
    // Eighteen digits always fit a qint64, so the conversion cannot overflow. Signs and inner
    // spaces are refused.
    if (text.isEmpty() || text.size() > 18
        || !std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return text.toLongLong();
}

VettedHead readHead(const QByteArray &bytes)
{
    VettedHead head;
    // For "GET /menu?x=1 HTTP/1.1", "Host: a" and the blank line, end is 31, the length 35 and the
    // path "/menu".
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return head;
    head.length = end + 4;
    // Set in advance, so each early return below reports a malformed head; only reaching the end
    // turns it into complete.
    head.state = VettedHead::State::malformed;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || requestLine.at(1).isEmpty())
        return head;
    const QByteArray &target = requestLine.at(1);
    head.path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return head;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "transfer-encoding") {
            head.chunked = true;
        } else if (name == "content-length") {
            const std::optional<qint64> length = readLength(value);
            // A repeated header with the same number passes. Two different numbers would leave it
            // open where the body ends.
            if (!length || (head.bodyLength && *head.bodyLength != *length))
                return head;
            head.bodyLength = length;
        }
    }
    head.state = VettedHead::State::complete;
    return head;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 503: return "Service Unavailable";
    // A status passed to refuse() without a case here goes out as "Refused".
    default: return "Refused";
    }
}

} // namespace

LanServerFront::LanServerFront(LanFrontLimits limits, QObject *parent)
    : QTcpServer(parent)
    , m_limits(limits)
{
}

namespace {
// "::ffff:10.0.0.5" and "10.0.0.5" are one device.
QString addressKey(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 ipv4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(ipv4).toString() : address.toString();
}

constexpr char kHandedOn[] = "velmoraHandedOn";
} // namespace

void LanServerFront::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    // Nothing beyond the head is read until the head has been vetted.
    socket->setReadBufferSize(m_limits.headBytes);
    // With the socket as context, the timer is dropped when the socket is destroyed. It is set
    // before the limits are tested, so a refused connection that will not close is cut too.
    QTimer::singleShot(m_limits.requestTime, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    const QString from = addressKey(socket->peerAddress());
    // Tested before counting: with a limit of 6, the sixth connection from an address passes and
    // the seventh gets 503.
    if (m_open >= m_limits.connections
        || m_openFrom.value(from) >= m_limits.connectionsPerAddress) {
        refuse(socket, 503, "too many connections");
        return;
    }
    ++m_open;
    ++m_openFrom[from];
    // Tied to destruction, which happens once per socket, so each increment is undone exactly
    // once. Removing an entry at zero keeps the table to addresses with open connections.
    connect(socket, &QObject::destroyed, this, [this, from] {
        --m_open;
        if (--m_openFrom[from] <= 0)
            m_openFrom.remove(from);
    });
    QTimer::singleShot(m_limits.headTime, socket, [socket] {
        if (socket->property(kHandedOn).toBool())
            return;
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { vet(socket); });
    // Bytes that came before the handler was connected are vetted now instead of waiting for
    // another signal.
    if (socket->bytesAvailable() > 0)
        vet(socket);
}

void LanServerFront::vet(QTcpSocket *socket)
{
    const VettedHead head = readHead(socket->peek(socket->bytesAvailable()));
    switch (head.state) {
    case VettedHead::State::incomplete:
        // The read buffer is capped at headBytes, so a full buffer without a blank line can never
        // become a complete head.
        if (socket->bytesAvailable() >= m_limits.headBytes)
            refuse(socket, 413, "request head too large");
        return;
    case VettedHead::State::malformed: refuse(socket, 400, "unreadable request"); return;
    case VettedHead::State::complete: break;
    }
    if (head.chunked) {
        refuse(socket, 411, "a body needs its length");
        return;
    }
    const qint64 limit =
            head.path == kHandOverPath ? m_limits.handOverBodyBytes : m_limits.bodyBytes;
    // No announced length counts as an empty body, so any byte after such a head is refused below.
    const qint64 body = head.bodyLength.value_or(0);
    if (body > limit) {
        refuse(socket, 413, "request body too large");
        return;
    }
    const qint64 whole = head.length + body;
    // With a head of 35 bytes and a body of 10, whole is 45: 46 bytes are refused, while 40 are
    // handed on with 5 still to come.
    if (socket->bytesAvailable() > whole) {
        // One request per connection: nothing may follow it.
        refuse(socket, 400, "more than one request");
        return;
    }
    // Exactly this one request enters memory, however much more is sent.
    socket->setReadBufferSize(whole);
    handOn(socket);
}

// The mark comes first so that the head timer spares this socket, and vet() is disconnected so
// that later body bytes do not hand it on twice. newConnection is emitted here because vetting may
// finish long after incomingConnection() has returned.
void LanServerFront::handOn(QTcpSocket *socket)
{
    socket->setProperty(kHandedOn, true);
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    addPendingConnection(socket);
    emit newConnection();
    // What arrived while vetting is read by the server next, outside this
    // signal of the same socket.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(socket, &QTcpSocket::readyRead, Qt::QueuedConnection);
}

// Dropping the readyRead handlers keeps later bytes from causing a second answer. The reason goes
// into the JSON unescaped, so it must hold no quotes or backslashes.
void LanServerFront::refuse(QTcpSocket *socket, int status, const QByteArray &reason)
{
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    const QByteArray body = "{\"error\":\"" + reason + "\"}";
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
                  + "\r\nContent-Type: application/json\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

} // namespace velmora::pos
