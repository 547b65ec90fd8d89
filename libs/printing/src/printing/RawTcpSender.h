#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <chrono>

namespace velmora::printing {

// Sends one document to a raw TCP printer (port 9100): connects with a time-out,
// writes every byte, waits until the printer's side has acknowledged all of
// them (nothing left in our buffer nor in the socket's unacknowledged send
// queue), then closes in order (our FIN, the printer's close). Only then is the
// print reported as done: dropping the connection early can throw away bytes
// the printer never got. A printer that resets or closes the connection before
// that, or stops taking bytes for longer than the flush time-out, is a failure.
class RawTcpSender
{
public:
    struct Timeouts
    {
        std::chrono::milliseconds connect{5000};
        // Until every byte is written and acknowledged.
        std::chrono::milliseconds flush{20000};
        // After our FIN, for the printer's close or reset; a printer that keeps
        // its side open past it still got every byte.
        std::chrono::milliseconds close{2000};
    };

    struct Result
    {
        bool ok = false;
        // Every byte was written and acknowledged by the printer's side, even
        // when the close that followed failed: sending it again would print
        // the document twice.
        bool acknowledged = false;
        QString error; // why it failed, for the log
        explicit operator bool() const { return ok; }
    };

    explicit RawTcpSender(Timeouts timeouts);
    RawTcpSender();

    const Timeouts &timeouts() const { return m_timeouts; }

    // Runs on a worker thread; the event loop goes on meanwhile.
    QCoro::Task<Result> send(QString host, quint16 port, QByteArray bytes) const;

    // The same, blocking the calling thread.
    static Result sendBlocking(const QString &host, quint16 port, const QByteArray &bytes,
                               const Timeouts &timeouts);

private:
    Timeouts m_timeouts;
};

} // namespace velmora::printing
