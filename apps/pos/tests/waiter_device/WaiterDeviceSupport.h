#pragma once

#include "fixtures/ManualTicker.h"
#include "EventWait.h"

#include "platform/async/Detached.h"
#include "core/app/StandInServices.h"
#include "core/lan/StandaloneLanSync.h"
#include "core/sync/SyncTicker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <QCoroTask>

#include <stdexcept>

// The sync service as far as the printer set-up upload uses it: a fixed
// device id, or a secure store that fails.
class FixedDeviceId : public velmora::pos::SyncServiceInterface
{
public:
    explicit FixedDeviceId(QString id)
        : m_id(std::move(id))
    {
    }
    bool fails = false;

    QCoro::Task<> start() override { co_return; }
    QCoro::Task<QString> getDeviceId() override
    {
        if (fails)
            throw std::runtime_error("secure store unavailable");
        co_return QString(m_id);
    }
    QCoro::Task<> syncNow() override { co_return; }

private:
    QString m_id;
};

// Runs the event loop until `done` holds (at most `ms`); whether it does.
template<typename Predicate>
bool settle(Predicate done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        processOrAwaitEvents(10);
    return done();
}
