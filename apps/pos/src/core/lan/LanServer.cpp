/*
 * Serves the master's store and discovery data over HTTP and takes in queue entries and waiter
 * orders. A connection accepted by the front reaches handleRequest(), which checks the signature
 * and starts answerLater(); that awaits route() and passes its reply to send(). m_restaurant is
 * the shared switch: it is set while started, holds the key and tenant id, and is cleared by
 * stop(). Because stop() or destruction can happen while a store call is awaited, code that
 * resumes afterwards checks that the server is still there before using members.
 */
#include "core/lan/LanServer.h"

#include "platform/async/Detached.h"
#include "core/lan/LanDiscoveryService.h"
#include "core/lan/LanHttpSignature.h"
#include "core/lan/LanRelayStore.h"
#include "core/lan/LanReplies.h"
#include "core/lan/LanStoreReads.h"
#include "core/lan/LanWaiterOrder.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLoggingCategory>
#include <QTcpSocket>

#include <algorithm>
#include <utility>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcLanServer, "velmora.lan.server")

namespace {

QByteArray lanMethodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

// The path and query as the client sent and signed them.
QString requestTarget(const QUrl &url)
{
    // Kept fully encoded because the signature covers this text: a decoded form would differ from
    // what was signed whenever the target holds an escape such as "%20".
    QString target = url.path(QUrl::FullyEncoded);
    if (url.hasQuery())
        target += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return target;
}

// Outside input in a log line: cut short, percent-encoded as it came.
QString loggedPath(const QString &target)
{
    constexpr qsizetype kMaxLogged = 120;
    return target.size() > kMaxLogged ? target.left(kMaxLogged) + QStringLiteral("…") : target;
}

const char *verdictText(LanRequestCheck::Verdict verdict)
{
    switch (verdict) {
    case LanRequestCheck::Verdict::accepted: return "accepted";
    case LanRequestCheck::Verdict::unsigned_: return "unsigned";
    case LanRequestCheck::Verdict::badSignature: return "wrong signature";
    case LanRequestCheck::Verdict::stale: return "signed outside the time window";
    case LanRequestCheck::Verdict::replayed: return "replayed";
    }
    return "refused";
}

} // namespace

LanServer::LanServer(AppDatabase &db, LanDiscoveryService &discovery, Options options,
                     QObject *parent)
    : QAbstractHttpServer(parent)
    , m_db(db)
    , m_discovery(discovery)
    , m_options(std::move(options))
    , m_check(m_options.clockWindow)
{
    if (!m_options.clock)
        m_options.clock = [] { return QDateTime::currentDateTime(); };
    m_retry.setInterval(m_options.retryPeriod);
    connect(&m_retry, &QTimer::timeout, this, &LanServer::tryListen);
}

// The front is a child object of this server, so QObject's destructor deletes it if stop() was not
// called first.
LanServer::~LanServer()
{
    m_retry.stop();
}

quint16 LanServer::port() const
{
    // Asks the socket rather than the options, so with option port 0 this gives the port the
    // system picked; 0 means not listening.
    return m_front ? m_front->serverPort() : 0;
}

qint64 LanServer::nowMs() const
{
    return m_options.clock().toMSecsSinceEpoch();
}

// Returns normally even when the port is taken: the server then counts as started but not
// listening, and the timer goes on trying. m_restaurant has to be set before tryListen(), which
// does nothing without it.
QCoro::Task<> LanServer::start(QString deviceId, LanRestaurant restaurant)
{
    if (m_restaurant)
        co_return;
    m_deviceId = std::move(deviceId);
    // The nonces already used stay used: a request captured before a
    // restart is still refused after it.
    m_restaurant = std::move(restaurant);
    tryListen();
}

// The timer and the restaurant go first, so no new attempt to listen begins and a reply that
// resumes later is dropped by answerLater(). m_front is emptied before the front is deleted, so
// port() and isListening() never see a dangling pointer.
QCoro::Task<> LanServer::stop()
{
    m_retry.stop();
    m_restaurant.reset();
    if (LanServerFront *front = std::exchange(m_front, nullptr)) {
        // Cut what is open: a reply still waiting for the store finds its
        // connection gone and writes nothing.
        for (QTcpSocket *socket : front->findChildren<QTcpSocket *>())
            socket->abort();
        delete front;
        qCInfo(lcLanServer).noquote() << "🛑 [LAN] interface stopped";
    }
    co_return;
}

void LanServer::tryListen()
{
    // Reached from start() and from each timer tick; the test makes an extra call harmless once
    // the server is stopped or already listening.
    if (!m_restaurant || m_front)
        return;
    auto *front = new LanServerFront(m_options.limits, this);
    if (!front->listen(m_options.address, m_options.port)) {
        // The timer is still inactive only on the first failure, so a port that stays taken is
        // logged once and not on every period. The message reads errorString(), so it must come
        // before the delete.
        if (!m_retry.isActive())
            qCWarning(lcLanServer).noquote()
                    << "⚠️ [LAN] interface not started on port" << m_options.port << ":"
                    << front->errorString() << "- trying again every"
                    << m_options.retryPeriod.count() << "ms";
        delete front;
        m_retry.start();
        return;
    }
    m_retry.stop();
    // QAbstractHttpServer expects a server that is already listening, hence bind() after listen().
    // m_front is set only on this path, which is what makes isListening() true.
    bind(front);
    m_front = front;
    qCInfo(lcLanServer).noquote() << "🌐 [LAN] interface serving on port" << front->serverPort();
}

// Returns true on every path, also while the answer is still being prepared, so the base class
// does not go on to missingHandler().
bool LanServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // One request per connection: nothing sent after it is read.
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    // Shared so that the responder outlives this call: answerLater() holds it until the reply is
    // written.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    const QByteArray method = lanMethodName(request.method());
    const QString target = requestTarget(request.url());
    // The decoded path without its query picks the route, while the signature is checked over
    // target. For "/menu?x=1" the path is "/menu" and the target keeps the "?x=1".
    const QString path = request.url().path();
    // Without a restaurant there is no key to check the request or to sign a reply with.
    if (!m_restaurant) {
        send(*responder, socket, {503, LanReplies::error(QStringLiteral("not serving"))}, {});
        return true;
    }

    const LanRequestHead head{
            .method = method,
            .target = target,
            .deviceId = QString::fromUtf8(request.value(LanHttpSignature::kDeviceHeader)),
            .time = QString::fromLatin1(request.value(LanHttpSignature::kTimeHeader)),
            .nonce = QString::fromLatin1(request.value(LanHttpSignature::kNonceHeader)),
            .signature = QString::fromLatin1(request.value(LanHttpSignature::kSignatureHeader))};
    // route() compares this same path, so the window and the nonce memory are skipped for
    // "/health" alone.
    const LanRequestCheck::Verdict verdict = m_check.check(
            m_restaurant->key, head, request.body(), nowMs(), path == QStringLiteral("/health"));
    if (verdict != LanRequestCheck::Verdict::accepted) {
        qCWarning(lcLanServer).noquote()
                << "⚠️ [LAN] request refused (" << verdictText(verdict) << "):" << method
                << loggedPath(target) << "from" << socket->peerAddress().toString();
        // The empty nonce makes send() leave the reply unsigned. The exact verdict goes only to
        // the log; the client sees the same 401 for each of them.
        send(*responder, socket, {401, LanReplies::error(QStringLiteral("unauthorized"))}, {});
        return true;
    }
    startDetached(answerLater(responder, socket, Asked{method, path, request.body(), head.deviceId},
                              head.nonce),
                  "LAN reply");
    return true;
}

void LanServer::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
    // Every request is answered in handleRequest.
}

// The parameters are taken by value because the coroutine outlives the request they came from.
// Whatever route() throws becomes a 500 reply here, so a failed store read still gets an answer.
QCoro::Task<> LanServer::answerLater(std::shared_ptr<QHttpServerResponder> responder,
                                     QPointer<QTcpSocket> socket, Asked asked, QString nonce)
{
    // Copied for the log line below, since asked is moved into route().
    const QByteArray method = asked.method;
    const QString path = asked.path;
    QPointer<LanServer> self(this);
    Reply reply;
    try {
        reply = co_await route(std::move(asked));
    } catch (const std::exception &error) {
        reply = {500, LanReplies::error(QString::fromUtf8(error.what()))};
    } catch (...) {
        reply = {500, QByteArrayLiteral("Internal Server Error"), "text/plain"};
    }
    // self is tested first because m_restaurant may only be read while the server exists. A null
    // socket means the connection was deleted during the wait.
    if (!self || !socket || !m_restaurant)
        co_return;
    if (reply.status >= 400)
        qCWarning(lcLanServer).noquote()
                << "⚠️ [LAN]" << method << loggedPath(path) << "answered" << reply.status;
    send(*responder, socket, reply, nonce);
}

QCoro::Task<LanServer::Reply> LanServer::route(Asked asked)
{
    const QByteArray method = asked.method;
    const QString path = asked.path;
    // Also the answer for a known path with the wrong method: POST "/menu" gets 404, not 405.
    const Reply notFound{404, QByteArrayLiteral("Route not found"), "text/plain"};
    if (method == "POST" && path == QStringLiteral("/sync/push"))
        co_return co_await takeRelayedEntries(std::move(asked.body), std::move(asked.deviceId));
    if (method == "POST" && path == QStringLiteral("/waiter/orders"))
        co_return co_await takeWaiterOrder(std::move(asked.body));
    if (method != "GET")
        co_return notFound;
    if (path == QStringLiteral("/health"))
        co_return Reply{200, LanReplies::health(m_deviceId, nowMs())};
    if (path == QStringLiteral("/sync/peers"))
        co_return Reply{200,
                        LanReplies::peers(m_discovery.deviceId(), m_discovery.ip(),
                                          m_discovery.peers(), m_options.clock())};
    // A copy of its own, since stop() may clear m_restaurant while a read below is awaited.
    const QString tenantId = m_restaurant->tenantId;
    if (path == QStringLiteral("/orders/open"))
        co_return Reply{200,
                        LanReplies::openOrders(co_await LanStoreReads::openOrders(m_db, tenantId))};
    if (path == QStringLiteral("/tables"))
        co_return Reply{200, LanReplies::tables(co_await LanStoreReads::tables(m_db, tenantId))};
    if (path == QStringLiteral("/menu"))
        co_return Reply{200, LanReplies::menu(co_await LanStoreReads::menu(m_db, tenantId))};
    co_return notFound;
}

// Checks run from the body to the sender: a body that cannot be read gives 400, a sender that is
// not accepted gives 403, and only then is the store touched. signer is the device id from the
// signed header, not a claim in the body.
QCoro::Task<LanServer::Reply> LanServer::takeRelayedEntries(QByteArray body, QString signer)
{
    const LanRelayRead read = readLanRelayBatch(body);
    if (!read.batch)
        co_return Reply{400, LanReplies::error(read.error)};
    const QList<LanPeer> peers = m_discovery.peers();
    const bool livePeer = std::any_of(peers.cbegin(), peers.cend(),
                                      [&](const LanPeer &peer) { return peer.deviceId == signer; });
    if (read.batch->deviceId != signer || !livePeer)
        co_return Reply{403, LanReplies::error(QStringLiteral("not a terminal of this network"))};
    // The store call may outlast the server, and m_options is used after it. The 503 below is not
    // sent when the server is gone, as answerLater() makes the same test and drops it.
    QPointer<LanServer> self(this);
    const QList<LanRelayResult> results = co_await LanRelayStore::take(
            m_db, *read.batch, m_restaurant->tenantId, m_options.clock());
    if (!self)
        co_return Reply{503, LanReplies::error(QStringLiteral("not serving"))};
    qCInfo(lcLanServer).noquote() << "📥 [LAN]" << results.size() << "queue entries from" << signer;
    // Told once per batch, and only if at least one entry succeeded: three results with one
    // success give one call, three failures give none. The reply is 200 in both cases and carries
    // the results.
    if (m_options.entriesQueued
        && std::any_of(results.cbegin(), results.cend(),
                       [](const LanRelayResult &result) { return result.success; }))
        m_options.entriesQueued();
    co_return Reply{200, LanRelayStore::reply(results)};
}

// The reader picks the status of a refusal. One clock reading serves both the stored order and its
// announcement, so the two carry the same time.
QCoro::Task<LanServer::Reply> LanServer::takeWaiterOrder(QByteArray body)
{
    const LanWaiterRead read = LanWaiterOrders::read(body, m_restaurant->tenantId);
    if (!read.order)
        co_return Reply{read.status, LanReplies::error(read.error)};
    const QDateTime now = m_options.clock();
    QPointer<LanServer> self(this);
    const bool stored = co_await LanWaiterOrders::store(m_db, *read.order, now);
    if (!self)
        co_return Reply{503, LanReplies::error(QStringLiteral("not serving"))};
    qCInfo(lcLanServer).noquote() << "🧾 [LAN] waiter order"
                                  << (stored ? "stored" : "posted again");
    // Announced again on a repeat: the listeners keep one entry and one print per order.
    if (m_options.announceOrder)
        m_options.announceOrder(LanWaiterOrders::announcement(*read.order, now));
    // The same reply for a first post and a repeat, so a handheld that missed the first answer can
    // post again.
    co_return Reply{200, LanWaiterOrders::reply(*read.order)};
}

// The nonce ties a signed reply to its request, and status and body are signed with it, so the
// values written must be the ones passed to signReply().
void LanServer::send(QHttpServerResponder &responder, QTcpSocket *socket, const Reply &reply,
                     const QString &nonce) const
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeHeader("Connection", "close");
    if (m_restaurant && !nonce.isEmpty())
        responder.writeHeader(
                LanHttpSignature::kSignatureHeader,
                LanHttpSignature::signReply(m_restaurant->key, nonce, reply.status, reply.body)
                        .toLatin1());
    responder.writeBody(reply.body);
    // Closes only after the buffered reply has been written, unlike the abort() in stop().
    socket->disconnectFromHost();
}

} // namespace velmora::pos
