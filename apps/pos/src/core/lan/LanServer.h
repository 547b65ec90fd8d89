#pragma once

#include "core/lan/LanRequestCheck.h"
#include "core/lan/LanServerControl.h"
#include "core/lan/LanServerFront.h"

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QHttpServerResponder;
class QTcpSocket;

namespace velmora::pos {

class AppDatabase;
class LanDiscoveryService;
struct QrOrderNotification;

// Where the master serves and how it tells time.
struct LanServerOptions
{
    QHostAddress address = QHostAddress(QHostAddress::AnyIPv4);
    quint16 port = 19100; // 0: any free port (tests)
    // A taken port is tried again this often until it is free or the server stops.
    std::chrono::milliseconds retryPeriod{5000};
    // How far a request's signing time may lie from the master's clock.
    std::chrono::milliseconds clockWindow{std::chrono::minutes(2)};
    LanFrontLimits limits;
    std::function<QDateTime()> clock;
    // Where a waiter's order is announced (the incoming-order listeners).
    std::function<void(const QrOrderNotification &)> announceOrder;
    // Told once another terminal's entries are queued here (committed), so
    // they go on to the server as this terminal's own do.
    std::function<void()> entriesQueued;
};

// The master's HTTP interface to the other terminals of its restaurant:
// GET "/health", "/orders/open", "/tables", "/menu" and "/sync/peers", read
// from the master's store and discovery; POST "/sync/push", where a
// terminal hands over its queue entries (`LanRelayStore`): only a live peer
// signing as the "deviceId" it names is heard (else 403), and a body with any
// fault is refused whole (400) before anything is applied; and POST
// "/waiter/orders", where a handheld posts an order (`LanWaiterOrders`),
// stored once and announced on every post. Every request must be signed under
// the restaurant key (`LanRequestCheck`), else it is answered 401 before any
// route is chosen; every routed reply is signed over the request's nonce
// (`LanHttpSignature`). Only the restaurant's own rows are served, and no
// tenant id is sent. Connections pass `LanServerFront` first, which bounds
// what one request may bring; each connection carries one request.
//
// Replies that wait for the store keep their responder until the rows are
// read; a connection cut meanwhile (stop, the time limit) is not written to.
class LanServer final : public QAbstractHttpServer, public LanServerControl
{
    Q_OBJECT
public:
    using Options = LanServerOptions;

    LanServer(AppDatabase &db, LanDiscoveryService &discovery, Options options = {},
              QObject *parent = nullptr);
    ~LanServer() override;

    // Listens at once; a port that cannot be bound is logged and tried again
    // every retry period until it can, or until stop(). Nothing while started.
    QCoro::Task<> start(QString deviceId, LanRestaurant restaurant) override;
    QCoro::Task<> stop() override;
    bool isStarted() const override { return m_restaurant.has_value(); }

    // Listening now (started and the port bound).
    bool isListening() const { return m_front != nullptr; }
    quint16 port() const;
    QString deviceId() const { return m_deviceId; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
    };

    void tryListen();
    // What a signed request asks, as the master routes it.
    struct Asked
    {
        QByteArray method;
        QString path;
        QByteArray body;
        QString deviceId; // the signer
    };

    QCoro::Task<Reply> route(Asked asked);
    QCoro::Task<Reply> takeRelayedEntries(QByteArray body, QString signer);
    QCoro::Task<Reply> takeWaiterOrder(QByteArray body);
    QCoro::Task<> answerLater(std::shared_ptr<QHttpServerResponder> responder,
                              QPointer<QTcpSocket> socket, Asked asked, QString nonce);
    void send(QHttpServerResponder &responder, QTcpSocket *socket, const Reply &reply,
              const QString &nonce) const;
    qint64 nowMs() const;

    AppDatabase &m_db;
    LanDiscoveryService &m_discovery;
    Options m_options;
    QString m_deviceId;
    std::optional<LanRestaurant> m_restaurant;
    LanRequestCheck m_check;
    LanServerFront *m_front = nullptr;
    QTimer m_retry;
};

} // namespace velmora::pos
