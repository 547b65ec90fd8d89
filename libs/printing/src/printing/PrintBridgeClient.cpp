/*
 * Talks JSON over HTTP to the print bridge. Every public call goes through request(), which
 * applies the redirect, size and time limits and folds the outcome into an Answer. print() and
 * openCashDrawer() add postForOk(), which also demands an explicit confirmation, while
 * listPrinters() and health() read the body themselves. Failures come back as false or an empty
 * list. The tasks use the client's members after suspending, so the client must outlive them.
 */
#include "PrintBridgeClient.h"

#include "PrintText.h"

#include "platform/api/ReplyLimits.h"
#include "platform/api/RedirectGuard.h"
#include "platform/storage/JsonMembers.h"
#include "common/TlsPreparation.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

#include <QCoroNetworkReply>

#include <memory>

using namespace velmora::common;
using namespace velmora::platform;

namespace velmora::printing {

Q_LOGGING_CATEGORY(lcBridge, "velmora.printer.bridge")

namespace {

// Deletion is deferred because the coroutine may resume from within one of the reply's own
// signals, where deleting it at once would crash.
struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

QUrl PrintBridgeClient::defaultBaseUrl()
{
    return QUrl(QStringLiteral("http://127.0.0.1:9555"));
}

PrintBridgeClient::PrintBridgeClient(QUrl baseUrl)
    : m_baseUrl(std::move(baseUrl))
{
    // The bridge is on this computer: nothing goes through a proxy.
    m_network.setProxy(QNetworkProxy::NoProxy);
}

// The parameters are taken by value so the coroutine owns them across co_await; references could
// dangle by then. The answer is ok only for a 2xx status without a network error, but a parsed
// body is kept for other statuses too.
QCoro::Task<PrintBridgeClient::Answer> PrintBridgeClient::request(QByteArray method, QString path,
                                                                  QByteArray body)
{
    QUrl url = m_baseUrl;
    // One trailing slash of the base path is dropped, so bases ending in "/api" and "/api/" both
    // give "/api/print".
    url.setPath(url.path().chopped(url.path().endsWith(QLatin1Char('/')) ? 1 : 0) + path);
    QNetworkRequest networkRequest(url);
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                             QByteArrayLiteral("application/json"));
    RedirectGuard::prepare(networkRequest);
    prepareTlsFor(networkRequest.url());
    // A null body, as the GET calls pass, sends the request without one; an empty but non-null
    // body would still count as a body.
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
            body.isNull() ? m_network.sendCustomRequest(networkRequest, method)
                          : m_network.sendCustomRequest(networkRequest, method, body));
    QNetworkReply *raw = reply.get();
    // The bridge is one service on this computer: it has no reason to send a
    // request on, so no redirect is followed.
    const RedirectGuard redirects(raw, QStringLiteral("A print bridge request"),
                                  RedirectGuard::Follow::never);
    // The phase timer below restarts with every piece of the answer, so a slowly trickling one
    // would never trip it; the sum of the three limits bounds the whole exchange.
    const ReplyLimits limits(raw, kMaxAnswerBytes,
                             m_timeouts.connect + m_timeouts.send + m_timeouts.receive);

    // Connecting, sending and answering each have their own time limit.
    enum class Phase { connecting, sending, receiving };
    Phase phase = Phase::connecting;
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    // Aborting finishes the reply, which wakes the co_await below; the flag keeps the reason,
    // since the reply itself reports just a cancelled operation.
    QObject::connect(&timer, &QTimer::timeout, raw, [&] {
        timedOut = true;
        raw->abort();
    });
    // The timer starts once, at the first byte sent, so the send limit covers the whole body and
    // not each piece. A request without a body skips this phase and goes from connecting straight
    // to receiving.
    QObject::connect(raw, &QNetworkReply::uploadProgress, &timer, [&](qint64 sent, qint64) {
        if (phase == Phase::connecting && sent > 0) {
            phase = Phase::sending;
            timer.start(m_timeouts.send);
        }
    });
    QObject::connect(raw, &QNetworkReply::requestSent, &timer, [&] {
        phase = Phase::receiving;
        timer.start(m_timeouts.receive);
    });
    // Restarts the limit only in the receiving phase; it therefore measures silence between
    // pieces, not the length of the answer.
    auto received = [&] {
        if (phase == Phase::receiving)
            timer.start(m_timeouts.receive);
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &timer, received);
    QObject::connect(raw, &QNetworkReply::downloadProgress, &timer, received);
    timer.start(m_timeouts.connect);

    if (!raw->isFinished())
        co_await raw;
    // Phase and flag pick the error text below, so nothing may change them once the reply has
    // ended.
    timer.stop();
    QObject::disconnect(raw, nullptr, &timer, nullptr);

    Answer answer;
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.status = status.isValid() ? status.toInt() : 0;
    // An oversized answer is replaced by empty data, which does not parse, so no part of it
    // reaches the body.
    const QByteArray data = limits.tooLarge() ? QByteArray() : limits.body();
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error == QJsonParseError::NoError)
        answer.body =
                document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    // The order matters, most specific cause first. An abort also leaves a network error on the
    // reply, and Qt reports a 404 as one too; testing raw->error() earlier would hide "sending
    // timed out" or "HTTP 404" behind a general text.
    if (redirects.refused()) {
        answer.error = redirects.message();
    } else if (limits.tooLarge()) {
        answer.error = QStringLiteral("the answer is larger than %1 bytes").arg(kMaxAnswerBytes);
    } else if (timedOut || limits.overDeadline()) {
        answer.error = phase == Phase::connecting ? QStringLiteral("connecting timed out")
                : phase == Phase::sending         ? QStringLiteral("sending timed out")
                                                  : QStringLiteral("no answer in time");
    } else if (answer.status != 0 && (answer.status < 200 || answer.status > 299)) {
        answer.error = QStringLiteral("HTTP %1").arg(answer.status);
    } else if (raw->error() != QNetworkReply::NoError) {
        answer.error = raw->errorString();
    } else if (answer.status == 0) {
        answer.error = QStringLiteral("no HTTP status");
    } else {
        answer.ok = true;
    }
    if (!answer.ok)
        qCInfo(lcBridge).noquote() << "print bridge" << method << path << "failed:" << answer.error;
    co_return answer;
}

QCoro::Task<bool> PrintBridgeClient::postForOk(QString path, QByteArray body)
{
    const Answer answer = co_await request(QByteArrayLiteral("POST"), path, body);
    if (!answer.ok)
        co_return false;
    // Stricter than request(): a 204 passes there but not here, and "ok" must be the JSON value
    // true, so 1 or "true" does not confirm.
    if (answer.status != 200 || !answer.body.isObject()
        || answer.body.toObject().value(QStringLiteral("ok")) != QJsonValue(true)) {
        qCInfo(lcBridge).noquote()
                << "print bridge" << path << "did not confirm (status" << answer.status << ")";
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> PrintBridgeClient::print(QJsonArray content, QString target)
{
    // The paper is always cut and the drawer never opened by a print; openCashDrawer() sends its
    // own request for that.
    const QByteArray body = jsonObjectTextInOrder({
            {QStringLiteral("target"), target},
            {QStringLiteral("content"), PrintText::asciiContent(content)},
            {QStringLiteral("cut"), true},
            {QStringLiteral("openDrawer"), false},
    });
    co_return co_await postForOk(QStringLiteral("/print"), body);
}

QCoro::Task<bool> PrintBridgeClient::openCashDrawer(QString target)
{
    const QByteArray body = jsonObjectTextInOrder({{QStringLiteral("target"), target}});
    co_return co_await postForOk(QStringLiteral("/cash-drawer/open"), body);
}

QCoro::Task<QList<DiscoveredPrinter>> PrintBridgeClient::listPrinters()
{
    const Answer answer =
            co_await request(QByteArrayLiteral("GET"), QStringLiteral("/printers"), QByteArray());
    if (!answer.ok)
        co_return {};
    // A body that is not an object turns into an empty one here, so it ends as an empty list like
    // a missing "data".
    const QJsonValue data = answer.body.toObject().value(QStringLiteral("data"));
    if (data.isUndefined())
        co_return {};
    if (!data.isArray()) {
        qCInfo(lcBridge) << "print bridge printer list: \"data\" is not a list";
        co_return {};
    }
    // A field present but not a text makes the whole list unreadable.
    auto field = [](const QJsonObject &o, const char *name, const QString &absent,
                    bool *bad) -> QString {
        // Only a missing field gets the default. A JSON null is present and not a text, so it sets
        // the flag.
        const QJsonValue v = o.value(QLatin1String(name));
        if (v.isUndefined())
            return absent;
        if (!v.isString())
            *bad = true;
        return v.toString();
    };
    QList<DiscoveredPrinter> printers;
    for (const QJsonValue &element : data.toArray()) {
        // Elements that are not objects are merely skipped, while a bad field below discards the
        // printers already collected too.
        if (!element.isObject())
            continue;
        const QJsonObject o = element.toObject();
        bool bad = false;
        DiscoveredPrinter p{field(o, "type", QStringLiteral("unknown"), &bad),
                            field(o, "target", QString(), &bad),
                            field(o, "label", QString(), &bad)};
        if (bad) {
            qCInfo(lcBridge) << "print bridge printer list: a field is not a text";
            co_return {};
        }
        // Without a target there is nothing to print to; a missing type alone does not exclude a
        // printer.
        if (!p.target.isEmpty())
            printers.append(p);
    }
    co_return printers;
}

QCoro::Task<bool> PrintBridgeClient::health()
{
    const Answer answer =
            co_await request(QByteArrayLiteral("GET"), QStringLiteral("/health"), QByteArray());
    // Another 2xx status or a different "status" text counts as unhealthy, and so does a body that
    // is not an object.
    co_return answer.ok &&answer.status == 200
            && answer.body.toObject().value(QStringLiteral("status"))
                    == QJsonValue(QStringLiteral("ok"));
}

} // namespace velmora::printing
