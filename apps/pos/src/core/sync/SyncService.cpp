/*
 * Keeps the terminal's database and the server in step. A cycle, started by the ticker, by a
 * network change or by start(), drains the outgoing queue, replays pending writes and then pulls
 * master data, open orders and staff. A newly queued entry also sets off an immediate push of its
 * own. Both kinds of push pass the m_pushing gate, so they do not overlap, and both send a batch
 * and write the server's verdict back to its rows. When the server cannot be reached, the queue
 * can go to a master on the local network instead.
 */
#include "core/sync/SyncService.h"

#include "platform/async/CoalescingRun.h"
#include "platform/async/Detached.h"
#include "platform/async/SerialGate.h"
#include "core/auth/StaffCredentialsCache.h"
#include "platform/connectivity/NetworkMonitor.h"
#include "core/database/AppDatabase.h"
#include "core/update/TerminalVersion.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/storage/SecureStoreKeys.h"
#include "core/sync/CategoryOrderSaver.h"
#include "core/sync/TableCreator.h"
#include "core/support/EventReporter.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/sync/OpenOrdersPull.h"
#include "core/sync/ParkedEntries.h"
#include "core/sync/PendingServerWrites.h"
#include "core/sync/ProcessedEntries.h"
#include "core/sync/SyncPush.h"

#include <QLoggingCategory>
#include <QScopeGuard>

#include <exception>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcSync, "velmora.sync")

using namespace std::chrono_literals;

namespace {

// A terminal on its own: no master to hand the queue to.
class NoLanHandOver final : public LanHandOver
{
public:
    // The cycle and the immediate push ask this before they hand anything over, so false here
    // already keeps them away from syncViaLan.
    bool hasMasterElsewhere() const override { return false; }
    QCoro::Task<bool> syncViaLan() override { co_return false; }
};

} // namespace

SyncService::SyncService(AppDatabase &db, ApiClient &api, AppSecureStorage &storage,
                         NetworkMonitor &network, EventReporter &events,
                         StaffCredentialsCache &staff, DiagnosticsLog &diagnostics)
    : SyncService(db, api, storage, network, events, staff, diagnostics, Options{})
{
}

// An option left empty falls back to the real thing: a 15 s ticker, the service's own pulls, the
// system clock, no master. Members are built in the order the class declares them, not in the
// order of this list, so m_ownLan has to be declared before m_lan, and m_pendingWrites before
// m_categoryOrder and m_tableCreator, which are given a reference to it.
SyncService::SyncService(AppDatabase &db, ApiClient &api, AppSecureStorage &storage,
                         NetworkMonitor &network, EventReporter &events,
                         StaffCredentialsCache &staff, DiagnosticsLog &diagnostics, Options options)
    : m_db(db)
    , m_api(api)
    , m_storage(storage)
    , m_network(network)
    , m_events(events)
    , m_staff(staff)
    , m_diagnostics(diagnostics)
    , m_ticker(options.ticker ? std::move(options.ticker) : std::make_unique<IntervalTicker>(15s))
    , m_pulls(options.pulls ? std::move(options.pulls) : std::make_unique<ServiceSyncPulls>(*this))
    , m_clock(options.clock ? std::move(options.clock) : std::function<QDateTime()>([] {
        return QDateTime::currentDateTime();
    }))
    , m_ownLan(options.lan ? nullptr : std::make_unique<NoLanHandOver>())
    , m_lan(options.lan ? *options.lan : *m_ownLan)
    , m_programVersion(options.programVersion.isEmpty() ? terminalVersion()
                                                        : options.programVersion)
    , m_pushing(std::make_unique<SerialGate>())
    , m_openOrders(std::make_unique<OpenOrdersPull>(db, api, *this, events, diagnostics,
                                                    [this] { return now(); }))
    , m_pendingWrites(std::make_unique<PendingServerWrites>(
              options.pendingWritesFile.isEmpty() ? PendingServerWrites::defaultFilePath()
                                                  : options.pendingWritesFile,
              api, db, diagnostics))
    , m_categoryOrder(std::make_unique<CategoryOrderSaver>(db, api, *m_pendingWrites))
    , m_tableCreator(std::make_unique<TableCreator>(db, api, *m_pendingWrites))
    , m_masterPull(std::make_unique<CoalescingRun>([this] { return pullMasterDataOnce(); }))
    , m_openOrdersRun(std::make_unique<CoalescingRun>([this] { return m_openOrders->run(); }))
{
    // A combo goes out as it is stored when it is sent, so the newest local
    // edit reaches the server.
    m_pendingWrites->setBodyMaker(QStringLiteral("combo"), [this](PendingServerWrite write) {
        return comboPostBody(write.id(), write.body);
    });
}

QCoro::Task<> SyncService::pullOpenOrders()
{
    // Goes through the shared run and not straight to m_openOrders, so isBusy sees this pull as
    // well.
    co_await m_openOrdersRun->run();
}

QCoro::Task<> SyncService::pullOpenOrdersThenMasterData()
{
    // A failure here reaches the caller and skips the master data, while a failure of the master
    // data is only logged.
    co_await pullOpenOrders();
    try {
        co_await pullMasterData();
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "master data not pulled:" << error.what();
    }
}

QCoro::Task<> ServiceSyncPulls::pullOpenOrders()
{
    // Passes on the service's own task without being a coroutine itself, so this object is not
    // touched again once the call has returned.
    return m_service.pullOpenOrders();
}

bool SyncService::isBusy() const
{
    // m_running covers the cycle from start to end; the other checks catch work started outside a
    // cycle, such as an immediate push or a pull asked for directly.
    return m_running || m_pushing->isBusy() || m_masterPull->isRunning()
            || m_openOrdersRun->isRunning() || m_pendingWrites->isReplaying()
            || m_categoryOrder->isSaving();
}

SyncService::~SyncService()
{
    dispose();
}

QDateTime SyncService::now() const
{
    // Times in this class are taken from m_clock, so a clock given in the options governs due
    // times and stored timestamps alike.
    return m_clock();
}

void SyncService::dispose()
{
    // Nothing under way is cancelled. New cycles and immediate pushes return at once on this flag,
    // and a running drain stops after its current batch.
    m_disposed = true;
    m_ticker->stop();
    disconnect(m_ticker.get(), nullptr, this, nullptr);
    // The monitor is not owned and may live on, so its signals would otherwise go on starting
    // cycles.
    disconnect(&m_network, nullptr, this, nullptr);
}

QCoro::Task<> SyncService::start()
{
    if (m_started || m_disposed)
        co_return;
    // Set before the first wait, so a second call made while this one is suspended turns back and
    // does not connect the signals twice.
    m_started = true;
    // Comes before the first cycle, so entries queued again here can go out with it.
    co_await requeueParkedAfterChange();
    co_await emitStatusOfTheMoment();
    connect(m_ticker.get(), &SyncTicker::tick, this,
            [this] { startDetached(syncNow(), "sync cycle"); });
    m_ticker->start();
    connect(&m_network, &NetworkMonitor::kindsChanged, this, &SyncService::onKindsChanged);
    // The first cycle does not wait for a tick.
    startDetached(syncNow(), "sync cycle");
}

QCoro::Task<> SyncService::requeueParkedAfterChange()
{
    // The mark is made from the program version and the server address. While both stay the same,
    // parked entries stay parked across restarts; a change of either queues them again.
    const QString mark = ParkedEntries::runMark(m_programVersion, m_api.baseUrl());
    if (PreferenceStore::text(PreferenceKeys::kSyncQueueRunMark) == mark)
        co_return;
    try {
        const int requeued = co_await ParkedEntries::requeue(m_db);
        if (requeued > 0) {
            qCInfo(lcSync) << requeued << "parked entries queued again under" << mark;
            m_diagnostics.add(QStringLiteral("sync"), QStringLiteral("info"),
                              QStringLiteral("Parked changes are sent again"),
                              QStringLiteral("%1 entries, %2").arg(requeued).arg(mark));
        }
    } catch (const std::exception &error) {
        // The mark stays as it was: the next start tries again.
        qCWarning(lcSync) << "parked entries not queued again:" << error.what();
        co_return;
    }
    // Reached also when nothing was parked, so the same mark is not worked through again at the
    // next start.
    PreferenceStore::setValue(PreferenceKeys::kSyncQueueRunMark, mark);
}

void SyncService::onKindsChanged(const QStringList &kinds)
{
    if (NetworkMonitor::anyConnection(kinds))
        startDetached(syncNow(), "sync cycle");
    else
        emitProgress(SyncStatus::offline);
}

QCoro::Task<> SyncService::syncNow()
{
    // Callers start this detached, so failures end here in the log and are not thrown on.
    try {
        co_await runCycle();
    } catch (const std::exception &error) {
        // Only when the counts could not be read while a failure was reported.
        qCWarning(lcSync) << "sync cycle failed without a status:" << error.what();
    }
}

QCoro::Task<> SyncService::runCycle()
{
    // No wait lies between this check and setting the flag, so two cycles started close together
    // cannot both get past it.
    if (m_running || m_disposed)
        co_return;
    m_running = true;
    // Clears the flag on every way out, exceptions included; left set, it would turn away each
    // later cycle.
    const auto cleared = qScopeGuard([this] { m_running = false; });

    // Carries the message out of the handler, because C++ does not allow co_await inside a catch
    // block and the counts below have to be awaited.
    QString failure;
    try {
        co_await cycleSteps();
        co_return;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    qCWarning(lcSync) << "sync cycle failed:" << failure;
    startDetached(m_events.syncError(QStringLiteral("Sync uğursuz oldu"), failure),
                  "sync error report");
    // Read after the failure, so batches settled before it are already reflected in the reported
    // counts.
    const SyncCounts current = co_await counts();
    emitProgress(SyncStatus::error, current, std::nullopt, failure);
}

// A push failure that is not made good by a hand-over leaves this method at once, so no pull runs
// in that cycle. Failures of the master data, the open orders or the staff refresh are logged one
// by one and do not hold up the others.
QCoro::Task<> SyncService::cycleSteps()
{
    if (!co_await signedIn()) {
        emitProgress(SyncStatus::idle);
        co_return;
    }

    if (!co_await online()) {
        if (mayHandOver()) {
            emitProgress(SyncStatus::syncing, co_await counts());
            // A hand-over that went through counts as a finished sync and carries the time. If the
            // master did not take the queue, the cycle ends as offline.
            if (co_await handOverToMaster()) {
                emitProgress(SyncStatus::idle, co_await counts(), now());
                co_return;
            }
        }
        emitProgress(SyncStatus::offline);
        co_return;
    }

    emitProgress(SyncStatus::syncing, co_await counts());
    // The server did not answer at all: the queue goes to the master instead.
    std::exception_ptr unreachable;
    {
        // A backlog (a day offline) drains in this cycle, batch after batch,
        // as long as each batch was full and the server took every entry of
        // it; a refused entry waits for the next cycle, so its retries stay
        // spread over time, and a failure ends the push as before.
        const auto turn = co_await m_pushing->enter();
        // The gate is held for the whole drain and given back at the end of this block, before
        // handOverToMaster asks for it again.
        try {
            for (;;) {
                // Cleared for each batch; sendSplittingRefusals and applyAnswer set it while the
                // batch is settled.
                m_refusedInPush = false;
                const PushedBatch pushed = co_await pushBatch();
                // With everything accepted and no cut by size, a backlog of two and a half batches
                // takes three rounds: the first two are full, the third is not and ends the loop.
                if (!pushed.full || m_refusedInPush || m_disposed)
                    break;
            }
        } catch (const ApiException &error) {
            if (!SyncPush::isUnreachable(error) || !mayHandOver())
                throw;
            // Kept whole so that it can be thrown again below with its own type if the master does
            // not take the queue either.
            unreachable = std::current_exception();
        }
    }
    if (unreachable) {
        if (co_await handOverToMaster()) {
            emitProgress(SyncStatus::idle, co_await counts(), now());
            co_return;
        }
        std::rethrow_exception(unreachable);
    }
    // Reached only after the push has ended without an exception, so an unreachable server is not
    // tried again for these writes in the same cycle.
    co_await m_pendingWrites->replay();

    co_await pullMasterDataWhenDue();
    // Open orders are pulled in every cycle that gets this far, unlike the master data, which has
    // its own interval.
    try {
        co_await m_pulls->pullOpenOrders();
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "open-orders pull failed:" << error.what();
    }
    try {
        co_await m_staff.refresh();
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "staff refresh failed:" << error.what();
    }
    // Reported as idle with a fresh sync time even if one of the pulls above failed; those
    // failures show up in the log only.
    emitProgress(SyncStatus::idle, co_await counts(), now());
}

bool SyncService::mayHandOver() const
{
    // The master itself has nobody to hand its queue to.
    return m_lan.hasMasterElsewhere();
}

QCoro::Task<bool> SyncService::handOverToMaster()
{
    // Shares the gate with the pushes, so an immediate push cannot send entries to the server
    // while they are being handed to the master.
    const auto turn = co_await m_pushing->enter();
    co_return co_await m_lan.syncViaLan();
}

QCoro::Task<> SyncService::pullMasterDataWhenDue()
{
    // Taken before the pull, so the interval runs from start to start: a pull that takes 20 s is
    // due again 61 s after it began, 41 s after it ended.
    const QDateTime started = now();
    // Whole seconds: exactly 60 after the last pull is not yet due, 61 is.
    if (m_lastMasterPull && m_lastMasterPull->secsTo(started) <= kMasterPullSeconds)
        co_return;
    try {
        co_await m_pulls->pullMasterData();
        m_lastMasterPull = started;
    } catch (const std::exception &error) {
        // Not remembered: the next cycle tries again.
        qCWarning(lcSync) << "master-data pull failed:" << error.what();
    }
}

void SyncService::forgetServerState()
{
    // With no last pull remembered, the next cycle that gets past its push pulls the master data
    // without waiting for the interval.
    m_lastMasterPull.reset();
    m_notFoundOrderIds.clear();
    // Writes about rows that are gone must not reach the server (of another
    // restaurant, after a change of brand).
    m_pendingWrites->clear();
}

QCoro::Task<bool> SyncService::signedIn()
{
    // Looks only at whether a token is stored. One that has expired still counts as signed in, and
    // the request itself will show it.
    const std::optional<QString> token = co_await m_storage.read(SecureStoreKeys::kAccessToken);
    co_return token && !token->isEmpty();
}

QCoro::Task<bool> SyncService::online()
{
    // Tells that the device has some network connection, not that the server answers; the pushes
    // handle an unreachable server separately.
    co_return NetworkMonitor::anyConnection(co_await m_network.activeKinds());
}

QCoro::Task<SyncCounts> SyncService::counts()
{
    const SyncQueueTable &queue = m_db.syncQueue();
    // The failed count takes in both the entries still being retried and the parked ones, since
    // both carry the status "failed".
    co_return co_await m_db.run([queue](Session &s) {
        const Col status = queue.col(QStringLiteral("status"));
        return SyncCounts{queue.count(s, status.eq(QStringLiteral("pending"))),
                          queue.count(s, status.eq(QStringLiteral("failed")))};
    });
}

QCoro::Task<> SyncService::emitStatusOfTheMoment()
{
    const bool connected = co_await online();
    const SyncCounts current = co_await counts();
    // Idle says here only that there is a connection; whether the last cycle succeeded is not
    // looked at.
    emitProgress(connected ? SyncStatus::idle : SyncStatus::offline, current);
}

void SyncService::emitProgress(SyncStatus status, const SyncCounts &counts,
                               std::optional<QDateTime> lastSyncAt, QString error)
{
    // The other overload ends here too, so listeners get each status in the same form.
    SyncProgress progress;
    progress.status = status;
    progress.pendingCount = counts.pending;
    progress.failedCount = counts.failed;
    progress.lastSyncAt = std::move(lastSyncAt);
    progress.error = std::move(error);
    emit statusChanged(progress);
}

void SyncService::emitProgress(SyncStatus status)
{
    // Reads nothing from the database, so it also works outside a coroutine, as in onKindsChanged.
    // The counts sent are the defaults and not those of the queue.
    emitProgress(status, SyncCounts{});
}

QCoro::Task<QString> SyncService::getDeviceId()
{
    QString key = SecureStoreKeys::kDeviceId;
    const std::optional<QString> stored = co_await m_storage.read(key);
    if (stored && !stored->isEmpty())
        co_return QString(*stored);
    // Made from the clock's milliseconds, for example "pos-1741356309000". It is stored before it
    // is returned, so later pushes read the same id back.
    QString made = QStringLiteral("pos-") + QString::number(now().toMSecsSinceEpoch());
    QString value = made;
    co_await m_storage.write(std::move(key), std::move(value));
    co_return made;
}

// --- the outgoing queue: adding entries, the immediate push, and one batch
// sent to the server with its answer written back.

namespace {
// The number in this text is fixed, while applyAnswer compares with kMaxRefusals, so the two have
// to be changed together.
const QString kParkedMessage = QStringLiteral("Sinxron qeydi serverdə 15 dəfə rədd edildi");
const QString kRefusedMessage = QStringLiteral("Server sinxron qeydini qəbul etmədi");
const QString kUnreadablePayload = QStringLiteral("the stored payload is not a JSON object");
} // namespace

QCoro::Task<> SyncService::enqueue(QString clientId, SyncEntity entity, SyncOperation operation,
                                   SyncJson payload)
{
    // The entry is committed before any sending is tried. A failed write reaches the caller,
    // whereas trouble with the push that follows does not.
    co_await m_db.transaction([this, clientId, entity, operation, payload](Session &s) {
        enqueueIn(s, clientId, entity, operation, payload);
    });
    co_await entriesQueued();
}

qint64 SyncService::enqueueIn(Session &session, const QString &clientId, SyncEntity entity,
                              SyncOperation operation, const SyncJson &payload) const
{
    // Writes within the caller's transaction, so an entry can be committed together with the
    // change it reports. Nothing is sent from here: the caller runs entriesQueued after its
    // commit.
    return m_db.syncQueue().insert(session,
                                   SyncQueueCompanion::insert(clientId, syncEntityWord(entity),
                                                              syncOperationWord(operation),
                                                              QString::fromUtf8(payload.bytes())));
}

QCoro::Task<> SyncService::entriesQueued()
{
    try {
        // The push is detached so that whoever queued the entry does not wait for the network.
        // Offline, only the status is refreshed, and any hand-over to a master is left to the
        // cycle.
        if (co_await online())
            startDetached(pushNow(), "sync push");
        else
            co_await emitStatusOfTheMoment();
    } catch (const std::exception &error) {
        // The entries are stored; the next cycle sends them.
        qCWarning(lcSync) << "after queueing:" << error.what();
    }
}

QCoro::Task<int> SyncService::sendParkedAgain()
{
    const int requeued = co_await ParkedEntries::requeue(m_db);
    qCInfo(lcSync) << requeued << "parked entries sent again by hand";
    co_await entriesQueued();
    // The number of entries queued again, not of those the server took; the push may still be
    // running.
    co_return requeued;
}

QCoro::Task<> SyncService::pushNow()
{
    if (m_disposed)
        co_return;
    // Entries queued while an immediate push runs go with one more right
    // after it, not with the next cycle (15 s later).
    if (m_pushing->isBusy()) {
        m_pushAgain = true;
        co_return;
    }
    const auto turn = co_await m_pushing->enter();
    // The service may be destroyed while a push is awaited, so the loop asks this pointer before
    // it reads any member.
    QPointer<SyncService> self(this);
    do {
        // Cleared before the push and not after it: an entry queued meanwhile sets the flag again
        // and gets another round, whereas clearing it afterwards would lose that request.
        m_pushAgain = false;
        co_await pushOnce();
    } while (self && !m_disposed && m_pushAgain);
}

// Expects the caller to hold the gate. That is why it calls syncViaLan directly: handOverToMaster
// would ask for the same gate again.
QCoro::Task<> SyncService::pushOnce()
{
    try {
        if (!co_await signedIn())
            co_return;
        if (!co_await online()) {
            if (mayHandOver())
                co_await m_lan.syncViaLan();
            co_return;
        }
        // Only noted in the handler, since the hand-over has to be awaited and a catch block
        // cannot do that.
        bool unreachable = false;
        try {
            co_await pushBatch();
        } catch (const ApiException &error) {
            if (!SyncPush::isUnreachable(error) || !mayHandOver())
                throw;
            unreachable = true;
        }
        if (unreachable)
            co_await m_lan.syncViaLan();
        co_await emitStatusOfTheMoment();
    } catch (const std::exception &error) {
        // The entries stay as they were and go out with a later push.
        qCWarning(lcSync) << "immediate push failed:" << error.what();
    }
}

QCoro::Task<int> SyncService::pushPending()
{
    // Sends one batch and no more. Failures go to the caller, and the number returned counts the
    // entries sent, refused ones included.
    const auto turn = co_await m_pushing->enter();
    co_return (co_await pushBatch()).sent;
}

QCoro::Task<SyncService::PushedBatch> SyncService::pushBatch()
{
    // Opened before the rows are read and told afterwards which of them the push holds. Each
    // caller of this method already has the gate, which keeps two batches from picking the same
    // rows.
    PushInFlight::Scope flight(m_inFlight);
    QList<SyncQueueEntity> batch = co_await sendableBatch();
    if (batch.isEmpty()) {
        flight.holds(batch);
        co_return PushedBatch{};
    }
    const QString deviceId = co_await getDeviceId();
    const qsizetype selected = batch.size();
    // The first row decides the cap. If it fits into kOneWritePushBytes alone, the batch is kept
    // within that size; otherwise kMaxPushBytes applies, so that one large entry does not have to
    // travel by itself.
    const bool oneWrite = SyncPush::body(deviceId, batch.first(1)).size() <= kOneWritePushBytes;
    batch = batch.first(
            SyncPush::rowsWithin(deviceId, batch, oneWrite ? kOneWritePushBytes : kMaxPushBytes));
    flight.holds(batch);
    co_await sendSplittingRefusals(deviceId, batch);
    // Full means that more may be waiting: either the selection reached its limit or the size cap
    // cut it. If 30 rows were selected and 12 fitted, 12 were sent and the cycle goes on with the
    // rest.
    co_return PushedBatch{int(batch.size()), selected == kBatchSize || batch.size() < selected};
}

// The halves go out one after the other, each settled (split further, parked)
// before the next is sent, so the server still sees the entries in queue
// order, less the refused ones. A failure worth repeating ends the push there:
// nothing behind it overtakes it. So does an answer that is not the server's
// word about the entries (a captive portal's page answered 200, an empty or
// cut body, JSON of another shape): it parks nothing.
QCoro::Task<> SyncService::sendSplittingRefusals(QString deviceId, QList<SyncQueueEntity> rows)
{
    // Stays empty only when the server refused the request as a whole; any other failure leaves
    // this method as an exception.
    std::optional<QJsonValue> answer;
    QString refusal;
    try {
        answer = co_await m_api.postJsonText(QStringLiteral("/sync/push"),
                                             SyncPush::body(deviceId, rows),
                                             ApiRequestOptions{.silent = true});
    } catch (const ApiException &error) {
        if (!SyncPush::isWholeRefusal(error))
            throw;
        refusal = SyncPush::refusalReason(error);
    }
    if (answer) {
        SyncPush::Answer read = SyncPush::readAnswer(*answer, rows);
        // An entry the answer left out waits for the next cycle, as a refused one does.
        if (read.outcomes.size() < rows.size())
            m_refusedInPush = true;
        co_await applyAnswer(std::move(read));
        co_return;
    }
    m_refusedInPush = true;
    qCWarning(lcSync) << "push of" << rows.size() << "entries refused as a whole:" << refusal;
    if (rows.size() == 1) {
        co_await parkRefused(rows.first(), refusal);
        co_return;
    }
    // At least two rows are left here, so neither half is empty and the splitting ends. With five
    // rows of which the fourth is bad, rows 1-2 pass, 3-5 are refused, 3 passes, 4-5 are refused,
    // 4 is parked and 5 passes.
    const qsizetype half = rows.size() / 2;
    co_await sendSplittingRefusals(deviceId, rows.first(half));
    co_await sendSplittingRefusals(deviceId, rows.sliced(half));
}

QCoro::Task<> SyncService::parkRefused(SyncQueueEntity row, QString reason)
{
    const SyncQueueTable &queue = m_db.syncQueue();
    co_await m_db.transaction([queue, row, reason](Session &s) {
        // Sets the count to the limit in one step, where applyAnswer adds one per refusal: a row
        // refused on its own is not tried fifteen times over.
        queue.update(s,
                     SyncQueueCompanion{.status = QStringLiteral("failed"),
                                        .retryCount = qint64(kMaxRefusals),
                                        .errorMessage = reason},
                     queue.col(QStringLiteral("id")).eq(row.id()));
    });
    // Comes after the transaction, so only a parking that was really stored is reported.
    reportParked(kRefusedMessage, row, reason);
}

QCoro::Task<QList<SyncQueueEntity>> SyncService::sendableBatch()
{
    QList<SyncQueueEntity> batch = co_await m_db.getPendingSyncItems();
    QList<SyncQueueEntity> unreadable;
    // Runs backwards so that taking a row out does not shift those still to be checked, and
    // prepending restores queue order. With rows 0 to 3 and a bad 1 and 3, the bad list ends as 1,
    // 3 and the batch as 0, 2.
    for (qsizetype i = batch.size() - 1; i >= 0; --i) {
        if (!SyncPush::isObjectText(batch.at(i).payload()))
            unreadable.prepend(batch.takeAt(i));
    }
    if (unreadable.isEmpty())
        co_return batch;
    // Such an entry would fail every push, and every entry behind it would
    // wait forever: it is parked at once, never sent.
    const SyncQueueTable &queue = m_db.syncQueue();
    co_await m_db.transaction([queue, unreadable](Session &s) {
        for (const SyncQueueEntity &row : unreadable)
            queue.update(s,
                         SyncQueueCompanion{.status = QStringLiteral("failed"),
                                            .retryCount = qint64(kMaxRefusals),
                                            .errorMessage = kUnreadablePayload},
                         queue.col(QStringLiteral("id")).eq(row.id()));
    });
    // Told to the log and the diagnostics only; unlike reportParked, this sends no error event.
    for (const SyncQueueEntity &row : unreadable) {
        const QString details = row.entityType() + QLatin1Char(' ') + row.clientId();
        qCWarning(lcSync) << "entry not sent," << kUnreadablePayload << details;
        m_diagnostics.add(QStringLiteral("sync"), QStringLiteral("error"),
                          QStringLiteral("A queued change cannot be read and is not sent"),
                          details);
    }
    co_return batch;
}

QCoro::Task<> SyncService::applyAnswer(SyncPush::Answer read)
{
    const QList<SyncPush::Outcome> outcomes = read.outcomes;
    // One time for the whole answer, so its rows and orders carry the same stamp.
    const QDateTime at = now();
    if (!outcomes.isEmpty()) {
        // One answer, one transaction: after a crash it is there whole or not at all.
        const SyncQueueTable &queue = m_db.syncQueue();
        const OrdersTable &orders = m_db.orders();
        // The removal reads the whole history: once a day is enough to keep it bounded.
        const bool removeExpired =
                !m_expiredRemovedAt || m_expiredRemovedAt->secsTo(at) >= 24 * 60 * 60;
        const AppDatabase &db = m_db;
        const int removed = co_await m_db.transaction([&db, queue, orders, outcomes, at,
                                                       removeExpired](Session &s) {
            const QString order = syncEntityWord(SyncEntity::order);
            for (const SyncPush::Outcome &outcome : outcomes) {
                const Expr thisRow = queue.col(QStringLiteral("id")).eq(outcome.row.id());
                if (!outcome.accepted) {
                    // The new count builds on the one read with the batch, and the row keeps the
                    // server's reason.
                    queue.update(s,
                                 SyncQueueCompanion{.status = QStringLiteral("failed"),
                                                    .retryCount = outcome.row.retryCount() + 1,
                                                    .errorMessage = outcome.error},
                                 thisRow);
                    continue;
                }
                queue.update(s,
                             SyncQueueCompanion{.status = QStringLiteral("processed"),
                                                .processedAt = at},
                             thisRow);
                // For an order entry the client id is the order's local id, which is how its row
                // is found. An accepted order without a server id closes its queue entry but
                // leaves the order row as it is.
                if (outcome.row.entityType() == order && outcome.serverId)
                    orders.update(s,
                                  OrdersCompanion{.serverId = *outcome.serverId,
                                                  .isSynced = true,
                                                  .syncedAt = at},
                                  orders.col(QStringLiteral("id")).eq(outcome.row.clientId()));
            }
            return removeExpired ? ProcessedEntries::removeExpired(s, db, at) : 0;
        });
        if (removeExpired) {
            // Noted only once the transaction has succeeded, so a failed one leaves the removal
            // due with the next answer. A removal that found nothing also counts for the day.
            m_expiredRemovedAt = at;
            if (removed > 0)
                qCInfo(lcSync) << removed << "processed entries past keeping removed";
        }
    }
    for (const SyncPush::Outcome &outcome : outcomes) {
        if (!outcome.accepted)
            m_refusedInPush = true;
        // Compared for equality, so the report comes just as the row reaches the limit: with a
        // limit of 15, that is the row sent with 14 refusals behind it.
        if (!outcome.accepted && outcome.row.retryCount() + 1 == kMaxRefusals)
            reportParked(kParkedMessage, outcome.row, outcome.error);
    }
    // Thrown last, after the readable results are stored, so they stand while the push still ends
    // as failed.
    if (read.malformed)
        throw DataFormatError(read.malformed->toStdString());
}

void SyncService::reportParked(const QString &message, const SyncQueueEntity &row,
                               const std::optional<QString> &error)
{
    // Gives for example "order a1: HTTP 422: closed". The three values are filled in together, so
    // a "%1" inside the server's reason stays as it is.
    const QString details =
            QStringLiteral("%1 %2: %3")
                    .arg(row.entityType(), row.clientId(), error.value_or(QString()));
    qCWarning(lcSync) << "entry parked:" << message << details;
    m_diagnostics.add(QStringLiteral("sync"), QStringLiteral("error"), message, details);
    // Detached, so settling the batch does not wait for the report to go out.
    startDetached(m_events.syncError(message, details), "sync error report");
}

} // namespace velmora::pos
