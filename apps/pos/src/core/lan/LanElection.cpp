/*
 * Elects the master in one pure pass over this terminal and its peers, keeping no state between
 * calls.
 */
#include "core/lan/LanElection.h"

#include <algorithm>

namespace velmora::pos {

LanElectionResult electLanMaster(const LanCandidate &self, const QList<LanCandidate> &peers)
{
    if (peers.isEmpty())
        return {LanRole::standalone, self.deviceId, self.ip};
    QList<LanCandidate> candidates{self};
    candidates.append(peers);
    const auto earlier = [](const LanCandidate &a, const LanCandidate &b) {
        const qint64 aStart = a.startedAt.toMSecsSinceEpoch();
        const qint64 bStart = b.startedAt.toMSecsSinceEpoch();
        if (aStart != bStart)
            return aStart < bStart;
        return a.deviceId < b.deviceId; // UTF-16 code units: "pos-10" before "pos-9"
    };
    // The list holds at least this terminal, so a minimum exists and can be dereferenced. Starts
    // of 1000 and 2000 ms elect the first whatever the ids.
    const LanCandidate &master = *std::min_element(candidates.cbegin(), candidates.cend(), earlier);
    const LanRole role = master.deviceId == self.deviceId ? LanRole::master : LanRole::slave;
    return {role, master.deviceId, master.ip};
}

} // namespace velmora::pos
