/*
 * Sends signed HTTP requests to one master on the local network and hands back only replies whose
 * signature matches the request. A key and a master address must be set before request() will send
 * anything. healthCheck() goes through the same request() path and, on success, stores how far the
 * master's clock is from this one; later requests are stamped with that offset. Changing the
 * identity or the master drops the offset, so a new health check is needed to learn it again.
 */
#include "core/lan/LanClient.h"

#include "platform/api/RedirectGuard.h"
#include "platform/api/ReplyLimits.h"
#include "core/lan/LanHttpSignature.h"
#include "common/TlsPreparation.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <QCoroNetworkReply>

#include <memory>

using namespace velmora::common;
using namespace velmora::platform;

namespace velmora::pos {

namespace {

// Leaves the deletion to the event loop: the coroutine may be resumed from one of the reply's own
// signals, where deleting it at once would destroy an object still in use.
struct LanReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

LanClient::LanClient(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    if (!m_options.clock)
        m_options.clock = [] { return QDateTime::currentDateTime(); };
    // The master is on this network: nothing goes through a proxy.
    m_network.setProxy(QNetworkProxy::NoProxy);
}

void LanClient::setIdentity(std::optional<LanKey> key, QString deviceId)
{
    m_key = std::move(key);
    m_deviceId = std::move(deviceId);
    // The offset is dropped even when the same key and id are set again.
    m_clockOffsetMs = 0;
}

void LanClient::setMaster(const QString &address)
{
    const QHostAddress parsed(address);
    if (parsed.protocol() != QAbstractSocket::IPv4Protocol) {
        disconnect();
        return;
    }
    // The parsed form is compared and stored, so setting the same address again returns early and
    // keeps the clock offset already learned.
    const QString canonical = parsed.toString();
    if (m_master == canonical)
        return;
    m_master = canonical;
    m_clockOffsetMs = 0;
}

void LanClient::disconnect()
{
    m_master.reset();
    m_clockOffsetMs = 0;
}

qint64 LanClient::masterNowMs() const
{
    return m_options.clock().toMSecsSinceEpoch() + m_clockOffsetMs;
}

QCoro::Task<bool> LanClient::healthCheck(QString expectedDeviceId)
{
    try {
        // Taken before the request leaves, so the offset below also contains the time the request
        // took to reach the master.
        const qint64 sentAt = m_options.clock().toMSecsSinceEpoch();
        const LanReply reply =
                co_await request(QByteArrayLiteral("GET"), QStringLiteral("/health"));
        const QJsonObject body = QJsonDocument::fromJson(reply.body).object();
        const bool healthy = reply.status == 200 && body.value(QStringLiteral("ok")).toBool()
                && body.value(QStringLiteral("deviceId")).toString() == expectedDeviceId
                && body.value(QStringLiteral("ts")).isDouble();
        // With sentAt 1000 and "ts" 4000 the offset is 3000, and masterNowMs() then adds 3000 to
        // the local clock. An unhealthy answer leaves the earlier offset as it was.
        if (healthy)
            m_clockOffsetMs = qint64(body.value(QStringLiteral("ts")).toDouble()) - sentAt;
        co_return healthy;
    } catch (const LanClientError &) {
        // No reply and a badly signed reply both count as unhealthy; callers see no exception for
        // them.
        co_return false;
    }
}

QCoro::Task<LanReply> LanClient::request(QByteArray method, QString path, QByteArray body)
{
    if (!m_key || !m_master)
        throw LanClientError("LAN client master-ə qoşulmayıb");
    // Copied because setIdentity() may replace m_key while this coroutine waits; the reply must be
    // checked with the key that signed the request.
    const LanKey key = *m_key;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(*m_master);
    url.setPort(m_options.port);
    url.setPath(path);
    QString target = url.path(QUrl::FullyEncoded);
    if (url.hasQuery())
        target += QLatin1Char('?') + url.query(QUrl::FullyEncoded);

    // One stamp serves the headers, the signature and the reply check, so all three use the same
    // time and nonce.
    const LanHttpSignature::RequestStamp stamp{m_deviceId, masterNowMs(),
                                               LanHttpSignature::newNonce()};
    QNetworkRequest networkRequest(url);
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                             QByteArrayLiteral("application/json"));
    networkRequest.setRawHeader(LanHttpSignature::kDeviceHeader, stamp.deviceId.toUtf8());
    networkRequest.setRawHeader(LanHttpSignature::kTimeHeader, QByteArray::number(stamp.time));
    networkRequest.setRawHeader(LanHttpSignature::kNonceHeader, stamp.nonce.toLatin1());
    networkRequest.setRawHeader(
            LanHttpSignature::kSignatureHeader,
            LanHttpSignature::signRequest(key, method, target, stamp, body).toLatin1());
    RedirectGuard::prepare(networkRequest);

    prepareTlsFor(networkRequest.url());
    std::unique_ptr<QNetworkReply, LanReplyDeleter> reply(
            m_network.sendCustomRequest(networkRequest, method, body));
    // The guards below hold this raw pointer; they are declared after the owning pointer and so
    // are destroyed before the reply is released.
    QNetworkReply *raw = reply.get();
    const RedirectGuard redirects(raw, QStringLiteral("A local-network request"),
                                  RedirectGuard::Follow::never);
    // The overall deadline is the sum of both limits, 5 s + 10 s = 15 s by default.
    const ReplyLimits limits(raw, m_options.maxReplyBytes,
                             m_options.connectTimeout + m_options.replyTimeout);
    // Connecting and sending have one limit, the answer another.
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, raw, [&] {
        timedOut = true;
        raw->abort();
    });
    // Once the request is sent, the running connect limit is replaced by a fresh reply limit.
    QObject::connect(raw, &QNetworkReply::requestSent, &timer,
                     [&] { timer.start(m_options.replyTimeout); });
    timer.start(m_options.connectTimeout);
    // A reply that has already finished would not signal again, so it is not awaited.
    if (!raw->isFinished())
        co_await raw;
    timer.stop();
    // Keeps a late requestSent from starting the stopped timer again. The QObject:: prefix is
    // required, as this class's own disconnect() hides the inherited one and would drop the
    // master.
    QObject::disconnect(raw, nullptr, &timer, nullptr);

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString what = QString::fromLatin1(method) + QLatin1Char(' ') + path;
    // The specific causes are tested before the general one: an abort by the timer also leaves a
    // network error, which would otherwise hide that time ran out.
    if (redirects.refused())
        throw LanClientError(redirects.message().toStdString());
    if (limits.tooLarge())
        throw LanClientError((what + QStringLiteral(": the answer is too large")).toStdString());
    if (timedOut || limits.overDeadline())
        throw LanClientError((what + QStringLiteral(": no answer in time")).toStdString());
    // A missing status means no HTTP answer arrived. An error status such as 404 passes here and
    // is returned to the caller if it is signed.
    if (!status.isValid())
        throw LanClientError((what + QStringLiteral(": ") + raw->errorString()).toStdString());

    LanReply answer{status.toInt(), limits.body()};
    const QString signature =
            QString::fromLatin1(raw->rawHeader(LanHttpSignature::kSignatureHeader));
    // The nonce ties the answer to this request: a reply signed for an earlier request fails here,
    // even with the same status and body.
    if (!LanHttpSignature::verifyReply(key, stamp.nonce, answer.status, answer.body, signature))
        throw LanClientError(
                (what + QStringLiteral(": the answer is not signed by the master")).toStdString());
    co_return answer;
}

} // namespace velmora::pos
