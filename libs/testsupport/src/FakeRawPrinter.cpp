#include "FakeRawPrinter.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <arpa/inet.h>
#include <fcntl.h>

#include <stdexcept>

namespace {

// A TCP socket on 127.0.0.1 on `*port`, or a free port when it is 0, that
// listens unless `backlog` is negative; receive buffer set before listening,
// so accepted sockets inherit it. A socket bound without listening refuses
// every connection and keeps the port from any other program meanwhile.
int listenOnLoopback(int backlog, int receiveBuffer, quint16 *port)
{
    const auto bindTo = [&](bool reuse) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            throw std::runtime_error("FakeRawPrinter: socket");
        if (reuse) {
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        }
        if (receiveBuffer > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(*port);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || (backlog >= 0 && ::listen(fd, backlog) != 0)) {
            ::close(fd);
            return -1;
        }
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        *port = ntohs(address.sin_port);
        return fd;
    };
    // A port given again: the earlier listener's connections may still
    // linger in TIME_WAIT. A refusing socket first tries to hold it alone.
    int fd = (*port != 0 && backlog >= 0) ? bindTo(true) : bindTo(false);
    if (fd < 0 && *port != 0 && backlog < 0)
        fd = bindTo(true);
    if (fd < 0)
        throw std::runtime_error("FakeRawPrinter: bind/listen");
    return fd;
}

} // namespace

FakeRawPrinter::FakeRawPrinter(Options options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_port(options.port)
{
    switch (options.mode) {
    case Mode::refuse:
        // Bound but not listening, for as long as the printer lives: a
        // connection is refused, and no other program takes the port while
        // the printer is off (a sender's next attempt would reach it).
        m_listenFd = listenOnLoopback(-1, 0, &m_port);
        return;
    case Mode::neverAccept: {
        m_listenFd = listenOnLoopback(0, 0, &m_port);
        // Fill the accept queue with connections of our own; later connection
        // requests are dropped, so they time out.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_port);
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
            m_queuedFds.append(fd);
        }
        ::usleep(100 * 1000);
        return;
    }
    default: break;
    }
    const int fd = listenOnLoopback(16, options.receiveBufferBytes, &m_port);
    m_server = new QTcpServer(this);
    if (!m_server->setSocketDescriptor(fd)) {
        ::close(fd);
        throw std::runtime_error("FakeRawPrinter: QTcpServer refused the listener");
    }
    connect(m_server, &QTcpServer::newConnection, this, &FakeRawPrinter::onNewConnection);
}

FakeRawPrinter::~FakeRawPrinter()
{
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets))
        if (socket)
            socket->abort();
    for (int fd : std::as_const(m_queuedFds))
        ::close(fd);
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

QList<QByteArray> FakeRawPrinter::connections() const
{
    return m_received;
}

void FakeRawPrinter::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        const int index = int(m_received.size());
        m_received.append(QByteArray());
        m_sockets.append(socket);
        connect(socket, &QTcpSocket::disconnected, this, [this] {
            ++m_finished;
            emit connectionFinished();
        });
        switch (m_options.mode) {
        case Mode::takeAll:
            connect(socket, &QTcpSocket::readyRead, this, [this, index] { readFrom(index, -1); });
            // The sender closed its side: everything is read, close ours.
            connect(socket, &QTcpSocket::readChannelFinished, socket, [this, index, socket] {
                readFrom(index, -1);
                socket->disconnectFromHost();
            });
            readFrom(index, -1);
            break;
        case Mode::closeAfter:
            // Qt reads no more than it is asked for, so the rest stays unread.
            socket->setReadBufferSize(std::max<qint64>(1, m_options.closeAfterBytes));
            connect(socket, &QTcpSocket::readyRead, this, [this, index, socket] {
                readFrom(index, m_options.closeAfterBytes - m_received.at(index).size());
                if (m_received.at(index).size() >= m_options.closeAfterBytes)
                    socket->abort();
            });
            break;
        case Mode::stopReading: socket->setReadBufferSize(1); break;
        case Mode::slow: {
            socket->setReadBufferSize(m_options.readChunkBytes);
            auto *timer = new QTimer(socket);
            timer->setInterval(m_options.readIntervalMs);
            connect(timer, &QTimer::timeout, this,
                    [this, index] { readFrom(index, m_options.readChunkBytes); });
            connect(socket, &QTcpSocket::readChannelFinished, socket, [this, index, socket] {
                readFrom(index, -1);
                socket->disconnectFromHost();
            });
            timer->start();
            break;
        }
        case Mode::refuse:
        case Mode::neverAccept: break;
        }
    }
}

void FakeRawPrinter::readFrom(int index, qint64 limit)
{
    QTcpSocket *socket = m_sockets.value(index);
    if (!socket)
        return;
    const QByteArray bytes =
            limit < 0 ? socket->readAll() : socket->read(std::max<qint64>(0, limit));
    m_received[index] += bytes;
}
