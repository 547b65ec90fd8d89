#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTcpServer>

#include <chrono>

class QTcpSocket;

namespace velmora::pos {

// What one connection to the master's interface may bring.
struct LanFrontLimits
{
    qsizetype headBytes = 8 * 1024;             // request line and headers
    qint64 bodyBytes = 64 * 1024;               // a body, but on the queue hand-over
    qint64 handOverBodyBytes = 4 * 1024 * 1024; // a body on kHandOverPath
    int connections = 16;                       // open at once
    // Open at once from one address: a terminal's HTTP client opens up to six
    // to one host, so one device can never take every connection.
    int connectionsPerAddress = 6;
    std::chrono::milliseconds headTime{2000};     // from accepting to a complete head
    std::chrono::milliseconds requestTime{10000}; // from accepting to the end of the reply
};

// The listening socket in front of the master's HTTP server. The toolkit's
// server reads a whole body into memory, however large it is announced, so
// every connection is vetted here first: its head must end within
// `headBytes`, announce its body's length (no chunks) within the limit of its
// path, and a connection is handed on only then, reading no more than that
// one request. Beyond a limit it is answered 413 (411 without a length, 400
// for a head that cannot be read, 503 beyond the connections, in all or from
// one address) and closed, so a client announcing a gigabyte is refused
// before it sends its body. A connection whose head has not come within
// `headTime` is cut (an idle connection holds no place a terminal needs),
// and one still open after `requestTime` is cut. Refused connections hold no
// place either.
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
    QHash<QString, int> m_openFrom; // by the peer's address
};

} // namespace velmora::pos
