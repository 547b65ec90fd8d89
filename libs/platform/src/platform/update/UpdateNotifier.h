#pragma once

#include "UpdateInfo.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace velmora::platform {

// The observable update state: the latest manifest's UpdateInfo, or nothing
// until a check has produced one. One check shortly after creation, then one
// every hour; a failed check leaves the state as it was.
class UpdateNotifier : public QObject
{
    Q_OBJECT
public:
    using Checker = std::function<QCoro::Task<std::optional<UpdateInfo>>()>;

    struct Schedule
    {
        std::chrono::milliseconds firstCheck{5000};
        std::chrono::milliseconds interval{3600 * 1000};
    };

    explicit UpdateNotifier(Checker checker, QObject *parent = nullptr);
    UpdateNotifier(Checker checker, Schedule schedule, QObject *parent = nullptr);

    const std::optional<UpdateInfo> &state() const { return m_state; }

    // One check; a result becomes the state (newer or not: readers ask
    // isUpdateAvailable), nothing leaves the state unchanged. True when this
    // check produced a result: after a failed one the state is an older answer.
    QCoro::Task<bool> check();

    // Forget the known update until the next check finds it again.
    void dismiss();

    // Stop the pending first check and the hourly check.
    void dispose();

signals:
    void changed();

private:
    void setState(std::optional<UpdateInfo> state);
    void startCheck();

    Checker m_checker;
    std::optional<UpdateInfo> m_state;
    QTimer m_firstCheck;
    QTimer m_hourly;
};

} // namespace velmora::platform
