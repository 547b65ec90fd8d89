#pragma once

#include "core/lan/LanKey.h"

#include <QByteArray>
#include <QString>

namespace velmora::pos {

// The signatures of the requests terminals send to the master's interface and
// of the master's replies, both under the restaurant key (`LanSignature` over
// a labelled list of values, so neither can pass for the other or for a
// discovery datagram).
//
// A request carries four headers: the sender's device id, the time it was
// signed (ms since 1970, on the master's clock as its "/health" reported it),
// a fresh nonce, and the signature of the method, the target (path and query
// as sent), those three and the body's SHA-256. A reply carries the signature
// of the request's nonce, its status and its body's SHA-256, so a client
// takes only the answer to its own request, unaltered.
namespace LanHttpSignature {

inline constexpr char kDeviceHeader[] = "X-Velmora-Device";
inline constexpr char kTimeHeader[] = "X-Velmora-Time";
inline constexpr char kNonceHeader[] = "X-Velmora-Nonce";
inline constexpr char kSignatureHeader[] = "X-Velmora-Signature";

// A request's signed parts as they travel in its headers.
struct RequestStamp
{
    QString deviceId;
    qint64 time = 0; // ms since 1970
    QString nonce;
};

// 32 lower-case hex digits of fresh randomness.
QString newNonce();
// Whether a nonce is what newNonce makes: 32 to 64 lower-case hex digits.
bool isNonce(const QString &nonce);

QString signRequest(const LanKey &key, const QByteArray &method, const QString &target,
                    const RequestStamp &stamp, const QByteArray &body);
bool verifyRequest(const LanKey &key, const QByteArray &method, const QString &target,
                   const RequestStamp &stamp, const QByteArray &body, const QString &signature);

QString signReply(const LanKey &key, const QString &nonce, int status, const QByteArray &body);
bool verifyReply(const LanKey &key, const QString &nonce, int status, const QByteArray &body,
                 const QString &signature);

} // namespace LanHttpSignature

} // namespace velmora::pos
