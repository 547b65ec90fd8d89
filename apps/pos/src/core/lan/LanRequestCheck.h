#pragma once

#include "core/lan/LanKey.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>

namespace velmora::pos {

// A request to the master's interface as its signature check sees it: the
// header values as received (absent: empty).
struct LanRequestHead
{
    QByteArray method;
    QString target; // path and query as sent
    QString deviceId;
    QString time;
    QString nonce;
    QString signature;
};

// Decides whether the master serves a request at all, before any route is
// chosen. Only a request signed under the restaurant key passes; apart from
// "/health" (which a client asks first, to learn the master's clock) it must
// also be signed within the window around the master's clock and bring a
// nonce not seen before. Nonces are remembered only as long as their request
// could still be inside the window, so the memory stays bounded by the rate
// of signed requests. Pure: the caller gives the time.
class LanRequestCheck
{
public:
    enum class Verdict {
        accepted,
        unsigned_,    // a header missing or malformed
        badSignature, // not signed under this key, or altered on the way
        stale,        // signed outside the window around the master's clock
        replayed,     // its nonce was used before
    };

    explicit LanRequestCheck(std::chrono::milliseconds window = std::chrono::minutes(2));

    // `timeless`: the request is "/health" (no window, nonce not kept).
    Verdict check(const LanKey &key, const LanRequestHead &head, const QByteArray &body,
                  qint64 nowMs, bool timeless);

private:
    void forgetOlderThan(qint64 oldestMs);

    std::chrono::milliseconds m_window;
    QHash<QString, qint64> m_seen; // nonce -> the time it was signed at
};

} // namespace velmora::pos
