/*
 * Runs a supplied update check on two timers and keeps its last result for readers. Both timers
 * lead through startCheck() to check(), which hands a result to setState(), the one place that
 * writes m_state and emits changed(). dismiss() goes the same way with an empty value.
 */
#include "UpdateNotifier.h"

#include "UpdateService.h"

#include "platform/async/Detached.h"

#include <QPointer>

namespace velmora::platform {

UpdateNotifier::UpdateNotifier(Checker checker, QObject *parent)
    : UpdateNotifier(std::move(checker), Schedule(), parent)
{
}

UpdateNotifier::UpdateNotifier(Checker checker, Schedule schedule, QObject *parent)
    : QObject(parent)
    , m_checker(std::move(checker))
{
    m_firstCheck.setSingleShot(true);
    m_firstCheck.setInterval(schedule.firstCheck);
    m_hourly.setInterval(schedule.interval);
    connect(&m_firstCheck, &QTimer::timeout, this, &UpdateNotifier::startCheck);
    connect(&m_hourly, &QTimer::timeout, this, &UpdateNotifier::startCheck);
    m_firstCheck.start();
    m_hourly.start();
}

void UpdateNotifier::startCheck()
{
    // Fire and forget: check() never throws and only touches this notifier.
    startDetached(check(), "update check");
}

QCoro::Task<bool> UpdateNotifier::check()
{
    // The notifier may be destroyed while the checker is awaited; this pointer then turns null and
    // the result is dropped.
    const QPointer<UpdateNotifier> self(this);
    std::optional<UpdateInfo> result;
    try {
        result = co_await m_checker();
    } catch (...) {
        result.reset();
    }
    if (!result)
        co_return false;
    if (self)
        setState(std::move(result));
    co_return true;
}

void UpdateNotifier::dismiss()
{
    setState(std::nullopt);
}

void UpdateNotifier::dispose()
{
    // Only the timers stop: a check already under way still finishes and can change the state.
    m_firstCheck.stop();
    m_hourly.stop();
}

void UpdateNotifier::setState(std::optional<UpdateInfo> state)
{
    // An hourly answer equal to the last one emits nothing.
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit changed();
}

} // namespace velmora::platform
