#pragma once

#include "core/database/Session.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSet>

#include <QCoroFuture>
#include <QCoroTask>

#include <condition_variable>
#include <coroutine>
#include <exception>
#include <optional>
#include <variant>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace velmora::pos {

class QueryWatch;

// The one background worker that owns the SQLite connection. Work is run one
// job at a time in the order it was submitted; a job is a function of the
// open Session. The connection opens lazily with the first job (`onOpen`
// creates or upgrades the schema); a failed open is retried by the next job.
// After a job that wrote through the table accessors, `tablesUpdated` is
// emitted once on the event loop with the tables it touched.
class DatabaseConnection : public QObject
{
    Q_OBJECT
public:
    using PathProvider = std::function<QString()>;
    using OpenHook = std::function<void(Session &)>;

    DatabaseConnection(PathProvider path, OpenHook onOpen, QObject *parent = nullptr);
    ~DatabaseConnection() override;

    // Runs `job(Session&)` on the worker; the future carries its result or exception.
    template<class F>
    auto submit(F job) -> QFuture<std::invoke_result_t<F &, Session &>>
    {
        using R = std::invoke_result_t<F &, Session &>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post([this, promise, job = std::move(job)]() mutable {
            QSet<QString> updated;
            const std::exception_ptr error = runOnSession(
                    job, [&promise](auto &&value) { promise->addResult(std::move(value)); },
                    updated);
            announce(std::move(updated));
            if (error)
                promise->setException(error);
            promise->finish();
        });
        return future;
    }

    // The same, awaited by a coroutine. On the application's thread the
    // worker hands the result back with one posted call, which also tells the
    // watchers of the job's writes just before the coroutine goes on: a future
    // and its watcher would cost a wake-up of the event loop per step (result,
    // end, watcher's deletion), the better part of a short job. Elsewhere it
    // awaits submit()'s future.
    template<class F>
    auto run(F job) -> QCoro::Task<std::invoke_result_t<F &, Session &>>
    {
        using R = std::invoke_result_t<F &, Session &>;
        if (!onApplicationThread()) {
            QFuture<R> future = submit(std::move(job));
            if constexpr (std::is_void_v<R>)
                co_await future;
            else
                co_return co_await future;
        } else if constexpr (std::is_void_v<R>) {
            co_await JobAwaiter<F>(this, std::move(job));
        } else {
            co_return co_await JobAwaiter<F>(this, std::move(job));
        }
    }

    // Runs `body(Session&)` as one transaction on the worker. Nothing else runs
    // on the connection until it commits or rolls back; watchers hear of its
    // writes once, after the commit.
    template<class F>
    auto transaction(F body) -> QCoro::Task<std::invoke_result_t<F &, Session &>>
    {
        return run([body = std::move(body)](Session &s) mutable {
            return s.transaction([&] { return body(s); });
        });
    }

    // A select re-run whenever a write to one of `tables` commits; `deliver`
    // gets each fresh result on the event loop, starting with the first. A run
    // that fails gives its message to `fail` instead (when given; it is logged
    // either way); the next committed write runs the select again.
    template<class R>
    QueryWatch *watch(QSet<QString> tables, QObject *context, std::function<R(Session &)> query,
                      std::function<void(const R &)> deliver,
                      std::function<void(const QString &)> fail = {});

signals:
    void tablesUpdated(const QSet<QString> &tables);

private:
    // One job of run(): it lives in the awaiting coroutine's frame, which
    // stays suspended until the posted call resumes it, so the worker writes
    // its outcome here and the event loop reads it after the resumption.
    template<class F>
    class JobAwaiter
    {
    public:
        using R = std::invoke_result_t<F &, Session &>;

        JobAwaiter(DatabaseConnection *connection, F job)
            : m_connection(connection)
            , m_job(std::move(job))
        {
        }
        JobAwaiter(const JobAwaiter &) = delete;
        JobAwaiter &operator=(const JobAwaiter &) = delete;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting)
        {
            QPointer<DatabaseConnection> connection(m_connection);
            m_connection->post([this, waiting, connection] {
                QSet<QString> updated;
                m_error = m_connection->runOnSession(
                        m_job, [this](auto &&value) { m_value.emplace(std::move(value)); },
                        updated);
                resumeOnApplicationThread(waiting, connection, std::move(updated));
            });
        }
        R await_resume()
        {
            if (m_error)
                std::rethrow_exception(m_error);
            if constexpr (!std::is_void_v<R>)
                return std::move(*m_value);
        }

    private:
        DatabaseConnection *m_connection;
        F m_job;
        std::optional<std::conditional_t<std::is_void_v<R>, std::monostate, R>> m_value;
        std::exception_ptr m_error;
    };

    // Runs `job` on the opened session on the worker, handing its value (if
    // any) to `keep`. The tables it wrote go to `updated` whether it succeeds
    // or throws; a failure, the opening of the store included, is returned.
    template<class F, class Keep>
    std::exception_ptr runOnSession(F &job, Keep &&keep, QSet<QString> &updated)
    {
        try {
            Session &session = openedSession();
            try {
                if constexpr (std::is_void_v<std::invoke_result_t<F &, Session &>>)
                    job(session);
                else
                    keep(job(session));
            } catch (...) {
                updated = session.takeUpdated();
                throw;
            }
            updated = session.takeUpdated();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    static bool onApplicationThread();
    // Posted from the worker: tells the watchers of `updated` (while the
    // connection lives), then resumes `waiting`.
    static void resumeOnApplicationThread(std::coroutine_handle<> waiting,
                                          QPointer<DatabaseConnection> connection,
                                          QSet<QString> updated);
    void post(std::function<void()> job);
    Session &openedSession();
    void announce(QSet<QString> tables);
    void workerLoop();

    PathProvider m_path;
    OpenHook m_onOpen;
    std::unique_ptr<Session> m_session; // touched only on the worker
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

// A live watched select. Destroyed with its context object (or by the caller);
// results that arrive after that are dropped.
class QueryWatch : public QObject
{
    Q_OBJECT
public:
    QueryWatch(DatabaseConnection *connection, QSet<QString> tables, QObject *context,
               std::function<void(QueryWatch *)> refresh);
    // Runs the select again now.
    void refresh();
    const QSet<QString> &tables() const { return m_tables; }
    // Bumps the generation so an older, slower result is not delivered after a newer one.
    quint64 nextGeneration() { return ++m_generation; }
    bool isCurrent(quint64 generation) const { return generation == m_generation; }

private:
    QSet<QString> m_tables;
    std::function<void(QueryWatch *)> m_refresh;
    quint64 m_generation = 0;
};

template<class R>
QueryWatch *DatabaseConnection::watch(QSet<QString> tables, QObject *context,
                                      std::function<R(Session &)> query,
                                      std::function<void(const R &)> deliver,
                                      std::function<void(const QString &)> fail)
{
    auto *w = new QueryWatch(
            this, std::move(tables), context, [this, query, deliver, fail](QueryWatch *self) {
                const quint64 generation = self->nextGeneration();
                QPointer<QueryWatch> guard(self);
                // The select finishes on the worker while the result is taken
                // here on the event loop. A future watcher, not a continuation
                // (`.then`): with this Qt a continuation attached while the
                // worker finishes the future can run twice, and the second run
                // crashes on the promise the first one took. The watcher lives
                // on the connection (it outlives the worker); the watch may be
                // destroyed meanwhile, so it is looked at only here.
                auto *watcher = new QFutureWatcher<R>(this);
                QObject::connect(watcher, &QFutureWatcherBase::finished, this,
                                 [watcher, guard, generation, deliver, fail] {
                                     watcher->deleteLater();
                                     QFuture<R> future = watcher->future();
                                     try {
                                         future.waitForFinished(); // throws the job's failure
                                         if (future.resultCount() > 0 && guard
                                             && guard->isCurrent(generation))
                                             deliver(future.result());
                                     } catch (const std::exception &e) {
                                         qWarning("Watched select failed: %s", e.what());
                                         if (fail && guard && guard->isCurrent(generation))
                                             fail(QString::fromUtf8(e.what()));
                                     } catch (...) {
                                         qWarning("Watched select failed");
                                         if (fail && guard && guard->isCurrent(generation))
                                             fail(QString());
                                     }
                                 });
                watcher->setFuture(submit(query));
            });
    w->refresh();
    return w;
}

} // namespace velmora::pos
