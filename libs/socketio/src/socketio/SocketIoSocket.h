#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velmora::socketio {

class Client;

// The answer to an acknowledgement the server asked for; calling it more than
// once sends nothing more.
using Ack = std::function<void(const QJsonArray &args)>;
using EventHandler = std::function<void(const QJsonArray &args, const Ack &ack)>;
// The acknowledgement of our emit: the arguments, or none with the reason
// (time-out, disconnect).
using AckCallback = std::function<void(std::optional<QJsonArray> args, const QString &error)>;

// One namespace on a client.
class Socket : public QObject
{
    Q_OBJECT
public:
    ~Socket() override;

    QString nsp() const;
    // Connects the namespace (opening the client when needed).
    void connect();
    // Leaves the namespace; a connected socket emits disconnected("io client
    // disconnect") before this returns.
    void disconnect();
    bool connected() const;
    // The id the server gave this namespace connection; empty when not connected.
    QString id() const;
    void setAuth(const QJsonObject &auth);

    // Handlers of one event run in the order they were added.
    void on(const QString &event, EventHandler handler);
    void off(const QString &event);
    // Every event, before its own handlers.
    void onAny(std::function<void(const QString &event, const QJsonArray &args)> handler);

    // Sends an event (dropped while not connected). With `ack`, the server's
    // acknowledgement arrives there, or none with the reason: "ack timeout",
    // "disconnected", "not connected", or the refusal of a packet over the
    // server's maxPayload. A deleted socket calls none of its callbacks.
    void send(const QString &event, const QJsonArray &args = {}, AckCallback ack = {});

signals:
    void connectedToServer();
    void disconnected(const QString &reason);
    // The server refused the connect (its message), or the connection failed.
    void connectError(const QString &message);

private:
    friend class Client;
    Socket(Client *client, QString nsp, QJsonObject auth);
    struct Private;
    Private *d;
};

} // namespace velmora::socketio
