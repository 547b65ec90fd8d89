#pragma once

#include "platform/async/AsyncGate.h"
#include "platform/async/Observable.h"
#include "platform/async/SerialGate.h"

#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace velmora::platform {
class AppSecureStorage;
}

namespace velmora::pos {

// The waiter delete lock: while it is on, only the cashier and the
// administrative roles may delete order lines and void orders. On unless the
// secure store holds exactly "0" under "waiter_delete_lock"; it counts as on
// until the stored value has been read, and stays on when it cannot be read.
class WaiterDeleteLockNotifier : public velmora::platform::Observable
{
public:
    // Starts reading the stored value.
    explicit WaiterDeleteLockNotifier(velmora::platform::AppSecureStorage &storage,
                                      QObject *parent = nullptr);

    // True while the lock is on.
    bool state() const { return m_on; }

    // The value changes at once; then "1" or "0" is stored, in the order the
    // calls came. A failed write reaches the caller; the value stays changed
    // for this run. A value set before the stored one was read wins over it.
    QCoro::Task<> set(bool on);

    // Completes once the stored value has been read or its read has failed.
    QCoro::Task<> loaded();

    // The lock a stored text means.
    static bool isOnFor(const std::optional<QString> &stored);

private:
    void applyStored(const std::optional<QString> &stored);

    velmora::platform::AppSecureStorage &m_storage;
    bool m_on = true;
    bool m_setThisRun = false;
    std::shared_ptr<velmora::platform::AsyncGate> m_loaded =
            std::make_shared<velmora::platform::AsyncGate>();
    velmora::platform::SerialGate m_writes;
};

} // namespace velmora::pos
