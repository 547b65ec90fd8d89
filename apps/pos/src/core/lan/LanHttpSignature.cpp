/*
 * Builds the list of values that a request or a reply is signed over and passes it to
 * LanSignature. Signing and checking share the same list builder, so a signature holds only if
 * both ends supply equal values. Checking covers the signature alone: it neither remembers nonces
 * nor compares the time with a clock.
 */
#include "core/lan/LanHttpSignature.h"

#include "core/lan/LanSignature.h"

#include <QCryptographicHash>
#include <QVariantList>

#include <algorithm>

#include <sodium.h>

#include <stdexcept>

namespace velmora::pos {

namespace {

QString bodyDigest(const QByteArray &body)
{
    return QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
}

QVariantList requestValues(const QByteArray &method, const QString &target,
                           const LanHttpSignature::RequestStamp &stamp, const QByteArray &body)
{
    // The order of these values is part of what is signed, so terminals must agree on it. An empty
    // body still contributes a digest of 64 hex digits.
    return {QStringLiteral("velmora_lan_request"),
            QString::fromLatin1(method),
            target,
            stamp.deviceId,
            QVariant::fromValue<qint64>(stamp.time),
            stamp.nonce,
            bodyDigest(body)};
}

QVariantList replyValues(const QString &nonce, int status, const QByteArray &body)
{
    // The status is signed too: the same body sent with 200 and with 500 gets two different
    // signatures.
    return {QStringLiteral("velmora_lan_reply"), nonce, QVariant::fromValue<qint64>(status),
            bodyDigest(body)};
}

} // namespace

namespace LanHttpSignature {

QString newNonce()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    // The buffer may start uninitialised because all 16 bytes are filled next; as hex they make 32
    // digits, the shortest length isNonce takes.
    QByteArray bytes(16, Qt::Uninitialized);
    randombytes_buf(bytes.data(), static_cast<size_t>(bytes.size()));
    return QString::fromLatin1(bytes.toHex());
}

bool isNonce(const QString &nonce)
{
    if (nonce.size() < 32 || nonce.size() > 64)
        return false;
    // Upper case is refused because the nonce is signed as text, where "AB" and "ab" differ
    // although they spell the same byte.
    return std::all_of(nonce.cbegin(), nonce.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

QString signRequest(const LanKey &key, const QByteArray &method, const QString &target,
                    const RequestStamp &stamp, const QByteArray &body)
{
    return LanSignature::sign(key, requestValues(method, target, stamp, body));
}

bool verifyRequest(const LanKey &key, const QByteArray &method, const QString &target,
                   const RequestStamp &stamp, const QByteArray &body, const QString &signature)
{
    return LanSignature::verify(key, requestValues(method, target, stamp, body), signature);
}

QString signReply(const LanKey &key, const QString &nonce, int status, const QByteArray &body)
{
    return LanSignature::sign(key, replyValues(nonce, status, body));
}

bool verifyReply(const LanKey &key, const QString &nonce, int status, const QByteArray &body,
                 const QString &signature)
{
    return LanSignature::verify(key, replyValues(nonce, status, body), signature);
}

} // namespace LanHttpSignature

} // namespace velmora::pos
