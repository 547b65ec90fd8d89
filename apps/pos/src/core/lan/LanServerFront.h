#pragma once

#include <QByteArray>
#include <QTcpServer>

#include <chrono>

class QTcpSocket;

// What one connection to the master's interface may bring.
struct LanFrontLimits
{
    qsizetype headBytes = 8 * 1024;               // request line and headers
    qint64 bodyBytes = 64 * 1024;                 // a body, but on the queue hand-over
    qint64 handOverBodyBytes = 4 * 1024 * 1024;   // a body on kHandOverPath
    int connections = 16;                         // open at once
    std::chrono::milliseconds requestTime{10000}; // from accepting to the end of the reply
};

// The listening socket in front of the master's HTTP server. The toolkit's
// server reads a whole body into memory, however large it is announced, so
// every connection is vetted here first: its head must end within
// `headBytes`, announce its body's length (no chunks) within the limit of its
// path, and a connection is handed on only then, reading no more than that
// one request. Beyond a limit it is answered 413 (411 without a length, 400
// for a head that cannot be read, 503 beyond the connections) and closed, so
// a client announcing a gigabyte is refused before it sends its body. A
// connection still open after `requestTime` is cut.
class LanServerFront : public QTcpServer
{
    Q_OBJECT
public:
    static constexpr char kHandOverPath[] = "/sync/push";

    explicit LanServerFront(LanFrontLimits limits, QObject *parent = nullptr);

    int openConnections() const { return m_open; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    void vet(QTcpSocket *socket);
    void handOn(QTcpSocket *socket);
    static void refuse(QTcpSocket *socket, int status, const QByteArray &reason);

    LanFrontLimits m_limits;
    int m_open = 0;
};
