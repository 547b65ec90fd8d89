#pragma once

#include "core/lan/LanKey.h"

#include <QString>

#include <QCoroTask>

namespace velmora::pos {

// The restaurant a terminal belongs to on the local network: its tenant id
// (never sent: it only picks the rows served) and the key derived from it.
struct LanRestaurant
{
    QString tenantId;
    LanKey key;

    bool operator==(const LanRestaurant &other) const
    {
        return tenantId == other.tenantId && key == other.key;
    }
};

// The master's HTTP interface as the local-network service drives it (the
// server itself, or a test's stand-in).
class LanServerControl
{
public:
    virtual ~LanServerControl() = default;
    // Serves this terminal's interface for the restaurant; nothing while started.
    virtual QCoro::Task<> start(QString deviceId, LanRestaurant restaurant) = 0;
    // Stops serving and cuts open connections; nothing when stopped.
    virtual QCoro::Task<> stop() = 0;
    // Started and not stopped since (serving, or waiting for its port).
    virtual bool isStarted() const = 0;
};

} // namespace velmora::pos
