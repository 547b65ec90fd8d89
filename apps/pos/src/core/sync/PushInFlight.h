#pragma once

#include <QList>
#include <QMutex>
#include <QSet>

namespace velmora::pos {

class SyncQueueEntity;

// The queue rows the push under way has sent or is about to send. A row in
// flight may reach the server as it was read, whatever is written to it
// meanwhile, so a writer that would change an unsent row's payload (the
// order service when a line is deleted) must leave such a row alone.
//
// Read from the database worker inside a writer's transaction, written by
// the push on the event loop; from the moment a push starts until it has read
// its batch, every row counts as in flight.
class PushInFlight
{
public:
    // Held by one push from before it reads its batch until its answer is
    // written (or the push failed).
    class Scope
    {
    public:
        explicit Scope(PushInFlight &flight);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
        // The rows the push read.
        void holds(const QList<SyncQueueEntity> &batch);

    private:
        PushInFlight &m_flight;
    };

    bool isInFlight(qint64 rowId) const;

private:
    mutable QMutex m_mutex;
    bool m_reading = false;
    QSet<qint64> m_rows;
};

} // namespace velmora::pos
