#pragma once

#include "core/lan/LanPeer.h"
#include "core/sync/LanHandOver.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace velmora::pos {

// This terminal's place on the local network: standalone until the first
// election, then the elected master or one of its slaves.
enum class LanRole { standalone, master, slave };

// The local network's state at the last role change or hand-over.
struct LanSyncStatus
{
    int peerCount = 0; // live peers at that moment
    QString masterIp;  // the elected master's address; empty when none is known
    // The elected master's device id; empty when none is known.
    QString masterDeviceId;
};

// The local network between terminals (`StandaloneLanSync` until terminals
// find each other; the owner of the services makes it).
class LanSyncServiceInterface : public LanHandOver
{
public:
    // Once per process; keeps a failure to open the discovery socket inside.
    virtual QCoro::Task<> start(QString deviceId) = 0;
    virtual LanSyncStatus status() const = 0;
    virtual LanRole role() const = 0;
    // This terminal's id among its peers; empty before discovery has started.
    virtual QString deviceId() const = 0;
    bool hasMasterElsewhere() const final
    {
        return status().peerCount > 0 && role() != LanRole::master;
    }
    // The other terminals heard lately; none before discovery has started.
    virtual QList<LanPeer> peers() const { return {}; }
    // This terminal's IPv4 address on the local network; empty before
    // discovery has started.
    virtual QString localAddress() const { return {}; }
    // Calls `onChange` after every role event (a new role or a new master)
    // while `context` lives; a terminal on its own has none.
    virtual void onRoleChanged(QObject *context, std::function<void()> onChange)
    {
        Q_UNUSED(context);
        Q_UNUSED(onChange);
    }
};

} // namespace velmora::pos
