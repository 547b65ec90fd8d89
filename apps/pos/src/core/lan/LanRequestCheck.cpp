/*
 * Judges one request in a fixed order: header form, signature, signing time, then nonce, stopping
 * at the first failure. The signature comes before the nonce memory, so only a request signed
 * under the key can add to m_seen. The same object must see successive requests, since the nonces
 * live in it.
 */
#include "core/lan/LanRequestCheck.h"

#include "core/lan/LanHttpSignature.h"

#include <algorithm>
#include <optional>

namespace velmora::pos {

namespace {

constexpr qsizetype kMaxDeviceIdLength = 64;

// A time header: a decimal number of milliseconds, nothing else.
std::optional<qint64> readRequestTime(const QString &text)
{
    if (text.isEmpty() || text.size() > 15
        || !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    return text.toLongLong();
}

} // namespace

LanRequestCheck::LanRequestCheck(std::chrono::milliseconds window)
    : m_window(window)
{
}

LanRequestCheck::Verdict LanRequestCheck::check(const LanKey &key, const LanRequestHead &head,
                                                const QByteArray &body, qint64 nowMs, bool timeless)
{
    const std::optional<qint64> time = readRequestTime(head.time);
    if (!time || head.deviceId.isEmpty() || head.deviceId.size() > kMaxDeviceIdLength
        || !LanHttpSignature::isNonce(head.nonce) || head.signature.isEmpty())
        return Verdict::unsigned_;
    const LanHttpSignature::RequestStamp stamp{head.deviceId, *time, head.nonce};
    if (!LanHttpSignature::verifyRequest(key, head.method, head.target, stamp, body,
                                         head.signature))
        return Verdict::badSignature;
    if (timeless)
        return Verdict::accepted;

    const qint64 window = m_window.count();
    // Both ends count as inside: with a window of 120000 and nowMs at 1000000, times from 880000
    // to 1120000 pass.
    if (*time < nowMs - window || *time > nowMs + window)
        return Verdict::stale;
    forgetOlderThan(nowMs - window);
    if (m_seen.contains(head.nonce))
        return Verdict::replayed;
    m_seen.insert(head.nonce, *time);
    return Verdict::accepted;
}

void LanRequestCheck::forgetOlderThan(qint64 oldestMs)
{
    // An entry signed exactly at oldestMs stays, because check() still lets that time through the
    // window.
    m_seen.removeIf([oldestMs](const auto &entry) { return entry.value() < oldestMs; });
}

} // namespace velmora::pos
