/*
 * Finds a request's key by a SHA-256 fingerprint, so bodies themselves are not kept.
 */
#include "platform/api/RepeatKeys.h"

#include <QCryptographicHash>
#include <QUuid>

namespace velmora::platform {

QString RepeatKeys::keyFor(const QByteArray &method, const QString &path, const QByteArray &body)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The line breaks keep the parts apart: path "/a" with body "b" hashes differently from "/ab"
    // with no body.
    hash.addData(method);
    hash.addData(QByteArrayView("\n"));
    hash.addData(path.toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(body);
    const QByteArray fingerprint = hash.result();
    for (const Kept &kept : std::as_const(m_kept)) {
        if (kept.fingerprint == fingerprint)
            return kept.key;
    }
    // With 256 kept, the oldest goes, and its request would get a new key.
    if (m_kept.size() >= kMaxKept)
        m_kept.removeFirst();
    m_kept.append({fingerprint, QUuid::createUuid().toString(QUuid::WithoutBraces)});
    return m_kept.last().key;
}

void RepeatKeys::succeeded(const QString &key)
{
    m_kept.removeIf([&](const Kept &kept) { return kept.key == key; });
}

} // namespace velmora::platform
