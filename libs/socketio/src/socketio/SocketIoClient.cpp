#include "SocketIoClient.h"

// Placeholder until the protocol lands: a client that never connects.
namespace socketio {

struct Client::Private
{
    ClientOptions options;
    QHash<QString, Socket *> sockets;
};

Client::Client(ClientOptions options, QObject *parent) : QObject(parent), d(new Private{std::move(options), {}}) {}
Client::~Client() { delete d; }
Socket *Client::socket(const QString &nsp, const QJsonObject &auth)
{
    if (auto *s = d->sockets.value(nsp))
        return s;
    auto *s = new Socket(this, nsp, auth);
    s->setParent(this);
    d->sockets.insert(nsp, s);
    return s;
}
void Client::open() {}
void Client::close() {}
bool Client::isOpen() const { return false; }
const ClientOptions &Client::options() const { return d->options; }

struct Socket::Private
{
    Client *client;
    QString nsp;
    QJsonObject auth;
};

Socket::Socket(Client *client, QString nsp, QJsonObject auth) : d(new Private{client, std::move(nsp), std::move(auth)}) {}
Socket::~Socket() { delete d; }
QString Socket::nsp() const { return d->nsp; }
void Socket::connect() { emit connectError(QStringLiteral("not available")); }
void Socket::disconnect() {}
bool Socket::connected() const { return false; }
QString Socket::id() const { return {}; }
void Socket::setAuth(const QJsonObject &auth) { d->auth = auth; }
void Socket::on(const QString &, EventHandler) {}
void Socket::off(const QString &) {}
void Socket::onAny(std::function<void(const QString &, const QJsonArray &)>) {}
void Socket::send(const QString &, const QJsonArray &, AckCallback) {}

} // namespace socketio
