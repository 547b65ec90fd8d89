#pragma once

#include "core/lan/LanKey.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora::pos {

// The discovery datagram every terminal sends to the others: a JSON object
// with "type", "deviceId", "ip", "startedAt", "uptime", "ts" in this order,
// then "sig", the restaurant key's signature of those six values in order.
// Receivers read the named keys and ignore any others, so a signed datagram
// still reads as the plain announcement to a terminal that does not check.
struct LanAnnouncement
{
    QString deviceId;
    QString ip;
    QDateTime startedAt; // local time, without a zone on the wire
    qint64 uptime = 0;   // whole seconds since startedAt
    qint64 ts = 0;       // the sender's clock, ms since 1970; rises with every datagram

    bool operator==(const LanAnnouncement &) const = default;
};

namespace LanDatagram {

inline constexpr qsizetype kMaxBytes = 2048;

// "2026-03-01T09:15:02.120": milliseconds always, microseconds never (a
// QDateTime has none).
QString startedAtText(const QDateTime &startedAt);
QByteArray encode(const LanAnnouncement &announcement, const LanKey &key);
// None for anything but a signed announcement of this restaurant: over
// kMaxBytes, not a JSON object, another "type", a missing or mistyped key, an
// "uptime" or "ts" that is not a whole number, an unreadable "startedAt", a
// missing or wrong "sig".
std::optional<LanAnnouncement> decode(const QByteArray &datagram, const LanKey &key);

} // namespace LanDatagram

} // namespace velmora::pos
