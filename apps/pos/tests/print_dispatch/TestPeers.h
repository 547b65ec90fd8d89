#pragma once

#include "EventWait.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

// A raw printer on a port chosen by the test (for a printer that starts
// listening, or takes over a port, in the middle of a print): it reads every
// byte and closes when the sender has closed its side.
class LoopbackPrinter
{
public:
    bool listen(quint16 port)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                const int index = int(m_received.size());
                m_received.append(QByteArray());
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, index, socket] { m_received[index] += socket->readAll(); });
                QObject::connect(socket, &QTcpSocket::readChannelFinished, socket,
                                 [this, index, socket] {
                                     m_received[index] += socket->readAll();
                                     socket->disconnectFromHost();
                                 });
            }
        });
        return m_server.listen(QHostAddress::LocalHost, port);
    }
    QList<QByteArray> connections() const { return m_received; }

private:
    QTcpServer m_server;
    QList<QByteArray> m_received;
};

// Keeps the application log's messages while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous =
                qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                          const QString &message) { s_lines.append(message); });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QString text() const { return s_lines.join(QLatin1Char('\n')); }

private:
    inline static QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Spins the event loop until `done` or the time is up.
inline bool spinUntil(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        processOrAwaitEvents(10);
    return done();
}
