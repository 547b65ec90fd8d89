#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class DiagnosticsLog;
}

namespace velmora::pos {

class AppDatabase;
class EventReporter;
class SyncService;
class OrderEntity;

// Brings every terminal's open orders from the server into the local store and
// settles where the two sides disagree about an order:
//
// - listed by the server, unknown here: inserted with its lines and payments;
// - known here: its header, lines and payments follow the server, except the
//   money totals, lines and payments of an order whose changes this terminal
//   has not sent yet; an unchanged order costs no write. A line printed here
//   that the server still has as "NEW" stays "SENT" with its send time (a
//   combo line printed here: each of its parts);
// - closed here, open on the server: the closing status is queued again
//   (once: not while such an entry still waits);
// - open here with a server id, no longer listed: asked for by id; closed
//   there, it is closed here and its table freed, and the server's record of
//   it (paid amount, tip, lines and payments) is merged as a listed order's
//   is, so a bill paid on another terminal shows here as paid there (a record
//   that cannot be read closes the order without it). An id the server does
//   not know is remembered for the run of the program, and the order and its
//   table are left as they are;
// - open here, never reached the server, 600 s old and nothing waiting to be
//   sent for it: queued for creation again;
// - voided by the synchronisation cleanup ("sinxron təmizləmə" in its void
//   reason): reopened or closed from the server's state, or, when the server
//   never had it, marked paid when its own payments cover the total and
//   reopened otherwise.
//
// The merge of the listed orders is one transaction with its queue entries, so
// an order's lines are replaced whole or not at all. A listed order that
// cannot be read, or that matches two local orders, is skipped and logged (its
// id still counts as listed). run() never throws: a failure that ends the run
// is logged and reported as a sync error.
//
// The steady state costs little: when the server's answer is, byte for byte,
// the one of the previous merge, and that merge wrote nothing and nothing has
// been written to the store since, the merge would find nothing to do and is
// not run again, nor is the answer decoded. The steps after it (stale orders,
// orphans, the two cleanup repairs) are skipped as well when, besides, their
// previous run wrote nothing, asked the server about no order (its answer may
// have changed meanwhile) and no orphan has come of age since.
class OpenOrdersPull
{
public:
    static constexpr qint64 kOrphanSeconds = 600;

    OpenOrdersPull(AppDatabase &db, velmora::platform::ApiClient &api, SyncService &sync,
                   EventReporter &events, velmora::platform::DiagnosticsLog &diagnostics,
                   std::function<QDateTime()> clock);

    ~OpenOrdersPull();
    OpenOrdersPull(const OpenOrdersPull &) = delete;
    OpenOrdersPull &operator=(const OpenOrdersPull &) = delete;

    QCoro::Task<> run();

private:
    QCoro::Task<> runSteps();
    // Each step after the merge gives what a later skip of the steps needs:
    // how many orders it asked the server about, or when the youngest
    // candidate orphan comes of age.
    QCoro::Task<qsizetype> closeStaleOrders(QSet<QString> listed);
    QCoro::Task<> closeStaleOrder(OrderEntity order);
    QCoro::Task<std::optional<QDateTime>> queueOrphans();
    QCoro::Task<qsizetype> repairCleanupVoidsWithServer();
    QCoro::Task<> repairCleanupVoidsLocally();
    QCoro::Task<QJsonObject> fetchOrder(QString serverId);

    AppDatabase &m_db;
    velmora::platform::ApiClient &m_api;
    SyncService &m_sync;
    EventReporter &m_events;
    velmora::platform::DiagnosticsLog &m_diagnostics;
    std::function<QDateTime()> m_clock;

    // Counts the commits that wrote to the store (the merge's own included).
    QMetaObject::Connection m_writesWatch;
    quint64 m_writes = 0;
    // The answer of the latest merge that wrote nothing, with its listed ids
    // and the count of writes then.
    struct QuietMerge
    {
        QString reply; // the body as received
        QSet<QString> listed;
        qsizetype count = 0;
        quint64 writes = 0;
    };
    std::optional<QuietMerge> m_quiet;
    // The latest run of the steps after the merge that wrote nothing and
    // asked the server nothing: the count of writes after it, the ids the
    // server did not know then, and when its youngest orphan comes of age.
    struct QuietSteps
    {
        quint64 writes = 0;
        qsizetype notFound = 0;
        std::optional<QDateTime> orphanDue;
    };
    std::optional<QuietSteps> m_quietSteps;
};

} // namespace velmora::pos
