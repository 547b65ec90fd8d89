#pragma once

#include <QString>

#include <QCoroTask>

namespace velmora::pos {

// Server sync as the rest of the terminal calls it (SyncService; `NoSync` in
// core/app/StandInServices.h where nothing is synced).
class SyncServiceInterface
{
public:
    virtual ~SyncServiceInterface() = default;
    virtual QCoro::Task<> start() = 0;
    // The terminal's id, "pos-" and milliseconds since 1970, made once and
    // kept in the secure store; a store failure reaches the caller.
    virtual QCoro::Task<QString> getDeviceId() = 0;
    virtual QCoro::Task<> syncNow() = 0;
};

} // namespace velmora::pos
