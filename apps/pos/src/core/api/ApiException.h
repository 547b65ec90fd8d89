#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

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
    unknown,
};

// Per-request options. `extra` carries the request extras: "silent" (true:
// the outcome is not reported to the connection status), "noAuth", and, on a
// failure, "friendlyMessage".
struct ApiRequestOptions
{
    QVariantMap extra;
    std::optional<int> receiveTimeoutMs; // overrides the client's receive time-out

    static ApiRequestOptions silent()
    {
        ApiRequestOptions options;
        options.extra.insert(QStringLiteral("silent"), true);
        return options;
    }
};

// The failure of a call to the back end: its kind, the answer when there was one
// (status and decoded body) and the request's options with "friendlyMessage".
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

    const QVariantMap &extra() const { return m_extra; }
    void setExtra(QVariantMap extra) { m_extra = std::move(extra); }
    bool isSilent() const { return m_extra.value(QStringLiteral("silent")).toBool(); }

private:
    ApiErrorKind m_kind;
    QString m_message;
    QByteArray m_method;
    QUrl m_url;
    std::optional<int> m_status;
    QJsonValue m_body;
    QVariantMap m_extra;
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
