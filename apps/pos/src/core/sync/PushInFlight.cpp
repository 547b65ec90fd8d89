/*
 * Tracks which rows a push holds, under one mutex shared by the pushing and asking threads. A
 * Scope first marks every row, then holds narrows that to the batch, and its destructor releases
 * them.
 */
#include "core/sync/PushInFlight.h"

#include "core/database/tables/SyncQueue.h"

#include <QMutexLocker>

namespace velmora::pos {

PushInFlight::Scope::Scope(PushInFlight &flight)
    : m_flight(flight)
{
    const QMutexLocker lock(&m_flight.m_mutex);
    m_flight.m_reading = true;
    m_flight.m_rows.clear();
}

PushInFlight::Scope::~Scope()
{
    const QMutexLocker lock(&m_flight.m_mutex);
    m_flight.m_reading = false;
    m_flight.m_rows.clear();
}

void PushInFlight::Scope::holds(const QList<SyncQueueEntity> &batch)
{
    const QMutexLocker lock(&m_flight.m_mutex);
    // Changed under the same lock as the rows, so no reader sees the batch as free in between.
    m_flight.m_reading = false;
    for (const SyncQueueEntity &row : batch)
        m_flight.m_rows.insert(row.id());
}

bool PushInFlight::isInFlight(qint64 rowId) const
{
    const QMutexLocker lock(&m_mutex);
    return m_reading || m_rows.contains(rowId);
}

} // namespace velmora::pos
