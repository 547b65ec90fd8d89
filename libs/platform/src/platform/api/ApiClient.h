#pragma once

#include "platform/api/ApiException.h"
#include "platform/api/RepeatKeys.h"
#include "platform/async/AsyncGate.h"

#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QUrlQuery>

#include <QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

namespace velmora::platform {

class AppSecureStorage;

// One file sent as a "multipart/form-data" part.
struct MultipartFile
{
    QString fieldName;
    QString fileName;
    QByteArray mimeType; // the part's Content-Type ("image/png")
    QByteArray bytes;
};

struct ApiResponse
{
    int status = 0;
    QJsonValue data;
};

// The token refresh that is running; every request that met a 401 meanwhile
// waits for this same one.
struct TokenRefreshFlight
{
    AsyncGate done; // opened when the refresh has ended
    std::optional<QString> accessToken;
};

// The one client for every call of the terminal to the back end. Paths are
// relative to the base address ("/inventory/stock"). Answers arrive as decoded
// JSON (object, list or text); failures as ApiException with its friendly text
// set (friendlyMessageOf).
//
// Nothing is sent to an address that is neither https nor this machine
// (maySendTo): such a call fails at once with ApiErrorKind::insecureAddress,
// its friendly message naming the address, and the diagnostics log says why.
// No redirect is followed (RedirectGuard): one fails the call with
// ApiErrorKind::redirectRefused and a diagnostics line, nothing having been
// sent to its address. Answers are read up to a size limit
// (ApiErrorKind::replyTooLarge) and decoded off the event loop when large.
// On the way out a request gets the bearer token and "X-Tenant-Id" from the
// secure store (not with `noAuth`, nor for sign-in, registration, refresh and
// health paths). A 401
// triggers one token refresh shared by every request failing at that time,
// then each of them is repeated once; a request that went out with a token
// another request has since replaced is repeated with the stored one, without
// spending the refresh token again. A 401 of a sign-in, registration or
// refresh request is a refusal and goes back to the caller as it is.
//
// A program that ends its session when the session cannot be renewed installs
// a session-expired hook (setSessionExpiredHook): then a 401 that no renewal
// cures (no refresh token, a refresh that failed, a repeat that failed) deletes
// both tokens before the hook is called and the first 401 reaches the caller.
// Without a hook the tokens are deleted only when the server refused the
// refresh token; a program that keeps its staff signed in then learns of the
// lost session from sessionRefused. Answers and failures of
// requests that are not `silent` are announced (answered, failed) for the connection status.
class ApiClient : public QObject
{
    Q_OBJECT
public:
    // Over the credentials kept in `storage`.
    ApiClient(QString baseUrl, AppSecureStorage &storage, QObject *parent = nullptr);

    const QString &baseUrl() const { return m_baseUrl; }

    QCoro::Task<QJsonValue> get(QString path, QUrlQuery query = {}, ApiRequestOptions options = {});
    // The same GET, giving the answer's status with its body.
    QCoro::Task<ApiResponse> getResponse(QString path, QUrlQuery query = {},
                                         ApiRequestOptions options = {});
    // A GET whose successful answer is the body's text, undecoded (an HTML page).
    QCoro::Task<QString> getText(QString path, QUrlQuery query = {},
                                 ApiRequestOptions options = {});
    QCoro::Task<QJsonValue> post(QString path, QJsonValue body = {},
                                 ApiRequestOptions options = {});
    QCoro::Task<QJsonValue> patch(QString path, QJsonValue body = {},
                                  ApiRequestOptions options = {});
    QCoro::Task<QJsonValue> put(QString path, QJsonValue body = {}, ApiRequestOptions options = {});
    QCoro::Task<QJsonValue> del(QString path, QJsonValue body = {}, ApiRequestOptions options = {});
    // A POST, PUT or DELETE whose body is JSON text made by the caller, for
    // records whose members must keep their order (QJsonObject sorts them).
    QCoro::Task<QJsonValue> postJsonText(QString path, QByteArray json,
                                         ApiRequestOptions options = {});
    QCoro::Task<QJsonValue> putJsonText(QString path, QByteArray json,
                                        ApiRequestOptions options = {});
    QCoro::Task<QJsonValue> delJsonText(QString path, QByteArray json,
                                        ApiRequestOptions options = {});
    QCoro::Task<QJsonValue> patchJsonText(QString path, QByteArray json,
                                          ApiRequestOptions options = {});
    // A POST of a "multipart/form-data" body with the one file part. The body
    // is made whole before it leaves (a random boundary that the bytes do not
    // contain), so the repeat after a token renewal sends the same bytes.
    QCoro::Task<QJsonValue> postMultipart(QString path, MultipartFile file,
                                          ApiRequestOptions options = {});

    // Time-outs in milliseconds: connecting and sending (10 s), then waiting
    // for the answer between two received chunks (30 s). Whatever arrives, a
    // request ends at the latest when its time-outs added up have passed
    // (connect + send, when the request has one, + receive), so a server
    // sending a byte now and then cannot hold it, nor the calls waiting for it.
    void setTimeouts(int connectMs, int receiveMs);

    // The largest request body that leaves in one piece. Qt's HTTP client
    // writes the header with the first 16 KiB of the body and hands it the
    // rest from this thread in 16 KiB pieces; its sockets never set
    // TCP_NODELAY, so the last, small piece waits under Nagle's algorithm
    // until the server acknowledges the first, and a server that has not seen
    // the whole request delays that acknowledgement (40 ms on Linux, up to
    // 200 ms on Windows). Callers that send many requests in a row keep their
    // bodies within this size.
    static constexpr qsizetype kOneWriteBodyBytes = 16 * 1024;

    // The largest answer body read when the request sets no limit of its own;
    // a larger answer fails the call (ApiErrorKind::replyTooLarge).
    static constexpr qint64 kDefaultMaxReplyBytes = 8 * 1024 * 1024;
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    // The full lists (every open order, the master data pull) grow with the
    // restaurant, far past one record: their requests allow this much.
    static constexpr qint64 kFullListMaxReplyBytes = 32 * 1024 * 1024;

    // Spends the refresh token for a new pair, stored on success; the new
    // access token, or none when the refresh failed. Joins the refresh already
    // under way, so the single-use refresh token is spent once however many
    // callers (a request that met a 401, the realtime socket) need it at once.
    // A token that is no longer the stored one (a renewal or a sign-in stored
    // a newer pair since the caller read it) is not spent: the stored access
    // token is the answer. A refused refresh deletes the stored pair only
    // while it is still the refused one.
    QCoro::Task<std::optional<QString>> sharedRefresh(QString refreshToken);

    // Called once per request whose 401 could not be cured; see above. Empty:
    // the terminal's behaviour.
    void setSessionExpiredHook(std::function<void()> hook) { m_sessionExpired = std::move(hook); }

signals:
    // A request that is not `silent` was answered, or failed (with its
    // friendly text set): what the connection status follows.
    void answered();
    void failed(const ApiException &failure);
    // The server no longer accepts this terminal's session: it refused the
    // refresh token (both tokens are gone then), or a 401 met no refresh
    // token to renew with. Only a new sign-in brings a session back.
    void sessionRefused();

private:
    struct Prepared
    {
        QByteArray method;
        QUrl url;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool hasBody = false;
        ApiRequestOptions options;
        void setHeader(const QByteArray &name, const QByteArray &value);
    };
    struct Outcome
    {
        std::optional<ApiResponse> value;
        std::optional<ApiException> error;
    };

    QCoro::Task<ApiResponse> send(QByteArray method, QString path, QUrlQuery query,
                                  std::optional<QJsonValue> body, ApiRequestOptions options);
    QCoro::Task<ApiResponse> sendEncoded(QByteArray method, QString path, QUrlQuery query,
                                         std::optional<QByteArray> body, ApiRequestOptions options,
                                         QByteArray contentType = "application/json");
    QCoro::Task<> addCredentials(Prepared &request, const QString &path);
    QCoro::Task<std::optional<ApiResponse>> renewAndRepeat(const Prepared &request);
    QCoro::Task<> endSession();
    QCoro::Task<Outcome> perform(QNetworkAccessManager &manager, Prepared request);
    QCoro::Task<> runRefresh(std::shared_ptr<TokenRefreshFlight> flight, QString refreshToken);
    QCoro::Task<std::optional<QString>> doRefresh(QString refreshToken);
    void reportInsecureBase(const QUrl &url);

    QString m_baseUrl;
    AppSecureStorage &m_storage;
    int m_connectTimeoutMs = 10'000;
    int m_receiveTimeoutMs = 30'000;
    qint64 m_maxReplyBytes = kDefaultMaxReplyBytes;
    QNetworkAccessManager m_manager;
    // Refresh and the repeated request go out on their own client.
    QNetworkAccessManager m_plainManager;
    std::shared_ptr<TokenRefreshFlight> m_refresh;
    bool m_insecureReported = false;
    std::function<void()> m_sessionExpired;
    RepeatKeys m_repeatKeys;
};

} // namespace velmora::platform
