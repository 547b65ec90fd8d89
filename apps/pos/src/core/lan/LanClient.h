#pragma once

#include "core/lan/LanKey.h"

#include <QByteArray>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace velmora::pos {

// A request to the master that did not bring a reply this terminal can trust:
// not sent (no master, no key), refused, timed out, too large, or a reply
// without the master's signature over this request's nonce.
class LanClientError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A signed reply of the master.
struct LanReply
{
    int status = 0;
    QByteArray body;
};

struct LanClientOptions
{
    quint16 port = 19100;
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds replyTimeout{10000};
    qint64 maxReplyBytes = 16 * 1024 * 1024;
    std::function<QDateTime()> clock;
};

// This terminal's side of the master's interface: every request signed under
// the restaurant key (`LanHttpSignature`), every reply taken only with the
// master's signature over the request's nonce. Requests are signed on the
// master's clock as its last "/health" reported it, so the terminals' clocks
// need not agree. The master's address must be an IPv4 address; nothing goes
// through a proxy and no redirect is followed.
class LanClient : public QObject
{
    Q_OBJECT
public:
    using Options = LanClientOptions;

    explicit LanClient(Options options = {}, QObject *parent = nullptr);

    // Who signs: the restaurant key (none: nothing is sent) and this terminal's id.
    void setIdentity(std::optional<LanKey> key, QString deviceId);
    // Points the client at the master; an address that is not IPv4 leaves it
    // without one.
    void setMaster(const QString &address);
    void disconnect();
    std::optional<QString> masterAddress() const { return m_master; }

    // True only when the master answers "/health" 200, signed, with "ok" true
    // and `expectedDeviceId`; then later requests are signed on its clock.
    QCoro::Task<bool> healthCheck(QString expectedDeviceId);
    // A signed request; the master's signed reply, whatever its status.
    // Throws LanClientError when there is none.
    QCoro::Task<LanReply> request(QByteArray method, QString path, QByteArray body = {});

private:
    qint64 masterNowMs() const;

    Options m_options;
    QNetworkAccessManager m_network;
    std::optional<LanKey> m_key;
    QString m_deviceId;
    std::optional<QString> m_master;
    qint64 m_clockOffsetMs = 0; // the master's clock minus this terminal's
};

} // namespace velmora::pos
