#pragma once

#include <QCoroTask>

namespace velmora::pos {

// What the sync cycle asks of the local network between terminals: whether
// another terminal is the elected master, and handing it the queue. The
// local network's service (core/lan/LanSyncServiceInterface.h) is one; the
// sync folder knows no more of it, since the local network is built over sync.
class LanHandOver
{
public:
    virtual ~LanHandOver() = default;
    // True when peers are heard and this terminal is not their master, so a
    // push that finds no server can hand its queue over.
    virtual bool hasMasterElsewhere() const = 0;
    // Hands the outgoing queue's next batch to the elected master and applies
    // its answer; true when that happened. A standalone terminal gets false,
    // the master itself true at once with nothing handed over. Never fails.
    virtual QCoro::Task<bool> syncViaLan() = 0;
};

} // namespace velmora::pos
