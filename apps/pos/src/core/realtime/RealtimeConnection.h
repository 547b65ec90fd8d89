#pragma once

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace velmora::pos {

// What the realtime client needs to open one connection.
struct RealtimeConnectionRequest
{
    QUrl origin;        // "https://host:port"
    QString nsp;        // "/realtime"
    QString token;      // the access token, sent in the auth payload and as a bearer header
    QStringList events; // the events to deliver
};

// One Socket.IO namespace connection as the realtime client sees it. The
// program's is a Socket.IO client over WebSocket; tests drive a fake.
class RealtimeConnection : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Leaves the namespace; a connected one emits `disconnected` before this returns.
    virtual void close() = 0;

signals:
    void connected();
    void disconnected(const QString &reason);
    void connectError(const QString &message);
    // One of the requested events with its arguments.
    void eventReceived(const QString &event, const QJsonArray &args);
};

// Opens a connection: it connects at once, without reconnecting by itself.
using RealtimeConnectionFactory =
        std::function<std::unique_ptr<RealtimeConnection>(const RealtimeConnectionRequest &)>;

// The program's connections: Socket.IO over WebSocket (libs/socketio).
std::unique_ptr<RealtimeConnection>
openSocketIoConnection(const RealtimeConnectionRequest &request);

} // namespace velmora::pos
