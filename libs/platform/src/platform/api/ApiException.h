#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace velmora::platform {

// How a call to the back end failed.
enum class ApiErrorKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse, // an HTTP status that is not a success
    cancelled,
    connectionError,
    insecureAddress, // refused before sending: plain http to a host that is not this machine
    redirectRefused, // the server redirected the request to another origin; not followed
    replyTooLarge,   // the answer exceeded the request's size limit; not read further
    unknown,
};

// Per-request options: ApiRequestOptions{.silent = true}.
struct ApiRequestOptions
{
    bool silent = false;                 // the outcome is not reported to the connection status
    bool noAuth = false;                 // sent without the bearer token and the tenant header
    std::optional<int> receiveTimeoutMs; // overrides the client's receive time-out
    // Bounds the sending of a request body, from its first bytes to its last
    // (connecting stays under the client's connect time-out); none: a body
    // going out is under the receive time-out.
    std::optional<int> sendTimeoutMs;
    // The largest answer body read; none: the client's limit. Only lists that
    // can really grow that large (the full pulls) ask for more.
    std::optional<qint64> maxReplyBytes;
    // Sent as "Idempotency-Key": a write repeated with the same key (after a
    // lost answer) gets the first answer instead of being made a second time.
    // Made once per user action and kept with any stored retry of it.
    std::optional<QString> idempotencyKey;
    // Without an idempotencyKey: the client makes one for this method, path
    // and body, the same until such a request succeeds (RepeatKeys), so the
    // network layer's own resend and the user's retry of an unchanged form
    // are one write. For writes whose caller keeps no key of its own.
    bool idempotent = false;
    // The answer's body is kept as the text it is (UTF-8), never decoded as
    // JSON: a page of HTML that happens to read as JSON stays the page.
    bool undecodedText = false;
};

// The failure of a call to the back end: its kind, the answer when there was one
// (status and decoded body), the request's options and the friendly text the
// client attached.
class ApiException : public std::runtime_error
{
public:
    ApiException(ApiErrorKind kind, QString message, QByteArray method, QUrl url,
                 std::optional<int> status = std::nullopt, QJsonValue body = QJsonValue());

    ApiErrorKind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    std::optional<int> status() const { return m_status; }
    const QJsonValue &body() const { return m_body; }
    const QByteArray &method() const { return m_method; }
    const QUrl &url() const { return m_url; }

    const ApiRequestOptions &options() const { return m_options; }
    void setOptions(ApiRequestOptions options) { m_options = std::move(options); }
    bool isSilent() const { return m_options.silent; }

    // Set by the client on every failure it hands out.
    const std::optional<QString> &friendlyMessage() const { return m_friendlyMessage; }
    void setFriendlyMessage(QString message) { m_friendlyMessage = std::move(message); }

private:
    ApiErrorKind m_kind;
    QString m_message;
    QByteArray m_method;
    QUrl m_url;
    std::optional<int> m_status;
    QJsonValue m_body;
    ApiRequestOptions m_options;
    std::optional<QString> m_friendlyMessage;
};

// Errors raised outside the HTTP client that the friendly texts tell apart.
class NetworkSocketError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
class DataFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace velmora::platform
