#pragma once

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A relay on 127.0.0.1 in front of a server that passes every connection
// through, except that the first `losses` requests starting with
// `lostRequest` reach the server and their answers never come back: the
// connection is cut instead, as when a network fails after the server took a
// write. (The network layer sends a request again once when a kept-alive
// connection closes before any answer, so one loss may go unseen.)
class LossyRelay : public QObject
{
public:
    LossyRelay(quint16 targetPort, QByteArray lostRequest, int losses)
        : m_targetPort(targetPort)
        , m_lostRequest(std::move(lostRequest))
        , m_losses(losses)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, &LossyRelay::accept);
    }

    quint16 port() const { return m_server.serverPort(); }
    int cuts() const { return m_cuts; }

private:
    void accept()
    {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            auto *upstream = new QTcpSocket(client);
            auto dropReply = std::make_shared<bool>(false);
            QPointer<QTcpSocket> guard(client);
            connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream, dropReply] {
                const QByteArray bytes = client->readAll();
                if (m_cuts < m_losses && bytes.startsWith(m_lostRequest)) {
                    ++m_cuts;
                    *dropReply = true;
                }
                upstream->write(bytes);
            });
            connect(upstream, &QTcpSocket::readyRead, client, [client, upstream, dropReply] {
                const QByteArray bytes = upstream->readAll();
                if (*dropReply) {
                    client->abort();
                    return;
                }
                client->write(bytes);
            });
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            connect(upstream, &QTcpSocket::disconnected, client, [guard] {
                if (guard)
                    guard->disconnectFromHost();
            });
            upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
            upstream->waitForConnected(3000);
            if (client->bytesAvailable())
                emit client->readyRead();
        }
    }

    QTcpServer m_server;
    quint16 m_targetPort;
    QByteArray m_lostRequest;
    int m_losses;
    int m_cuts = 0;
};
