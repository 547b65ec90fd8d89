#include "core/sync/SyncService.h"

#include "core/async/CoalescingRun.h"
#include "core/async/Detached.h"
#include "core/async/SerialGate.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/connectivity/NetworkMonitor.h"
#include "core/database/AppDatabase.h"
#include "core/update/TerminalVersion.h"
#include "core/storage/AppSecureStorage.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStoreKeys.h"
#include "core/sync/CategoryOrderSaver.h"
#include "core/sync/TableCreator.h"
#include "core/support/EventReporter.h"
#include "core/support/DiagnosticsLog.h"
#include "core/sync/OpenOrdersPull.h"
#include "core/sync/ParkedEntries.h"
#include "core/sync/PendingServerWrites.h"
#include "core/sync/SyncPush.h"

#include <QLoggingCategory>
#include <QScopeGuard>

#include <exception>

Q_LOGGING_CATEGORY(lcSync, "velmora.sync")

using namespace std::chrono_literals;

namespace {

// A terminal on its own: no master to hand the queue to.
class NoLanHandOver final : public LanHandOver
{
public:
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
    co_await m_openOrdersRun->run();
}

QCoro::Task<> SyncService::pullOpenOrdersThenMasterData()
{
    co_await pullOpenOrders();
    try {
        co_await pullMasterData();
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "master data not pulled:" << error.what();
    }
}

QCoro::Task<> ServiceSyncPulls::pullOpenOrders()
{
    return m_service.pullOpenOrders();
}

bool SyncService::isBusy() const
{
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
    return m_clock();
}

void SyncService::dispose()
{
    m_disposed = true;
    m_ticker->stop();
    disconnect(m_ticker.get(), nullptr, this, nullptr);
    disconnect(&m_network, nullptr, this, nullptr);
}

QCoro::Task<> SyncService::start()
{
    if (m_started || m_disposed)
        co_return;
    m_started = true;
    co_await requeueParkedAfterChange();
    co_await emitStatusOfTheMoment();
    connect(m_ticker.get(), &SyncTicker::tick, this,
            [this] { startDetached(syncNow(), "sync cycle"); });
    m_ticker->start();
    connect(&m_network, &NetworkMonitor::kindsChanged, this, &SyncService::onKindsChanged);
    startDetached(syncNow(), "sync cycle");
}

QCoro::Task<> SyncService::requeueParkedAfterChange()
{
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
    try {
        co_await runCycle();
    } catch (const std::exception &error) {
        // Only when the counts could not be read while a failure was reported.
        qCWarning(lcSync) << "sync cycle failed without a status:" << error.what();
    }
}

QCoro::Task<> SyncService::runCycle()
{
    if (m_running || m_disposed)
        co_return;
    m_running = true;
    const auto cleared = qScopeGuard([this] { m_running = false; });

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
    const SyncCounts current = co_await counts();
    emitProgress(SyncStatus::error, current, std::nullopt, failure);
}

QCoro::Task<> SyncService::cycleSteps()
{
    if (!co_await signedIn()) {
        emitProgress(SyncStatus::idle);
        co_return;
    }

    if (!co_await online()) {
        if (mayHandOver()) {
            emitProgress(SyncStatus::syncing, co_await counts());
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
        try {
            for (;;) {
                m_refusedInPush = false;
                const PushedBatch pushed = co_await pushBatch();
                if (!pushed.full || m_refusedInPush || m_disposed)
                    break;
            }
        } catch (const ApiException &error) {
            if (!SyncPush::isUnreachable(error) || !mayHandOver())
                throw;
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
    co_await m_pendingWrites->replay();

    co_await pullMasterDataWhenDue();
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
    emitProgress(SyncStatus::idle, co_await counts(), now());
}

bool SyncService::mayHandOver() const
{
    // The master itself has nobody to hand its queue to.
    return m_lan.hasMasterElsewhere();
}

QCoro::Task<bool> SyncService::handOverToMaster()
{
    const auto turn = co_await m_pushing->enter();
    co_return co_await m_lan.syncViaLan();
}

QCoro::Task<> SyncService::pullMasterDataWhenDue()
{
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
    m_lastMasterPull.reset();
    m_notFoundOrderIds.clear();
    // Writes about rows that are gone must not reach the server (of another
    // restaurant, after a change of brand).
    m_pendingWrites->clear();
}

QCoro::Task<bool> SyncService::signedIn()
{
    const std::optional<QString> token = co_await m_storage.read(SecureStoreKeys::kAccessToken);
    co_return token && !token->isEmpty();
}

QCoro::Task<bool> SyncService::online()
{
    co_return NetworkMonitor::anyConnection(co_await m_network.activeKinds());
}

QCoro::Task<SyncCounts> SyncService::counts()
{
    const SyncQueueTable &queue = m_db.syncQueue();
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
    emitProgress(connected ? SyncStatus::idle : SyncStatus::offline, current);
}

void SyncService::emitProgress(SyncStatus status, const SyncCounts &counts,
                               std::optional<QDateTime> lastSyncAt, QString error)
{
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
    emitProgress(status, SyncCounts{});
}

QCoro::Task<QString> SyncService::getDeviceId()
{
    QString key = SecureStoreKeys::kDeviceId;
    const std::optional<QString> stored = co_await m_storage.read(key);
    if (stored && !stored->isEmpty())
        co_return QString(*stored);
    QString made = QStringLiteral("pos-") + QString::number(now().toMSecsSinceEpoch());
    QString value = made;
    co_await m_storage.write(std::move(key), std::move(value));
    co_return made;
}
