#include "platform/async/AsyncGate.h"

#include <QCoreApplication>

namespace velmora::platform {

void AsyncGate::open()
{
    if (m_open)
        return;
    m_open = true;
    // Taken out first: a waiter resumed at once (no event loop) may end the gate.
    const std::vector<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
    QCoreApplication *app = QCoreApplication::instance();
    for (const std::coroutine_handle<> waiter : waiters) {
        if (app)
            QMetaObject::invokeMethod(
                    app, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        else
            waiter.resume();
    }
}

} // namespace velmora::platform
