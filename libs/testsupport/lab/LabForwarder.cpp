/*
 * Accepts connections on one local end and pairs each with a fresh connection to the other end,
 * copying bytes both ways. listen() stores the target and opens either a TCP or a local socket
 * server; its newConnection handler gives each accepted socket to take(), which calls connectTo()
 * and wires the two sockets together by signals. Nothing blocks, so a running event loop is needed
 * for bytes to move. The sockets form an ownership chain, server to incoming to outgoing, which
 * decides when they are deleted.
 */
#include "LabForwarder.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <utility>

namespace {

const QString kTcp = QStringLiteral("tcp:");
const QString kUnix = QStringLiteral("unix:");

// Closes a socket once what was written to it has gone.
void closeAfterWriting(QIODevice *device)
{
    if (auto *tcp = qobject_cast<QTcpSocket *>(device))
        tcp->disconnectFromHost();
    else if (auto *local = qobject_cast<QLocalSocket *>(device))
        local->disconnectFromServer();
}

bool isConnected(const QIODevice *device)
{
    if (const auto *tcp = qobject_cast<const QTcpSocket *>(device))
        return tcp->state() == QAbstractSocket::ConnectedState;
    if (const auto *local = qobject_cast<const QLocalSocket *>(device))
        return local->state() == QLocalSocket::ConnectedState;
    return false;
}

} // namespace

LabForwarder::LabForwarder() = default;

// Defined here, where both server types are complete, because the unique_ptr members need that to
// delete them. Accepted sockets are children of their server, so they go with it.
LabForwarder::~LabForwarder() = default;

bool LabForwarder::listen(const QString &from, const QString &to)
{
    m_to = to;
    if (from.startsWith(kTcp)) {
        m_tcp = std::make_unique<QTcpServer>();
        // Text after the prefix that is not a number converts to 0, which lets the system choose a
        // port; port() then tells which one.
        if (!m_tcp->listen(QHostAddress::LocalHost, quint16(from.mid(kTcp.size()).toUInt()))) {
            m_failure = m_tcp->errorString();
            return false;
        }
        connect(m_tcp.get(), &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied until it returns null.
            while (QTcpSocket *incoming = m_tcp->nextPendingConnection())
                take(incoming);
        });
        return true;
    }
    if (from.startsWith(kUnix)) {
        const QString path = from.mid(kUnix.size());
        // A socket file left by an earlier process would make listen() fail with the address in
        // use, so it is removed first.
        QLocalServer::removeServer(path);
        m_local = std::make_unique<QLocalServer>();
        if (!m_local->listen(path)) {
            m_failure = m_local->errorString();
            return false;
        }
        connect(m_local.get(), &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *incoming = m_local->nextPendingConnection())
                take(incoming);
        });
        return true;
    }
    m_failure = QStringLiteral("unknown end ") + from;
    return false;
}

quint16 LabForwarder::port() const
{
    return m_tcp ? m_tcp->serverPort() : 0;
}

// Only begins the connection and returns at once; the caller has to hold back data until the
// socket is connected. A target without the "tcp:" prefix is taken as "unix:" and loses its first
// five characters, so "unix:/run/a" gives "/run/a".
QIODevice *LabForwarder::connectTo(QObject *owner) const
{
    if (m_to.startsWith(kTcp)) {
        auto *socket = new QTcpSocket(owner);
        socket->connectToHost(QHostAddress::LocalHost, quint16(m_to.mid(kTcp.size()).toUInt()));
        return socket;
    }
    auto *socket = new QLocalSocket(owner);
    socket->connectToServer(m_to.mid(kUnix.size()));
    return socket;
}

void LabForwarder::take(QIODevice *incoming)
{
    // The outgoing end lives as long as the incoming one; what arrives before
    // it is connected waits.
    QIODevice *outgoing = connectTo(incoming);
    // Shared by forwardIn, which fills it, and connected, which empties it; the shared_ptr keeps
    // it alive as long as either handler exists.
    auto waiting = std::make_shared<QByteArray>();
    const QPointer<QIODevice> in(incoming);
    const QPointer<QIODevice> out(outgoing);
    const auto forwardIn = [in, out, waiting] {
        if (!in || !out)
            return;
        const QByteArray data = in->readAll();
        if (isConnected(out) && out->isOpen())
            out->write(data);
        else
            *waiting += data;
    };
    const auto forwardOut = [in, out] {
        if (in && out && in->isOpen())
            in->write(out->readAll());
    };
    const auto connected = [out, waiting] {
        if (out && !waiting->isEmpty())
            out->write(std::exchange(*waiting, {}));
    };
    // Either end closing or failing closes the other; the incoming end's
    // going takes the outgoing one with it.
    const auto inGone = [in, out] {
        if (out)
            closeAfterWriting(out);
        if (in)
            in->deleteLater();
    };
    // Bytes the target sent just before it closed may still be unread, so they are passed on
    // before the incoming end is closed. That close in turn leads to inGone, which deletes the
    // pair.
    const auto outGone = [in, out] {
        if (in && out && in->isOpen())
            in->write(out->readAll());
        if (in)
            closeAfterWriting(in);
    };
    // The handlers have the incoming socket as their context, so Qt drops them when it is
    // destroyed, those on the outgoing socket's signals included.
    connect(incoming, &QIODevice::readyRead, incoming, forwardIn);
    connect(outgoing, &QIODevice::readyRead, incoming, forwardOut);
    if (auto *tcp = qobject_cast<QTcpSocket *>(incoming)) {
        connect(tcp, &QTcpSocket::disconnected, tcp, inGone);
        connect(tcp, &QTcpSocket::errorOccurred, tcp, inGone);
    } else if (auto *local = qobject_cast<QLocalSocket *>(incoming)) {
        connect(local, &QLocalSocket::disconnected, local, inGone);
        connect(local, &QLocalSocket::errorOccurred, local, inGone);
    }
    if (auto *tcp = qobject_cast<QTcpSocket *>(outgoing)) {
        connect(tcp, &QTcpSocket::connected, incoming, connected);
        connect(tcp, &QTcpSocket::disconnected, incoming, outGone);
        connect(tcp, &QTcpSocket::errorOccurred, incoming, outGone);
    } else if (auto *local = qobject_cast<QLocalSocket *>(outgoing)) {
        connect(local, &QLocalSocket::connected, incoming, connected);
        connect(local, &QLocalSocket::disconnected, incoming, outGone);
        connect(local, &QLocalSocket::errorOccurred, incoming, outGone);
    }
    // Bytes read before the handlers were connected raise no new readyRead. If the outgoing end is
    // connected already, they are written directly, so a connected signal that came too early
    // loses nothing.
    forwardIn(); // what came with the connection
}
