#pragma once

#include <QNetworkProxy>
#include <QString>

// While it lives, every plain-http request of the program goes to 127.0.0.1 at
// `port` as to a proxy. Pointed at a FakeBackend, it makes an address on any
// host name ("http://pos.example.test:<port>") reach the fake back end, so a
// test can show that nothing was sent there: the back end would have recorded it.
class HttpRoute
{
public:
    explicit HttpRoute(quint16 port)
        : m_previous(QNetworkProxy::applicationProxy())
    {
        QNetworkProxy::setApplicationProxy(
                QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port));
    }
    ~HttpRoute() { QNetworkProxy::setApplicationProxy(m_previous); }
    HttpRoute(const HttpRoute &) = delete;
    HttpRoute &operator=(const HttpRoute &) = delete;

private:
    QNetworkProxy m_previous;
};
