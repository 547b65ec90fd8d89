/*
 * Sends the terminal's API requests and turns each result into a decoded answer or a thrown
 * ApiException. The public calls pass through send or sendEncoded, which adds headers and stored
 * credentials, and then through perform, which does the network work and reports failure as a
 * value. A 401 outside the sign-in paths leads to renewAndRepeat, where requests that expire
 * together share one token refresh through m_refresh. The token pair lives in the secure store and
 * can change at every co_await, so it is read again and compared before a refresh token is spent
 * or deleted.
 */
#include "platform/api/ApiClient.h"
#include "platform/storage/SecureStoreKeys.h"

#include "platform/api/ApiAnswer.h"
#include "platform/api/ApiBase.h"
#include "platform/api/FriendlyErrors.h"
#include "platform/api/RedirectGuard.h"
#include "platform/api/ReplyLimits.h"
#include "platform/async/Detached.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/support/DiagnosticsLog.h"
#include "common/TlsPreparation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUuid>

#include <QCoroNetworkReply>

#include <chrono>

using namespace velmora::common;

namespace velmora::platform {

namespace {

// Paths whose body is itself the credential (PIN, e-mail and password, the
// refresh token). A 401 there means "refused", not "token expired": it is
// never answered with a token refresh and the request is never sent again, so
// a wrong PIN counts once against the server's attempt limit.
bool carriesSignInCredentials(const QString &path)
{
    // A substring test, so longer paths that contain one of these parts match too.
    for (const char *signIn : {"/auth/login", "/auth/register", "/auth/refresh"})
        if (path.contains(QLatin1String(signIn)))
            return true;
    return false;
}

bool skipsCredentials(const QString &path)
{
    return carriesSignInCredentials(path) || path.contains(QLatin1String("/health"));
}

// Names failures that perform has not already explained. An abort by the timer in perform also
// ends as OperationCanceledError, but perform tests its own causes first, so that case does not
// come here.
ApiErrorKind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError: return ApiErrorKind::cancelled;
    case QNetworkReply::TimeoutError: return ApiErrorKind::connectionTimeout;
    case QNetworkReply::SslHandshakeFailedError: return ApiErrorKind::badCertificate;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::UnknownProxyError: return ApiErrorKind::connectionError;
    default: return ApiErrorKind::unknown;
    }
}

// Printable ASCII only: nothing that could end the header line or start another.
bool isHeaderSafe(const QString &value)
{
    if (value.isEmpty())
        return false;
    // The accepted range is 0x20 to 0x7e: a line feed (0x0a) and an accented letter such as 0xe9
    // both make the value unusable.
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// A quoted-string parameter of a part header: quotes, backslashes and line
// breaks would end it early or add a header, so they become "_".
QByteArray quotedParameter(const QString &value)
{
    QByteArray text = value.toUtf8();
    for (char &c : text)
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '_';
    return '"' + text + '"';
}

struct MultipartBody
{
    // Needed twice, between the parts of the body and in the request's Content-Type header; the
    // two must be equal or the receiver cannot find the part.
    QByteArray boundary;
    QByteArray bytes;
};

MultipartBody multipartBody(const MultipartFile &file)
{
    MultipartBody form;
    // A boundary that occurs inside the file would end the part early, so a new one is drawn until
    // the bytes do not contain it.
    do {
        form.boundary = "velmora-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    } while (file.bytes.contains(form.boundary));
    QByteArray mimeType = file.mimeType;
    // The type is written into the part header unquoted, so a line break in it would start another
    // header line.
    mimeType.replace('\r', ' ').replace('\n', ' ');
    // The form has one part: opening boundary, two header lines, an empty line, the file's bytes,
    // and the boundary again with a trailing "--" that closes the form.
    form.bytes = "--" + form.boundary + "\r\n"
            + "Content-Disposition: form-data; name=" + quotedParameter(file.fieldName)
            + "; filename=" + quotedParameter(file.fileName) + "\r\n" + "Content-Type: " + mimeType
            + "\r\n\r\n" + file.bytes + "\r\n--" + form.boundary + "--\r\n";
    return form;
}

struct ReplyDeleter
{
    // The coroutine may be resumed from within one of the reply's own signals, where deleting the
    // reply at once would destroy an object still in use; the event loop deletes it later.
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
} // namespace

// Replaces a header of the same name, whatever its case, instead of adding a second. The repeats
// after a token renewal rely on this: the new Authorization value takes the place of the expired
// one.
void ApiClient::Prepared::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

ApiClient::ApiClient(QString baseUrl, AppSecureStorage &storage, QObject *parent)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_storage(storage)
{
}

// Both values are read when perform sets up its timer, so a request already under way keeps its
// old limits.
void ApiClient::setTimeouts(int connectMs, int receiveMs)
{
    m_connectTimeoutMs = connectMs;
    m_receiveTimeoutMs = receiveMs;
}

// Gives only the decoded body; getResponse goes the same way and keeps the whole ApiResponse.
// Failures leave both as a thrown ApiException.
QCoro::Task<QJsonValue> ApiClient::get(QString path, QUrlQuery query, ApiRequestOptions options)
{
    co_return (co_await send("GET", std::move(path), std::move(query), std::nullopt,
                             std::move(options)))
            .data;
}

QCoro::Task<ApiResponse> ApiClient::getResponse(QString path, QUrlQuery query,
                                                ApiRequestOptions options)
{
    co_return co_await send("GET", std::move(path), std::move(query), std::nullopt,
                            std::move(options));
}

QCoro::Task<QString> ApiClient::getText(QString path, QUrlQuery query, ApiRequestOptions options)
{
    // Without this a body such as 42 would be decoded to a number, and toString() of a JSON value
    // that is not a string gives an empty text.
    options.undecodedText = true;
    const ApiResponse response = co_await send("GET", std::move(path), std::move(query),
                                               std::nullopt, std::move(options));
    co_return response.data.toString();
}

QCoro::Task<QJsonValue> ApiClient::post(QString path, QJsonValue body, ApiRequestOptions options)
{
    co_return (co_await send("POST", std::move(path), {}, std::move(body), std::move(options)))
            .data;
}

QCoro::Task<QJsonValue> ApiClient::patch(QString path, QJsonValue body, ApiRequestOptions options)
{
    co_return (co_await send("PATCH", std::move(path), {}, std::move(body), std::move(options)))
            .data;
}

QCoro::Task<QJsonValue> ApiClient::put(QString path, QJsonValue body, ApiRequestOptions options)
{
    co_return (co_await send("PUT", std::move(path), {}, std::move(body), std::move(options))).data;
}

QCoro::Task<QJsonValue> ApiClient::del(QString path, QJsonValue body, ApiRequestOptions options)
{
    co_return (co_await send("DELETE", std::move(path), {}, std::move(body), std::move(options)))
            .data;
}

// The bytes go out exactly as given, without a pass through QJsonDocument, so the caller's number
// format and key order survive. The caller must supply valid JSON; nothing here checks it.
QCoro::Task<QJsonValue> ApiClient::postJsonText(QString path, QByteArray json,
                                                ApiRequestOptions options)
{
    co_return (
            co_await sendEncoded("POST", std::move(path), {}, std::move(json), std::move(options)))
            .data;
}

QCoro::Task<QJsonValue> ApiClient::putJsonText(QString path, QByteArray json,
                                               ApiRequestOptions options)
{
    co_return (
            co_await sendEncoded("PUT", std::move(path), {}, std::move(json), std::move(options)))
            .data;
}

QCoro::Task<QJsonValue> ApiClient::delJsonText(QString path, QByteArray json,
                                               ApiRequestOptions options)
{
    co_return (co_await sendEncoded("DELETE", std::move(path), {}, std::move(json),
                                    std::move(options)))
            .data;
}

QCoro::Task<QJsonValue> ApiClient::patchJsonText(QString path, QByteArray json,
                                                 ApiRequestOptions options)
{
    co_return (
            co_await sendEncoded("PATCH", std::move(path), {}, std::move(json), std::move(options)))
            .data;
}

QCoro::Task<QJsonValue> ApiClient::postMultipart(QString path, MultipartFile file,
                                                 ApiRequestOptions options)
{
    const MultipartBody form = multipartBody(file);
    co_return (co_await sendEncoded("POST", std::move(path), {}, form.bytes, std::move(options),
                                    "multipart/form-data; boundary=" + form.boundary))
            .data;
}

QCoro::Task<ApiResponse> ApiClient::send(QByteArray method, QString path, QUrlQuery query,
                                         std::optional<QJsonValue> body, ApiRequestOptions options)
{
    std::optional<QByteArray> encoded;
    // Null and undefined both mean "no body", so a JSON null cannot be sent through this way; an
    // empty object still goes out as {}.
    if (body && !body->isUndefined() && !body->isNull()) {
        // QJsonDocument holds only an object or a list. A scalar is therefore wrapped and
        // unwrapped again: true is written as "[true]" and sent as "true".
        if (body->isObject())
            encoded = QJsonDocument(body->toObject()).toJson(QJsonDocument::Compact);
        else if (body->isArray())
            encoded = QJsonDocument(body->toArray()).toJson(QJsonDocument::Compact);
        else
            encoded = QJsonDocument(QJsonArray{*body})
                              .toJson(QJsonDocument::Compact)
                              .mid(1)
                              .chopped(1);
    }
    co_return co_await sendEncoded(std::move(method), std::move(path), std::move(query),
                                   std::move(encoded), std::move(options));
}

// The common path of every public call. It builds the request, lets perform send it, and decides
// what a failure means: a 401 may be repaired by a renewal and a repeat, everything else is
// thrown. The request stays in this frame because the repeat is made from it.
QCoro::Task<ApiResponse> ApiClient::sendEncoded(QByteArray method, QString path, QUrlQuery query,
                                                std::optional<QByteArray> body,
                                                ApiRequestOptions options, QByteArray contentType)
{
    Prepared request;
    request.method = method;
    // The path is appended as it stands, so it must bring its leading slash and have outside text
    // encoded already. A non-empty query replaces any query written in the path.
    request.url = QUrl(m_baseUrl + path);
    if (!query.isEmpty())
        request.url.setQuery(encodedQueryText(query));
    request.setHeader("Content-Type", contentType);
    if (body) {
        request.hasBody = true;
        request.body = std::move(*body);
    }
    std::optional<QString> madeKey;
    // A key given by the caller wins. Only a key made here is reported to m_repeatKeys on success,
    // which is why it is held apart in madeKey.
    if (!options.idempotencyKey && options.idempotent)
        madeKey = m_repeatKeys.keyFor(method, path, request.body);
    const std::optional<QString> key = madeKey ? madeKey : options.idempotencyKey;
    // A key that would break the header line is not sent: the server then
    // treats the request as a first one, which is what it is.
    if (key && isHeaderSafe(*key))
        request.setHeader("Idempotency-Key", key->toUtf8());
    // Moves the options away, so the key must be settled before this line and later code reads
    // request.options.
    request.options = std::move(options);

    if (!request.options.noAuth && !skipsCredentials(path))
        co_await addCredentials(request, path);

    // perform receives a copy, so the request with its headers and body is still whole if it has
    // to be repeated.
    Outcome outcome = co_await perform(m_manager, request);
    const bool silent = request.options.silent;

    if (outcome.value) {
        if (madeKey)
            m_repeatKeys.succeeded(*madeKey);
        if (!silent)
            emit answered();
        co_return *outcome.value;
    }

    ApiException failure = std::move(*outcome.error);

    // An expired token: renew it once for everyone, then repeat this request.
    if (failure.kind() == ApiErrorKind::badResponse && failure.status() == 401
        && !carriesSignInCredentials(path)) {
        // An empty result means that no repeat succeeded; the first 401 then remains the failure
        // the caller sees, not the error of the repeat.
        std::optional<ApiResponse> repeated = co_await renewAndRepeat(request);
        if (repeated) {
            if (madeKey)
                m_repeatKeys.succeeded(*madeKey);
            co_return *repeated;
        }
        if (m_sessionExpired) {
            // Awaited before the hook is called, so that the deletion of the tokens has been tried
            // by the time the hook's code runs.
            co_await endSession();
            // A copy: the hook may replace itself.
            const std::function<void()> hook = m_sessionExpired;
            hook();
        }
    }

    // A silent request only suppresses the signal; the exception is thrown either way, already
    // carrying its friendly message.
    failure.setFriendlyMessage(friendlyApiError(failure));
    if (!silent)
        emit failed(failure);
    throw failure;
}

// Tries to turn a 401 into an answer, first with a token stored meanwhile, then with a refreshed
// one. Both repeats call perform directly and not sendEncoded, so another 401 cannot start this
// procedure again from within itself.
QCoro::Task<std::optional<ApiResponse>> ApiClient::renewAndRepeat(const Prepared &request)
{
    std::optional<QString> storedAccess;
    std::optional<QString> refreshToken;
    try {
        storedAccess = co_await m_storage.read(SecureStoreKeys::kAccessToken);
        refreshToken = co_await m_storage.read(SecureStoreKeys::kRefreshToken);
    } catch (const std::exception &error) {
        // An unreadable store says nothing about the session: no renewal, no refusal.
        qWarning() << "ApiClient: cannot read the tokens:" << error.what();
        co_return std::nullopt;
    }
    // The token this request really went out with. Comparing it with the stored one shows whether
    // the session was renewed while the request was under way.
    QByteArray sentWith;
    for (const auto &[name, value] : request.headers)
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0)
            sentWith = value;

    // Another request renewed the session while this one was out: its token
    // serves, and the single-use refresh token stays for the next expiry.
    if (storedAccess && !storedAccess->isEmpty()
        && "Bearer " + storedAccess->toUtf8() != sentWith) {
        Prepared repeat = request;
        repeat.setHeader("Authorization", "Bearer " + storedAccess->toUtf8());
        Outcome repeated = co_await perform(m_plainManager, repeat);
        if (repeated.value)
            co_return *repeated.value;
        // Any failure other than 401 says nothing against the stored token, so the refresh token
        // is not spent on it.
        if (repeated.error->status() != 401)
            co_return std::nullopt;
        try {
            // The newer access token was refused too. The refresh token read at the start may have
            // been replaced since, so it is read again before use.
            refreshToken = co_await m_storage.read(SecureStoreKeys::kRefreshToken);
        } catch (const std::exception &error) {
            qWarning() << "ApiClient: cannot read the refresh token:" << error.what();
            co_return std::nullopt;
        }
    }
    if (!refreshToken || refreshToken->isEmpty()) {
        emit sessionRefused();
        co_return std::nullopt;
    }
    const std::optional<QString> accessToken = co_await sharedRefresh(*refreshToken);
    if (!accessToken)
        co_return std::nullopt;

    Prepared repeat = request;
    // Only this header changes. An Idempotency-Key is among the copied headers, so the repeat
    // carries the same key as the first attempt.
    repeat.setHeader("Authorization", "Bearer " + accessToken->toUtf8());
    Outcome repeated = co_await perform(m_plainManager, repeat);
    if (repeated.value)
        co_return *repeated.value;
    co_return std::nullopt;
}

// Failures of the store are logged and swallowed, so the caller can still report the request's own
// failure.
QCoro::Task<> ApiClient::endSession()
{
    try {
        co_await m_storage.remove(SecureStoreKeys::kAccessToken);
        co_await m_storage.remove(SecureStoreKeys::kRefreshToken);
    } catch (const std::exception &error) {
        qWarning() << "ApiClient: cannot delete the expired session's tokens:" << error.what();
    }
}

QCoro::Task<> ApiClient::addCredentials(Prepared &request, const QString &path)
{
    Q_UNUSED(path);
    std::optional<QString> accessToken;
    std::optional<QString> tenantId;
    try {
        accessToken = co_await m_storage.read(SecureStoreKeys::kAccessToken);
        tenantId = co_await m_storage.read(SecureStoreKeys::kTenantId);
    } catch (const std::exception &error) {
        // Without the store the request goes out bare; the server answers 401.
        qWarning() << "ApiClient: cannot read the credentials:" << error.what();
    }
    // An empty stored text counts as absent; otherwise a "Bearer " header with nothing behind it
    // would go out.
    if (accessToken && !accessToken->isEmpty())
        request.setHeader("Authorization", "Bearer " + accessToken->toUtf8());
    if (tenantId && !tenantId->isEmpty())
        request.setHeader("X-Tenant-Id", tenantId->toUtf8());
}

// Logs once for each client object, since otherwise every refused request would add the same
// entry. The refusal itself does not depend on this flag.
void ApiClient::reportInsecureBase(const QUrl &url)
{
    if (m_insecureReported)
        return;
    m_insecureReported = true;
    DiagnosticsLog::instance().add(
            QStringLiteral("network"), QStringLiteral("error"),
            QStringLiteral("Server address is not https: nothing is sent to it"),
            QStringLiteral("The configured server %1 uses plain HTTP on a host that is not this "
                           "machine, where "
                           "PINs, passwords and tokens could be read on the way; every request to "
                           "it is refused "
                           "before it is sent. Configure an https address.")
                    .arg(serverAddressOf(url)));
}

// Sends one request once and waits for its end. The failures it recognises come back in
// Outcome::error instead of being thrown, so callers can look at the status before deciding. The
// request is taken by value because the coroutine's frame must own it across the suspensions.
QCoro::Task<ApiClient::Outcome> ApiClient::perform(QNetworkAccessManager &manager, Prepared request)
{
    // The one place where requests leave the terminal: nothing goes out in clear
    // to another machine, the sign-in and refresh bodies included.
    if (!maySendTo(request.url)) {
        reportInsecureBase(request.url);
        Outcome refused;
        refused.error = ApiException(ApiErrorKind::insecureAddress,
                                     QStringLiteral("Not sent: the server address %1 is not https")
                                             .arg(serverAddressOf(request.url)),
                                     request.method, request.url);
        refused.error->setOptions(request.options);
        co_return refused;
    }

    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    RedirectGuard::prepare(networkRequest);

    prepareTlsFor(networkRequest.url());
    // Two overloads, because a request without a body must not be given an empty one; hasBody
    // tells the two cases apart.
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
            request.hasBody
                    ? manager.sendCustomRequest(networkRequest, request.method, request.body)
                    : manager.sendCustomRequest(networkRequest, request.method));
    QNetworkReply *raw = reply.get();
    // The API lives at the configured address: a redirect, even on the same
    // server, is a misconfiguration, and following it would repeat the
    // credentials and the body somewhere the operator did not name.
    const RedirectGuard redirects(
            raw,
            QStringLiteral("%1 %2").arg(QString::fromLatin1(request.method), request.url.path()),
            RedirectGuard::Follow::never);

    const int receiveTimeoutMs = request.options.receiveTimeoutMs.value_or(m_receiveTimeoutMs);
    const qint64 maxReplyBytes = request.options.maxReplyBytes.value_or(m_maxReplyBytes);
    // The time-outs below restart with every chunk; the deadline does not.
    const ReplyLimits limits(raw, maxReplyBytes,
                             std::chrono::milliseconds(m_connectTimeoutMs
                                                       + request.options.sendTimeoutMs.value_or(0)
                                                       + receiveTimeoutMs));
    // One timer serves the phases in turn: connecting, sending when a send time-out is set, then
    // receiving. Each start replaces the time left from before.
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    // With sending, this tells which phase a time-out fell in, and so which error kind is
    // reported.
    bool sent = false;
    bool sending = false; // a body is going out under its own send time-out
    QObject::connect(&timer, &QTimer::timeout, raw, [&] {
        // Set before the abort, because aborting finishes the reply and may resume the coroutine,
        // which reads this flag.
        timedOut = true;
        raw->abort();
    });
    QObject::connect(raw, &QNetworkReply::requestSent, &timer, [&] {
        // Signalled once the first bytes are out; a body still going out stays
        // under the send time-out until its last byte.
        if (sending)
            return;
        sent = true;
        timer.start(receiveTimeoutMs);
    });
    auto progressed = [&] {
        // Before the request is out, progress leaves the timer alone, so it cannot lengthen the
        // connect time-out.
        if (sent)
            timer.start(receiveTimeoutMs);
    };
    if (const std::optional<int> sendTimeoutMs = request.options.sendTimeoutMs) {
        QObject::connect(raw, &QNetworkReply::uploadProgress, &timer,
                         [&, ms = *sendTimeoutMs](qint64 done, qint64 total) {
                             // A total of zero or less means no body or an unknown size, where the
                             // end of sending cannot be told from the numbers.
                             if (sent || total <= 0)
                                 return;
                             // With a body of 4000 bytes, a report of 1000 restarts the send
                             // time-out; the report of 4000 ends that phase and starts the receive
                             // time-out.
                             if (done < total) {
                                 sending = true;
                                 timer.start(ms);
                                 return;
                             }
                             sending = false;
                             sent = true;
                             timer.start(receiveTimeoutMs);
                         });
    }
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &timer, progressed);
    QObject::connect(raw, &QNetworkReply::downloadProgress, &timer, progressed);
    timer.start(m_connectTimeoutMs);

    if (!raw->isFinished())
        co_await raw;
    timer.stop();
    // The handlers could otherwise start the timer again while the coroutine is suspended in the
    // decoding below, and a late time-out would then abort a reply that is already complete.
    QObject::disconnect(raw, nullptr, &timer, nullptr);
    timedOut = timedOut || limits.overDeadline();

    const QVariant statusAttribute = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Zero stands for "no HTTP status arrived", as after a failed connection.
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    // True for a status outside 200 to 299: 404 counts, 204 does not. Qt reports such replies as
    // errors too, so this is tested before raw->error() and the server's own body is kept for the
    // exception.
    const bool answered = status != 0 && (status < 200 || status > 299);
    // A reply stopped by one of the guards may hold only part of its body, so nothing of it is
    // decoded.
    const bool cut = redirects.refused() || limits.tooLarge() || timedOut;
    QJsonValue body;
    if (!cut && answered)
        body = co_await decodeApiAnswer(limits.body());
    else if (!cut && raw->error() == QNetworkReply::NoError)
        body = request.options.undecodedText ? QJsonValue(QString::fromUtf8(limits.body()))
                                             : co_await decodeApiAnswer(limits.body());

    Outcome outcome;
    // The guards come first because their stop would otherwise show up as a general network error,
    // and a redirect status would count as an ordinary bad response.
    if (redirects.refused()) {
        outcome.error = ApiException(ApiErrorKind::redirectRefused,
                                     redirects.message() + QStringLiteral(": nothing sent there"),
                                     request.method, request.url);
    } else if (limits.tooLarge()) {
        outcome.error = ApiException(
                ApiErrorKind::replyTooLarge,
                QStringLiteral("The answer is larger than %1 bytes").arg(maxReplyBytes),
                request.method, request.url);
    } else if (timedOut) {
        // A time-out while connecting has neither flag set; one in the middle of a body has only
        // sending; one after the last byte has sent.
        const ApiErrorKind kind = sent ? ApiErrorKind::receiveTimeout
                : sending              ? ApiErrorKind::sendTimeout
                                       : ApiErrorKind::connectionTimeout;
        outcome.error = ApiException(kind,
                                     sent ? QStringLiteral("The server took too long to answer")
                                             : sending
                                             ? QStringLiteral("Sending to the server timed out")
                                             : QStringLiteral("Connecting to the server timed out"),
                                     request.method, request.url);
    } else if (answered) {
        outcome.error =
                ApiException(ApiErrorKind::badResponse,
                             QStringLiteral("HTTP %1 from %2").arg(status).arg(request.url.path()),
                             request.method, request.url, status, body);
    } else if (raw->error() != QNetworkReply::NoError) {
        outcome.error =
                ApiException(kindOf(raw->error()), raw->errorString(), request.method, request.url,
                             status ? std::optional<int>(status) : std::nullopt);
    } else {
        outcome.value = ApiResponse{status, body};
    }
    if (outcome.error)
        outcome.error->setOptions(request.options);
    co_return outcome;
}

// Gives an access token to every request whose token expired, with one refresh call for all that
// arrive while it runs. An empty result means that no token could be had.
QCoro::Task<std::optional<QString>> ApiClient::sharedRefresh(QString refreshToken)
{
    if (!m_refresh) {
        // The caller read its refresh token before another renewal or a new
        // sign-in stored a newer pair: spending the old one again would be
        // refused and take the stored pair with it, so the stored one serves.
        std::optional<QString> storedRefresh;
        std::optional<QString> storedAccess;
        try {
            storedRefresh = co_await m_storage.read(SecureStoreKeys::kRefreshToken);
            storedAccess = co_await m_storage.read(SecureStoreKeys::kAccessToken);
        } catch (const std::exception &error) {
            qWarning() << "ApiClient: cannot read the tokens:" << error.what();
        }
        // m_refresh is tested again because another request may have begun a refresh during the
        // two reads; this one then joins it below.
        if (!m_refresh && storedRefresh && !storedRefresh->isEmpty()
            && *storedRefresh != refreshToken) {
            if (storedAccess && !storedAccess->isEmpty())
                co_return storedAccess;
            co_return std::nullopt;
        }
    }
    // From here to the assignment of m_refresh nothing suspends, so two requests cannot both find
    // it empty and each start a refresh.
    std::shared_ptr<TokenRefreshFlight> flight = m_refresh;
    if (!flight) {
        flight = std::make_shared<TokenRefreshFlight>();
        // Stored before the task starts, since the task runs at once up to its first suspension
        // and others must find the flight by then. The local pointer keeps it alive after
        // runRefresh clears the member.
        m_refresh = flight;
        // Runs on by itself; every waiter, this one included, awaits its end.
        startDetached(runRefresh(flight, refreshToken), "token refresh");
    }
    co_await flight->done.wait();
    // A copy: the task's result is moved out, and the other waiters read it too.
    std::optional<QString> token = flight->accessToken;
    co_return token;
}

// Takes its arguments by value because it runs detached from the request that began it. A failure
// is caught and becomes an empty token, so the waiters are released in that case too.
QCoro::Task<> ApiClient::runRefresh(std::shared_ptr<TokenRefreshFlight> flight,
                                    QString refreshToken)
{
    std::optional<QString> token;
    try {
        token = co_await doRefresh(refreshToken);
    } catch (const std::exception &error) {
        qWarning() << "ApiClient: token refresh failed:" << error.what();
    }
    // The result is in place and the member cleared before the waiters wake, so a waiter that
    // needs another refresh starts a new one instead of joining this finished one.
    flight->accessToken = token;
    if (m_refresh == flight)
        m_refresh.reset();
    // Every request waiting for this refresh goes on now, each to its repeat.
    flight->done.open();
}

// Exchanges the refresh token for a new pair. It calls perform directly, so no stored credentials
// are added and a 401 here does not lead to another renewal.
QCoro::Task<std::optional<QString>> ApiClient::doRefresh(QString refreshToken)
{
    Prepared request;
    request.method = "POST";
    request.url = QUrl(m_baseUrl + QStringLiteral("/auth/refresh"));
    request.setHeader("Content-Type", "application/json");
    request.hasBody = true;
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("refreshToken"), refreshToken}})
                           .toJson(QJsonDocument::Compact);
    const Outcome outcome = co_await perform(m_plainManager, request);
    if (outcome.error) {
        const std::optional<int> status = outcome.error->status();
        // Only these two answers end the session. A time-out, a lost connection or a status such
        // as 500 leaves the stored pair for a later attempt.
        if (outcome.error->kind() == ApiErrorKind::badResponse
            && (status == 401 || status == 403)) {
            // The server refused the refresh token: its session is over. A
            // pair stored meanwhile (the next staff member's) is not its to
            // end, nor is its session the one to announce as lost.
            bool newerPair = false;
            try {
                const std::optional<QString> stored =
                        co_await m_storage.read(SecureStoreKeys::kRefreshToken);
                newerPair = stored && !stored->isEmpty() && *stored != refreshToken;
                if (!newerPair) {
                    co_await m_storage.remove(SecureStoreKeys::kAccessToken);
                    co_await m_storage.remove(SecureStoreKeys::kRefreshToken);
                }
            } catch (const std::exception &error) {
                qWarning() << "ApiClient: cannot delete the refused tokens:" << error.what();
            }
            if (!newerPair)
                emit sessionRefused();
        }
        co_return std::nullopt;
    }

    // The tokens sit in an inner "data" object. If any level is missing or of another type, the
    // lookups give empty objects, and the test for two strings below catches it.
    const QJsonObject data =
            outcome.value->data.toObject().value(QStringLiteral("data")).toObject();
    const QJsonValue access = data.value(QStringLiteral("accessToken"));
    const QJsonValue refresh = data.value(QStringLiteral("refreshToken"));
    if (!access.isString() || !refresh.isString()) {
        qWarning()
                << "ApiClient: token refresh answer without both tokens; keeping the stored ones";
        co_return std::nullopt;
    }
    // Both tokens are stored before the new one is handed out. If a write throws, runRefresh logs
    // it and the waiters get no token.
    co_await m_storage.write(SecureStoreKeys::kAccessToken, access.toString());
    co_await m_storage.write(SecureStoreKeys::kRefreshToken, refresh.toString());
    co_return access.toString();
}

} // namespace velmora::platform
