#pragma once

#include "platform/api/ApiClient.h"
#include "core/database/tables/SyncQueue.h"
#include "core/sync/LanHandOver.h"
#include "core/sync/SyncServiceInterface.h"
#include "core/sync/PushInFlight.h"
#include "core/sync/SyncJson.h"
#include "core/sync/SyncPulls.h"
#include "core/sync/SyncStatusSource.h"
#include "core/sync/SyncTicker.h"
#include "core/sync/SyncVocabulary.h"
#include "core/update/TerminalVersion.h"

#include <QDateTime>
#include <QByteArray>
#include <QJsonValue>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class AppSecureStorage;
}
namespace velmora::platform {
class CoalescingRun;
}
namespace velmora::platform {
class DiagnosticsLog;
}
namespace velmora::platform {
class NetworkMonitor;
}
namespace velmora::platform {
class SerialGate;
}

namespace velmora::pos {

class AppDatabase;
class CategoryOrderSaver;
class TableCreator;
class EventReporter;
class OpenOrdersPull;
class PendingServerWrites;
class Session;
class StaffCredentialsCache;
class SyncQueueEntity;
namespace SyncPush {
struct Answer;
}

// The queue rows that still have to reach the server.
struct SyncCounts
{
    int pending = 0; // not sent yet, or sent without an answer
    int failed = 0;  // refused: waiting for their retry, or parked for good
};

// The terminal's sync engine: keeps the local database and the server in step.
//
// The cycle (every 15 s, on each change to a connected network, at start and
// on syncNow) pushes the next batch of the outgoing queue, pulls the master
// data (at most once in more than 60 whole seconds) and the open orders, and
// refreshes the offline staff cache. Without an access token it ends at once
// as idle; without a network, or when a push finds no server at all (refused,
// no route, no answer in time; a local network without internet looks
// connected), it hands the queue to the local-network master when this
// terminal is one of its slaves, else it ends offline (or failed). Every step
// reports through statusChanged (SyncProgress).
//
// The outgoing queue ("sync_queue") holds every local change the server must
// learn, oldest first. A change is queued with the local write it describes:
//
//     co_await db.transaction([&](Session &s) {
//         db.orders().insert(s, order);
//         sync.enqueueIn(s, orderId, SyncEntity::order, SyncOperation::create, payload);
//     });
//     co_await sync.entriesQueued();
//
// One push sends at most 50 entries in a body of at most kMaxPushBytes and
// closes each with the server's result: "processed", or "failed" and sent
// again until its fifteenth refusal parks it. A request the server refuses as
// a whole with its reason (SyncPush::isWholeRefusal) is split in two halves
// sent one after the other, down to the one entry it refuses, which is parked
// at once; the rest still goes out in queue order. A server error, no answer,
// or an answer that is not the server's word about the entries (a captive
// portal's or a proxy's page, an empty or cut body, JSON of another shape)
// leaves the rest of the push for a later one and parks nothing.
//
// A parked entry (ParkedEntries) is never dropped: a manager sends it again
// from the status screen (sendParkedAgain), and start() puts every parked
// entry back into the queue when the program's version or the server's
// address is not the one the queue last ran under.
// Pushes never overlap: the cycle waits for an immediate push to end, an
// immediate push started meanwhile returns at once.
class SyncService : public SyncStatusSource, public SyncServiceInterface
{
    Q_OBJECT
public:
    struct Options
    {
        std::unique_ptr<SyncTicker> ticker; // none: a tick every 15 s
        std::unique_ptr<SyncPulls> pulls;   // none: the service's own pulls
        std::function<QDateTime()> clock;   // none: the system clock
        QString pendingWritesFile;          // none: in the documents folder
        LanHandOver *lan = nullptr;         // none: a terminal on its own
        QString programVersion;             // none: terminalVersion()
    };

    static constexpr int kBatchSize = 50;
    // Well under the request limits servers and proxies commonly set (1 MiB).
    static constexpr qsizetype kMaxPushBytes = 256 * 1024;
    // A backlog goes out push after push: a body that leaves the HTTP client
    // in one piece is answered at once, a larger one waits tens of
    // milliseconds for the server's delayed acknowledgement each time. So a
    // push stays within this size, unless its oldest entry alone is larger:
    // that push waits anyway, and takes what fits in kMaxPushBytes.
    static constexpr qsizetype kOneWritePushBytes =
            velmora::platform::ApiClient::kOneWriteBodyBytes;
    static constexpr int kMaxRefusals = kMaxSyncRefusals;
    static constexpr qint64 kMasterPullSeconds = 60;

    SyncService(AppDatabase &db, velmora::platform::ApiClient &api,
                velmora::platform::AppSecureStorage &storage,
                velmora::platform::NetworkMonitor &network, EventReporter &events,
                StaffCredentialsCache &staff, velmora::platform::DiagnosticsLog &diagnostics);
    SyncService(AppDatabase &db, velmora::platform::ApiClient &api,
                velmora::platform::AppSecureStorage &storage,
                velmora::platform::NetworkMonitor &network, EventReporter &events,
                StaffCredentialsCache &staff, velmora::platform::DiagnosticsLog &diagnostics,
                Options options);
    ~SyncService() override;

    // Puts the parked entries back into the queue after an update or a change
    // of server address, emits the status of the moment, starts the ticks and
    // the network listener and a first cycle (not waited for). Once; later
    // calls do nothing.
    QCoro::Task<> start() override;
    // Runs one cycle and completes when it has ended; while a cycle runs it
    // completes at once. Never fails: a failed cycle ends with an error event.
    QCoro::Task<> syncNow() override;
    // Reads "device_id" from the secure store, making and storing
    // "pos-<milliseconds since 1970>" the first time. Not cached: every call
    // reads the store, whose backup file keeps the id when the store is lost.
    QCoro::Task<QString> getDeviceId() override;

    // --- the outgoing queue ------------------------------------------------

    // Stores one entry in its own transaction, then does what entriesQueued
    // does. An insert failure reaches the caller.
    QCoro::Task<> enqueue(QString clientId, SyncEntity entity, SyncOperation operation,
                          SyncJson payload);
    // Stores one entry inside the caller's transaction, so the change it
    // describes and the entry commit together or not at all. Runs on the
    // database worker: it touches nothing but the session. Gives the row's id.
    qint64 enqueueIn(Session &session, const QString &clientId, SyncEntity entity,
                     SyncOperation operation, const SyncJson &payload) const;
    // After the transaction holding enqueueIn committed: online, starts an
    // immediate push (not waited for); offline, emits the status of the moment
    // with the new counts. Never fails.
    QCoro::Task<> entriesQueued();
    // The immediate push: while another push runs it returns at once (when
    // that one is an immediate push, it runs once more after it, for the
    // entries queued meanwhile); signed out it does nothing; offline it hands
    // the queue to the local-network master when this terminal is a slave;
    // online it pushes one batch and emits the status of the moment. Never
    // fails (failures are logged).
    QCoro::Task<> pushNow();
    // Pushes one batch (waiting for a push under way first) and applies the
    // answers; gives the number of entries the push dealt with (parked ones
    // included). A server error or no answer fails here; the answers taken
    // before it (from halves of a refused batch) stay written.
    QCoro::Task<int> pushPending();
    // Puts every parked entry back into the queue, then does what
    // entriesQueued does; gives how many went back. A failure to write
    // reaches the caller.
    QCoro::Task<int> sendParkedAgain();
    // The rows the push under way has taken (readable from the database worker).
    const PushInFlight &pushInFlight() const { return m_inFlight; }

    // --- the pulls ------------------------------------------------------------

    // Brings the server's categories, products, combos and tables into the
    // local store in one transaction, after replaying the pending server
    // writes. An element that cannot be read is skipped (its local row stays)
    // with a diagnostics warning and a sync error report; the rest is written.
    // Fails, writing nothing, when the request fails or the answer lacks a
    // list. A pull asked for while one runs waits, and one more pull then
    // serves every waiting caller. The stale pass never deletes on an empty
    // list, nor when an element without a readable id came, nor a combo or
    // table still among the pending server writes; a table the server calls
    // FREE keeps its local status while an order of this terminal is open on it.
    QCoro::Task<> pullMasterData();
    // The server writes made here first and not yet confirmed.
    PendingServerWrites &pendingWrites() { return *m_pendingWrites; }
    // Saves the menu categories' order here and on the server; an order the
    // server did not take waits among the pending writes.
    CategoryOrderSaver &categoryOrder() { return *m_categoryOrder; }
    TableCreator &tableCreator() { return *m_tableCreator; }

    // Brings every terminal's open orders into the local store and settles
    // where the two sides disagree (OpenOrdersPull). Never fails: a failed run
    // is logged and reported as a sync error. Overlapping calls coalesce as
    // the master-data pull's do.
    QCoro::Task<> pullOpenOrders();
    // The open orders, then the master data (the table picker's fresh
    // statuses). Never fails.
    QCoro::Task<> pullOpenOrdersThenMasterData();

    // --- state kept for the pulls ------------------------------------------

    // Server order ids the server answered "not found" for (open-orders pull).
    QSet<QString> &notFoundOrderIds() { return m_notFoundOrderIds; }
    // After the local database was wiped: the next cycle pulls the master
    // data whatever the time, and the not-found ids and the pending server
    // writes are forgotten.
    void forgetServerState();

    // Stops the ticks and the network listener; nothing new starts.
    void dispose();
    // True while a cycle, a push, a master-data pull or a replay runs.
    bool isBusy() const;

private:
    // One immediate push, inside the push turn.
    QCoro::Task<> pushOnce();
    QCoro::Task<> runCycle();
    QCoro::Task<> requeueParkedAfterChange();
    QCoro::Task<> cycleSteps();
    QCoro::Task<bool> handOverToMaster();
    // A slave whose local network knows a master may hand its queue over.
    bool mayHandOver() const;
    QCoro::Task<> pullMasterDataWhenDue();
    QCoro::Task<> pullMasterDataOnce();
    QCoro::Task<std::optional<QByteArray>> comboPostBody(QString comboId, QByteArray stored);
    struct PushedBatch
    {
        int sent = 0;
        bool full = false; // cut to the batch size or the byte cap: more may wait
    };
    QCoro::Task<PushedBatch> pushBatch();
    QCoro::Task<> sendSplittingRefusals(QString deviceId, QList<SyncQueueEntity> rows);
    QCoro::Task<> applyAnswer(SyncPush::Answer read);
    QCoro::Task<> parkRefused(SyncQueueEntity row, QString reason);
    QCoro::Task<QList<SyncQueueEntity>> sendableBatch();
    QCoro::Task<bool> signedIn();
    QCoro::Task<bool> online();
    QCoro::Task<SyncCounts> counts();
    QCoro::Task<> emitStatusOfTheMoment();
    void emitProgress(SyncStatus status, const SyncCounts &counts,
                      std::optional<QDateTime> lastSyncAt = std::nullopt, QString error = {});
    void emitProgress(SyncStatus status);
    void onKindsChanged(const QStringList &kinds);
    void reportParked(const QString &message, const SyncQueueEntity &row,
                      const std::optional<QString> &error);
    QDateTime now() const;

    AppDatabase &m_db;
    velmora::platform::ApiClient &m_api;
    velmora::platform::AppSecureStorage &m_storage;
    velmora::platform::NetworkMonitor &m_network;
    EventReporter &m_events;
    StaffCredentialsCache &m_staff;
    velmora::platform::DiagnosticsLog &m_diagnostics;
    std::unique_ptr<SyncTicker> m_ticker;
    std::unique_ptr<SyncPulls> m_pulls;
    std::function<QDateTime()> m_clock;
    std::unique_ptr<LanHandOver> m_ownLan; // when none was given
    LanHandOver &m_lan;
    QString m_programVersion;

    bool m_started = false;
    bool m_disposed = false;
    bool m_pushAgain = false; // entries queued while an immediate push ran
    bool m_running = false;   // a cycle runs
    // The server refused an entry of the latest push, or left one unanswered.
    bool m_refusedInPush = false;
    // Held while a push or hand-over runs (its header is kept out of moc's way).
    std::unique_ptr<velmora::platform::SerialGate> m_pushing;
    PushInFlight m_inFlight;
    std::unique_ptr<OpenOrdersPull> m_openOrders;
    std::optional<QDateTime> m_lastMasterPull;
    // When the latest write-back also removed the processed entries past
    // keeping: the first one of the program's run does, then one a day.
    std::optional<QDateTime> m_expiredRemovedAt;
    std::unique_ptr<PendingServerWrites> m_pendingWrites;
    std::unique_ptr<CategoryOrderSaver> m_categoryOrder;
    std::unique_ptr<TableCreator> m_tableCreator;
    std::unique_ptr<velmora::platform::CoalescingRun> m_masterPull;
    std::unique_ptr<velmora::platform::CoalescingRun> m_openOrdersRun;
    QSet<QString> m_notFoundOrderIds;
};

} // namespace velmora::pos
