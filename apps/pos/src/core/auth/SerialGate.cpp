/*
 * Frees the gate when nobody waits; otherwise the oldest waiter inherits it still busy, so no
 * newcomer can overtake it.
 */
#include "core/auth/SerialGate.h"

#include <QCoreApplication>
#include <QMetaObject>

void SerialGate::leave()
{
    if (m_waiters.empty()) {
        m_busy = false;
        return;
    }
    const std::coroutine_handle<> next = m_waiters.front();
    m_waiters.pop_front();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}
