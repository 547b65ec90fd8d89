/*
 * Decides what a heard announcement does to the peer list and drops peers that fall silent. The
 * list works with a map of the last "ts" per device. accept checks for its own id, then for a
 * replay, then for room, and changes neither store until all three have passed. setSelf must come
 * first, because own and clone are judged against what it stored.
 */
#include "core/lan/LanPeerTable.h"

#include <algorithm>

namespace velmora::pos {

namespace {

// Replay marks of devices no longer listed are dropped beyond this many, so
// a flood of made-up ids cannot grow the table without end.
constexpr qsizetype kMaxReplayMarks = 1024;

} // namespace

void LanPeerTable::setSelf(const QString &deviceId, const QString &ip, const QDateTime &startedAt)
{
    m_selfId = deviceId;
    m_selfIp = ip;
    m_selfStartedAt = startedAt;
}

LanPeerTable::Outcome LanPeerTable::accept(const LanAnnouncement &announcement,
                                           const QDateTime &now)
{
    // Both outcomes return here, so this terminal is never listed as its own peer.
    if (announcement.deviceId == m_selfId) {
        // Compared as announced: to the millisecond.
        const bool sameStart =
                announcement.startedAt.toMSecsSinceEpoch() == m_selfStartedAt.toMSecsSinceEpoch();
        return announcement.ip == m_selfIp && sameStart ? Outcome::own : Outcome::clone;
    }
    const auto listed = std::find_if(m_peers.begin(), m_peers.end(), [&](const LanPeer &peer) {
        return peer.deviceId == announcement.deviceId;
    });
    const auto mark = m_lastTs.constFind(announcement.deviceId);
    // After a "ts" of 500, both 499 and 500 are refused and 501 passes. A datagram overtaken by a
    // later one is refused too.
    if (mark != m_lastTs.constEnd() && announcement.ts <= *mark)
        return Outcome::replayed;
    // Listed peers still update when the table is full. Returning before the mark is written lets
    // a refused device be accepted later with the same "ts".
    if (listed == m_peers.end() && m_peers.size() >= kMaxPeers)
        return Outcome::full;

    // Only a device without a mark can grow the map, so only then is it swept. The sweep may
    // invalidate `mark`, which is not read afterwards.
    if (m_lastTs.size() >= kMaxReplayMarks && mark == m_lastTs.constEnd()) {
        for (auto it = m_lastTs.begin(); it != m_lastTs.end();) {
            const bool stillListed =
                    std::any_of(m_peers.cbegin(), m_peers.cend(),
                                [&](const LanPeer &p) { return p.deviceId == it.key(); });
            it = stillListed ? std::next(it) : m_lastTs.erase(it);
        }
    }
    m_lastTs.insert(announcement.deviceId, announcement.ts);
    const LanPeer peer{.deviceId = announcement.deviceId,
                       .ip = announcement.ip,
                       .startedAt = announcement.startedAt,
                       .uptime = announcement.uptime,
                       .lastSeen = now};
    if (listed != m_peers.end()) {
        *listed = peer;
        return Outcome::updated;
    }
    m_peers.append(peer);
    return Outcome::newPeer;
}

QStringList LanPeerTable::removeStale(const QDateTime &now, std::chrono::milliseconds maxAge)
{
    QStringList removed;
    m_peers.removeIf([&](const LanPeer &peer) {
        // With a limit of 15000 ms, a peer heard 15000 ms ago stays and one heard 15001 ms ago
        // goes.
        const bool stale = peer.lastSeen.msecsTo(now) > maxAge.count();
        if (stale)
            removed.append(peer.deviceId);
        return stale;
    });
    return removed;
}

void LanPeerTable::clear()
{
    m_peers.clear();
    m_lastTs.clear();
}

} // namespace velmora::pos
