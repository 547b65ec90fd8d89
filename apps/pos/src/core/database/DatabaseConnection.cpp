/*
 * Runs database jobs one after another on a single worker thread and brings their outcome back to
 * the application's thread. Jobs enter a queue through post and the worker takes them from the
 * front; m_mutex guards the queue and the stop flag. Changed tables are reported through the
 * tablesUpdated signal, which makes the QueryWatch objects on those tables refresh.
 */
#include "core/database/DatabaseConnection.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace velmora::pos {

DatabaseConnection::DatabaseConnection(PathProvider path, OpenHook onOpen, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_onOpen(std::move(onOpen))
{
    // Started in the body, once the members are initialised. The worker only waits for now; the
    // path is not asked for until a session is needed.
    m_thread = std::thread([this] { workerLoop(); });
}

DatabaseConnection::~DatabaseConnection()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // falling asleep.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join(); // the queue is drained first, so submitted writes are not lost
}

void DatabaseConnection::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void DatabaseConnection::workerLoop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // After the wait, an empty queue can only mean stopping. Jobs still waiting at that
            // moment are run first.
            if (m_jobs.empty())
                break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs without the lock, so others can post meanwhile. A job must handle its own
        // exceptions: one that left this thread's function would end the program.
        job();
    }
    m_session.reset(); // the connection closes on the thread that used it
}

Session &DatabaseConnection::openedSession()
{
    // After a failed attempt m_session is still empty, so the next call asks for the path and runs
    // the hook again.
    if (!m_session) {
        auto session = std::make_unique<Session>(m_path());
        m_onOpen(*session); // a failure leaves the store closed, to be opened again
        m_session = std::move(session);
    }
    return *m_session;
}

void DatabaseConnection::announce(QSet<QString> tables)
{
    if (tables.isEmpty())
        return;
    // Queued, so the signal is emitted on this object's thread and not on the worker.
    QMetaObject::invokeMethod(
            this, [this, tables = std::move(tables)] { emit tablesUpdated(tables); },
            Qt::QueuedConnection);
}

bool DatabaseConnection::onApplicationThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

void DatabaseConnection::resumeOnApplicationThread(std::coroutine_handle<> waiting,
                                                   QPointer<DatabaseConnection> connection,
                                                   QSet<QString> updated)
{
    // The application outlives every coroutine awaiting the store: the call
    // reaches it even when the connection is gone meanwhile.
    QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [waiting, connection, updated = std::move(updated)] {
                // Watchers are told before the waiting code goes on. If the connection is gone,
                // the signal is skipped but the coroutine still resumes.
                if (connection && !updated.isEmpty())
                    emit connection->tablesUpdated(updated);
                waiting.resume();
            },
            Qt::QueuedConnection);
}

// The context is the parent, so the watch is deleted with it, and Qt then drops the signal
// connection.
QueryWatch::QueryWatch(DatabaseConnection *connection, QSet<QString> tables, QObject *context,
                       std::function<void(QueryWatch *)> refresh)
    : QObject(context)
    , m_tables(std::move(tables))
    , m_refresh(std::move(refresh))
{
    connect(connection, &DatabaseConnection::tablesUpdated, this,
            [this](const QSet<QString> &updated) {
                // One shared table is enough: an update of {orders} refreshes a watch on {orders,
                // payments}.
                if (updated.intersects(m_tables))
                    this->refresh();
            });
}

void QueryWatch::refresh()
{
    m_refresh(this);
}

} // namespace velmora::pos
