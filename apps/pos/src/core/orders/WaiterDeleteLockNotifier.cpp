/*
 * Keeps the waiter delete lock in memory and in the secure store. The constructor starts a
 * detached read whose result passes through applyStored, while set changes the value in memory
 * first and then writes it. m_setThisRun settles the race between the two.
 */
#include "core/orders/WaiterDeleteLockNotifier.h"

#include "platform/async/Detached.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"

#include <QLoggingCategory>
#include <QPointer>

#include <functional>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcDeleteLock, "velmora.orders.deletelock")

namespace {
// Hands the stored value to `apply`; the gate opens either way.
QCoro::Task<> readStored(AppSecureStorage &storage, std::shared_ptr<AsyncGate> loaded,
                         std::function<void(const std::optional<QString> &)> apply)
{
    // Declared first, so it is destroyed after apply has run: whoever waits in loaded() then sees
    // the stored value already applied.
    const AsyncGateOpener opener(loaded);
    std::optional<QString> stored;
    try {
        stored = co_await storage.read(SecureStoreKeys::kWaiterDeleteLock);
    } catch (const std::exception &e) {
        qCWarning(lcDeleteLock) << "the waiter delete lock could not be read; it stays on:"
                                << e.what();
        co_return;
    }
    apply(stored);
}
} // namespace

WaiterDeleteLockNotifier::WaiterDeleteLockNotifier(AppSecureStorage &storage, QObject *parent)
    : Observable(parent)
    , m_storage(storage)
{
    // The read can outlive this object; the QPointer turns null then and the result is dropped.
    QPointer<WaiterDeleteLockNotifier> self(this);
    startDetached(readStored(storage, m_loaded,
                             [self](const std::optional<QString> &stored) {
                                 if (self)
                                     self->applyStored(stored);
                             }),
                  "waiter delete lock read");
}

bool WaiterDeleteLockNotifier::isOnFor(const std::optional<QString> &stored)
{
    // An empty optional also differs from "0", so a missing value means on.
    return stored != QStringLiteral("0");
}

void WaiterDeleteLockNotifier::applyStored(const std::optional<QString> &stored)
{
    if (m_setThisRun)
        return;
    const bool on = isOnFor(stored);
    if (on == m_on)
        return;
    m_on = on;
    emit changed();
}

QCoro::Task<> WaiterDeleteLockNotifier::set(bool on)
{
    m_setThisRun = true;
    if (on != m_on) {
        m_on = on;
        emit changed();
    }
    // The turn is held until the write has ended, so set(true) followed by set(false) leaves "0"
    // stored.
    const auto turn = co_await m_writes.enter();
    co_await m_storage.write(SecureStoreKeys::kWaiterDeleteLock,
                             on ? QStringLiteral("1") : QStringLiteral("0"));
}

QCoro::Task<> WaiterDeleteLockNotifier::loaded()
{
    // The local copy keeps the gate alive if this object is destroyed during the wait.
    const std::shared_ptr<AsyncGate> gate = m_loaded;
    co_await gate->wait();
}

} // namespace velmora::pos
