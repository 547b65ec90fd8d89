#pragma once

#include <QCoroTask>

namespace velmora::pos {

// The two pulls a sync cycle runs after a successful push: the master data
// (catalog and tables) and the open orders. A failure of either is logged by
// the cycle and does not fail it.
class SyncPulls
{
public:
    virtual ~SyncPulls() = default;
    virtual QCoro::Task<> pullMasterData() = 0;
    virtual QCoro::Task<> pullOpenOrders() = 0;
};

class SyncService;

// The pulls of the sync service itself, what a cycle runs unless told otherwise.
class ServiceSyncPulls : public SyncPulls
{
public:
    explicit ServiceSyncPulls(SyncService &service)
        : m_service(service)
    {
    }
    QCoro::Task<> pullMasterData() override;
    QCoro::Task<> pullOpenOrders() override;

private:
    SyncService &m_service;
};

} // namespace velmora::pos
