#pragma once

#include "core/lan/LanDatagram.h"
#include "core/lan/LanPeer.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

namespace velmora::pos {

// The peers this terminal hears, in first-heard order (a peer heard again
// keeps its place), and the rules on what a heard announcement may change.
// Pure: no socket, no clock of its own; the discovery service feeds it.
class LanPeerTable
{
public:
    static constexpr qsizetype kMaxPeers = 64;

    enum class Outcome {
        newPeer,  // listed for the first time
        updated,  // a listed peer heard again
        own,      // this terminal's own announcement coming back
        clone,    // this terminal's id from another address or start (a copied backup)
        replayed, // "ts" not above the last one heard from that device
        full,     // a new device while kMaxPeers are listed
    };

    LanPeerTable() = default;
    // This terminal as it announces itself: its own datagrams are told apart
    // from a clone's by address and start.
    void setSelf(const QString &deviceId, const QString &ip, const QDateTime &startedAt);

    Outcome accept(const LanAnnouncement &announcement, const QDateTime &now);
    // Drops the peers last heard strictly more than `maxAge` before `now`;
    // returns their ids (none: nothing changed).
    QStringList removeStale(const QDateTime &now, std::chrono::milliseconds maxAge);
    // Forgets everything, the replay marks included (another restaurant key).
    void clear();

    QList<LanPeer> peers() const { return m_peers; }

private:
    QString m_selfId;
    QString m_selfIp;
    QDateTime m_selfStartedAt;
    QList<LanPeer> m_peers;
    // The last "ts" per device, kept after a peer is dropped so an old
    // datagram replayed later is still refused.
    QHash<QString, qint64> m_lastTs;
};

} // namespace velmora::pos
