#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

namespace velmora::pos {

// Another terminal of this restaurant as last heard, made anew from each of
// its announcements.
struct LanPeer
{
    QString deviceId;
    QString ip;          // the address it announced, not the datagram's source
    QDateTime startedAt; // its announced start, read as this computer's local time
    qint64 uptime = 0;   // seconds, at its last announcement
    QDateTime lastSeen;  // when this terminal received that announcement

    bool operator==(const LanPeer &) const = default;
};

} // namespace velmora::pos

Q_DECLARE_METATYPE(velmora::pos::LanPeer)
