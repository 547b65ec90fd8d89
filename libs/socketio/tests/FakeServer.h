#pragma once

#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWebSocket>
#include <QWebSocketServer>

// A WebSocket server on 127.0.0.1 that speaks whatever a test makes it say:
// for the faults a real Socket.IO server never commits.
class FakeServer : public QObject
{
public:
    FakeServer()
        : m_server(QStringLiteral("fake"), QWebSocketServer::NonSecureMode)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *peer = m_server.nextPendingConnection()) {
                peer->setParent(this);
                m_peer = peer;
                request = peer->request();
                connect(peer, &QWebSocket::textMessageReceived, this, [this](const QString &frame) {
                    received << frame;
                    if (answerConnects && frame.startsWith(QLatin1String("40")))
                        send(QStringLiteral("40{\"sid\":\"n1\"}"));
                });
                connect(peer, &QWebSocket::disconnected, this, [this] { ++peerClosed; });
                ++connections;
                if (autoOpen)
                    open();
                if (autoOpen && dropAfterOpen)
                    drop();
            }
        });
    }

    QUrl origin() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
    }

    // The open packet with the given timing; the default namespace's connect
    // is then answered by itself.
    void open(int pingInterval = 25000, int pingTimeout = 20000, qint64 maxPayload = 1000000)
    {
        send(QStringLiteral(
                     R"(0{"sid":"e1","upgrades":[],"pingInterval":%1,"pingTimeout":%2,"maxPayload":%3})")
                     .arg(pingInterval)
                     .arg(pingTimeout)
                     .arg(maxPayload));
    }
    void send(const QString &frame)
    {
        if (m_peer)
            m_peer->sendTextMessage(frame);
    }
    void sendBinary(const QByteArray &bytes)
    {
        if (m_peer)
            m_peer->sendBinaryMessage(bytes);
    }
    // Ends the connection as a failing server would.
    void drop()
    {
        if (m_peer)
            m_peer->close(QWebSocketProtocol::CloseCodeGoingAway);
    }
    bool hasPeer() const { return m_peer != nullptr; }

    QStringList received;
    QNetworkRequest request;
    int connections = 0;
    int peerClosed = 0;
    bool answerConnects = true;
    bool autoOpen = false;      // send the open packet to every new connection
    bool dropAfterOpen = false; // and end it right after (with autoOpen)

private:
    QWebSocketServer m_server;
    QPointer<QWebSocket> m_peer;
};
