/*
 * Serves one client at a time on a loopback port, from a thread the constructor starts once the
 * port is known. For each client it reads the request head, sends an opening chosen by the shape,
 * then repeats a prepared block until the client goes away or the server is told to stop. The
 * atomic stop flag links the two threads: the destructor sets it, and the serving thread looks at
 * it between clients and before each send.
 */
#include "EndlessServer.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

constexpr qsizetype kPieceBytes = 1024 * 1024;

// The request's head, as much of it as arrives (a few hundred bytes).
QByteArray requestHead(int client)
{
    QByteArray head;
    char buffer[4096];
    // Stops at the blank line that ends a head, at a closed or failed connection, or once 64 KiB
    // are held; in the last two cases the caller gets whatever came.
    while (!head.contains("\r\n\r\n") && head.size() < 64 * 1024) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        head.append(buffer, got);
    }
    return head;
}

QByteArray headerValue(const QByteArray &head, const QByteArray &name)
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// A frame from the server (unmasked) of `payload` with a 64-bit length.
QByteArray frameHead(bool first, qsizetype payload)
{
    QByteArray head;
    head += char(first ? 0x01 : 0x00); // text, or its continuation; never the last
    // 127 says that the length follows in eight bytes, highest first: 1 MiB is 00 00 00 00 00 10
    // 00 00. The clear top bit marks the payload as unmasked.
    head += char(127);
    for (int shift = 56; shift >= 0; shift -= 8)
        head += char((quint64(payload) >> shift) & 0xff);
    return head;
}

} // namespace

EndlessServer::EndlessServer(Shape shape)
    : m_shape(shape)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(m_listener, 4);
    // The bind asked for port 0, so the system chose one; it has to be read back before clients
    // can be told.
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

EndlessServer::~EndlessServer()
{
    // The flag comes first, so that a thread woken from accept or from a timed-out send finds it
    // set. The join comes last because the thread uses this object's members.
    m_stop = true;
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    m_thread.join();
}

void EndlessServer::serve()
{
    while (!m_stop) {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        // A client that stops reading leaves a send waiting: it gives up now
        // and then, so the server still stops when asked.
        const timeval wait{0, 200 * 1000};
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        answer(client);
        ::close(client);
    }
}

void EndlessServer::answer(int client)
{
    const QByteArray request = requestHead(client);
    QByteArray start;
    switch (m_shape) {
    case Shape::chunked:
        start = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                "Transfer-Encoding: chunked\r\n\r\n";
        break;
    case Shape::unchunked:
    case Shape::drip:
        start = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
        break;
    case Shape::head: start = "HTTP/1.1 200 OK\r\nX-Pad: "; break;
    case Shape::message:
        // A WebSocket client checks this hash of its own key before it takes any frame. The first
        // frame's header goes out here; the loop below starts with its payload.
        start = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                "Connection: Upgrade\r\nSec-WebSocket-Accept: "
                + QCryptographicHash::hash(headerValue(request, "Sec-WebSocket-Key")
                                                   + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                           QCryptographicHash::Sha1)
                          .toBase64()
                + "\r\n\r\n" + frameHead(true, kPieceBytes);
        break;
    }
    if (!sendAll(client, start.constData(), start.size()))
        return;
    const QByteArray piece(kPieceBytes, ' ');
    QByteArray each = piece;
    // A chunk is its size in hex ("100000" for 1 MiB), the data and a line end. A message block is
    // one payload plus the header of the next fragment, so repeating it keeps headers and payloads
    // alternating.
    if (m_shape == Shape::chunked)
        each = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    else if (m_shape == Shape::message)
        each = piece + frameHead(false, kPieceBytes);
    while (!m_stop) {
        if (m_shape == Shape::drip) {
            if (!sendAll(client, " ", 1))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else if (!sendAll(client, each.constData(), each.size())) {
            return;
        }
    }
}

bool EndlessServer::sendAll(int client, const char *data, qsizetype size)
{
    while (size > 0) {
        if (m_stop)
            return false;
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could
        // end the test process.
        const ssize_t sent = ::send(client, data, size_t(size), MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}
