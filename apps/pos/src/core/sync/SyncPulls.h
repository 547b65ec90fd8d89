#pragma once

#include <QCoroTask>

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

// A cycle that pulls nothing (tests of the push).
class NoSyncPulls : public SyncPulls
{
public:
    QCoro::Task<> pullMasterData() override { co_return; }
    QCoro::Task<> pullOpenOrders() override { co_return; }
};
