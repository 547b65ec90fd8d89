#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QIODevice;
class QLocalServer;
class QTcpServer;

// Carries every connection made to one end on to another, byte for byte, so a
// program in one network namespace reaches a server in another: an end is
// "tcp:<port>" (127.0.0.1; 0 when listening: any free port) or "unix:<path>"
// (a socket file, which every namespace of the machine reaches). Stopping it
// (or ending its process) cuts the way: open connections close, new ones are
// refused.
class LabForwarder final : public QObject
{
public:
    LabForwarder();
    ~LabForwarder() override;

    // Listens at `from` and forwards to `to`; false (and `failure`) when it cannot listen.
    bool listen(const QString &from, const QString &to);
    // The port listened on, for a "tcp:" end.
    quint16 port() const;
    QString failure() const { return m_failure; }

private:
    void take(QIODevice *incoming);
    QIODevice *connectTo(QObject *owner) const;

    QString m_to;
    QString m_failure;
    std::unique_ptr<QTcpServer> m_tcp;
    std::unique_ptr<QLocalServer> m_local;
};
