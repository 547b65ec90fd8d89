#pragma once

#include "DiscoveredPrinter.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QUrl>

#include <QCoroTask>

#include <chrono>

namespace velmora::printing {

// The terminal's client of the local print bridge, a separate service on this
// computer (plain HTTP on 127.0.0.1:9555) that prints on the USB printers it
// knows by its own references ("usb:" targets), opens their cash drawers and
// lists them. The bridge asks for no credentials and is sent nothing secret:
// this client has its own network access, with no token, no tenant and no
// proxy. Nothing here ever throws; failures are false or an empty list, with
// a line in the application log.
class PrintBridgeClient
{
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{2000};
    static constexpr std::chrono::milliseconds kSendTimeout{5000};
    static constexpr std::chrono::milliseconds kReceiveTimeout{10000};
    // The bridge answers a confirmation or its printer list; a request ends
    // after its three time-outs added up, however the bytes trickle in, and
    // follows no redirect off the bridge.
    static constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

    static QUrl defaultBaseUrl(); // http://127.0.0.1:9555

    explicit PrintBridgeClient(QUrl baseUrl = defaultBaseUrl());

    QUrl baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QUrl &baseUrl) { m_baseUrl = baseUrl; }

    // The three time-outs of each request (the constants above unless set).
    struct Timeouts
    {
        std::chrono::milliseconds connect = kConnectTimeout;
        std::chrono::milliseconds send = kSendTimeout;
        std::chrono::milliseconds receive = kReceiveTimeout;
    };
    void setTimeouts(const Timeouts &timeouts) { m_timeouts = timeouts; }

    // The content's texts go transliterated to ASCII; the bridge cuts the
    // paper after it and never opens the drawer for a print.
    QCoro::Task<bool> print(QJsonArray content, QString target);
    QCoro::Task<bool> openCashDrawer(QString target);
    // The bridge's printers in its order; those without a target are left out.
    QCoro::Task<QList<DiscoveredPrinter>> listPrinters();
    // Whether the bridge runs and says it is healthy.
    QCoro::Task<bool> health();

private:
    struct Answer
    {
        bool ok = false; // an answer with a status in 200..299
        int status = 0;
        QJsonValue body; // undefined when the body is not JSON
        QString error;
    };
    QCoro::Task<Answer> request(QByteArray method, QString path, QByteArray body);
    QCoro::Task<bool> postForOk(QString path, QByteArray body);

    QUrl m_baseUrl;
    Timeouts m_timeouts;
    QNetworkAccessManager m_network;
};

} // namespace velmora::printing
