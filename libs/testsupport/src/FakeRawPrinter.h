#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

class QTcpServer;
class QTcpSocket;
class QTimer;

// A stand-in for a raw TCP (port 9100) printer: a listener on 127.0.0.1 on a
// free port that keeps every byte it reads, per connection in the order they
// were accepted. It runs on the event loop of the thread that made it, so the
// sender under test must run elsewhere or the test must spin the loop.
//
// Modes:
// - takeAll: reads everything and closes when the sender has closed its side;
// - refuse: nothing listens on the port (connections are refused), which it
//   holds while it lives;
// - closeAfter: reads `closeAfterBytes` bytes, then closes with the rest unread;
// - stopReading: reads nothing, so the sender's writes back up;
// - slow: reads `readChunkBytes` every `readIntervalMs`;
// - neverAccept: the accept queue is full and never served, so connecting
//   times out.
// `receiveBufferBytes` (0: the system's) shrinks the accepted sockets' receive
// buffer, so the printer holds little that it has not read. `port` (0: a free
// one) listens where another printer was, so a stopped printer can come back
// on the address the terminal keeps.
enum class FakeRawPrinterMode { takeAll, refuse, closeAfter, stopReading, slow, neverAccept };
struct FakeRawPrinterOptions
{
    FakeRawPrinterMode mode = FakeRawPrinterMode::takeAll;
    qint64 closeAfterBytes = 0;
    int receiveBufferBytes = 0;
    int readChunkBytes = 4096;
    int readIntervalMs = 5;
    quint16 port = 0;
};

class FakeRawPrinter : public QObject
{
    Q_OBJECT
public:
    using Mode = FakeRawPrinterMode;
    using Options = FakeRawPrinterOptions;

    explicit FakeRawPrinter(Options options = {}, QObject *parent = nullptr);
    ~FakeRawPrinter() override;

    quint16 port() const { return m_port; }
    // The bytes of each connection, in the order the connections were accepted.
    QList<QByteArray> connections() const;
    int connectionCount() const { return int(m_received.size()); }
    // Connections whose sender closed its side and that this side closed too.
    int finishedCount() const { return m_finished; }

signals:
    void connectionFinished();

private:
    void onNewConnection();
    void readFrom(int index, qint64 limit);

    Options m_options;
    quint16 m_port = 0;
    QTcpServer *m_server = nullptr;
    int m_listenFd = -1;    // neverAccept: the listener nobody serves; refuse: the port held
    QList<int> m_queuedFds; // neverAccept: the connections filling its queue
    QList<QByteArray> m_received;
    QList<QPointer<QTcpSocket>> m_sockets;
    int m_finished = 0;
};
