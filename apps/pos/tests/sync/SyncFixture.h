/*
 * Runs a real SyncService with its surroundings under the test's control: a fake back end, a store
 * file of its own, in-memory secure storage, a settable network and a clock that stands still
 * until moved. A test writes queue rows and sets the answers, runs the service's tasks, then reads
 * back rows, recorded requests and the status events collected in one list. The service is built
 * last, on references to the other objects, and is taken down first, after a wait for its running
 * work. A test can renew everything between cases, or only the service to imitate a restart.
 */
#pragma once

#include "ManualTicker.h"

#include "FakeNetworkMonitor.h"
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "core/async/Detached.h"
#include "core/api/ApiClient.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/connectivity/NetworkMonitor.h"
#include "core/database/AppDatabase.h"
#include "core/placeholders/NeighbourServices.h"
#include "core/storage/AppSecureStorage.h"
#include "core/storage/DeviceConfigBackup.h"
#include "core/storage/SecureStoreKeys.h"
#include "core/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/SyncService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <QCoroTask>

#include <memory>

// Counts the pulls; a pull fails while its flag is set.
class RecordingPulls : public SyncPulls
{
public:
    int masterData = 0;
    int openOrders = 0;
    // The service owns this object, so a test sets the flags through the fixture's `pulls`
    // pointer.
    bool failMasterData = false;
    bool failOpenOrders = false;

    QCoro::Task<> pullMasterData() override
    {
        // Counted before the failure check, so a failed pull still shows up as an attempt.
        ++masterData;
        // Thrown inside a coroutine, the exception is kept in the task and comes out where the
        // caller awaits it.
        if (failMasterData)
            throw std::runtime_error("catalog unavailable");
        co_return;
    }
    QCoro::Task<> pullOpenOrders() override
    {
        ++openOrders;
        if (failOpenOrders)
            throw std::runtime_error("orders unavailable");
        co_return;
    }
};

// A local-network master as the sync service sees it: its status and role as
// the test sets them, and a record of each hand-over.
class RecordingLan : public LanSyncServiceInterface
{
public:
    LanSyncStatus current;
    LanRole currentRole = LanRole::standalone;
    // Changes only what syncViaLan() returns; the hand-over is counted either way.
    bool handOverSucceeds = true;
    int handOvers = 0;

    QCoro::Task<> start(QString) override { co_return; }
    LanSyncStatus status() const override { return current; }
    LanRole role() const override { return currentRole; }
    QString deviceId() const override { return {}; }
    QCoro::Task<bool> syncViaLan() override
    {
        ++handOvers;
        co_return handOverSucceeds;
    }
};

// A sync service over a fake back end, a store on a fresh file, the in-memory
// secure store, a fake network, manual ticks and a clock the test moves.
class SyncFixture : public TempHomeTest
{
protected:
    // The base class goes first, because resetWorld() opens its store under documentsPath().
    void SetUp() override
    {
        TempHomeTest::SetUp();
        resetWorld();
    }

    // The reverse of SetUp: the store is closed before the base class clears up.
    void TearDown() override
    {
        dropWorld();
        TempHomeTest::TearDown();
    }

    // Everything anew: store file, secure store, back-end record, network,
    // local network, clock and service. For tables of cases in one test.
    void resetWorld()
    {
        // On the first call there is nothing to drop yet; later calls must let the old service
        // finish before its storage and network are changed under it.
        dropWorld();
        // The secure storage and the config backup are reached through instance(), so without
        // these two lines their contents would carry over from the case before.
        AppSecureStorage::useInMemoryBackendForTests();
        DeviceConfigBackup::instance().resetForTests();
        backend.clearRequests();
        network.kinds = {QStringLiteral("wifi")};
        // Assigned in place, so the address handed to the service as `options.lan` stays the same.
        lan = RecordingLan();
        progress.clear();
        // A fixed moment with no fraction of a second, so tests can compare stored times and
        // timestamps exactly.
        clock = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9));
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"));
        // The counter gives each store its own file name, so a reset within one test starts from
        // an empty database.
        db = std::make_unique<AppDatabase>(documentsPath()
                                           + QStringLiteral("/velmora-%1.sqlite").arg(++m_stores));
        events = std::make_unique<EventReporter>(*api, [this] { return clock; });
        staff = std::make_unique<StaffCredentialsCache>(*api, AppSecureStorage::instance());
        diagnostics = std::make_unique<DiagnosticsLog>();
        makeService();
    }

    // Waits for running work and then destroys the objects in the reverse order of their creation.
    // The null checks let it run before anything exists and twice in a row. Each wait gives up
    // after settle()'s five seconds.
    void dropWorld()
    {
        if (service)
            settle([this] { return !service->isBusy(); });
        service.reset();
        if (staff)
            settle([this] { return !staff->isRefreshing(); });
        settle([] { return detachedTasksRunning() == 0; }); // alert reports end first
        diagnostics.reset();
        staff.reset();
        events.reset();
        db.reset();
        api.reset();
    }

    // A new service over the same store, as after a restart.
    void makeService()
    {
        // The old service goes first, since `ticker` and `pulls` point into objects it owns. The
        // store, the secure storage and `progress` are left alone, so events of the earlier
        // service stay in the list.
        service.reset();
        auto ownTicker = std::make_unique<ManualTicker>();
        auto ownPulls = std::make_unique<RecordingPulls>();
        // The raw pointers are taken before ownership moves into the options; they are valid only
        // as long as this service lives.
        ticker = ownTicker.get();
        pulls = ownPulls.get();
        SyncService::Options options;
        options.ticker = std::move(ownTicker);
        options.pulls = std::move(ownPulls);
        // Reads the member at each call, so a test moves the service's time just by assigning
        // `clock`.
        options.clock = [this] { return clock; };
        options.lan = &lan;
        service = std::make_unique<SyncService>(*db, *api, AppSecureStorage::instance(), network,
                                                *events, *staff, *diagnostics, std::move(options));
        // There is no receiver object, so the connection lasts until the service is destroyed.
        QObject::connect(service.get(), &SyncStatusSource::statusChanged,
                         [this](const SyncProgress &p) { progress << p; });
    }

    // Runs the event loop until the condition holds or the time is up, and tells which it was.
    // Timers, sockets and coroutines on this thread can only move on while events are processed,
    // so a plain sleep would not do.
    template<typename Predicate>
    static bool settle(Predicate done, int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    static void pump(int ms)
    {
        // The condition is never true, so this processes events for the full time; it serves to
        // show that nothing more happens.
        settle([] { return false; }, ms);
    }

    static void store(const QString &key, const QString &value)
    {
        QCoro::waitFor(AppSecureStorage::instance().write(key, value));
    }
    static void signIn() { store(SecureStoreKeys::kAccessToken, QStringLiteral("token-1")); }

    // One queue row written directly, at the given time (the clock's by default).
    qint64 queueRow(const QString &clientId, const QString &entityType = QStringLiteral("order"),
                    std::optional<QDateTime> at = std::nullopt, qint64 retryCount = 0,
                    const QString &status = QStringLiteral("pending"),
                    const QString &payload = QStringLiteral("{\"n\":1.0}"))
    {
        // Goes straight to the table and not through the service, so writing a row starts no push
        // and sends no status event.
        return waitOrThrow(db->syncQueue().insert(SyncQueueCompanion::insert(
                clientId, entityType, QStringLiteral("create"), payload,
                {.status = status, .retryCount = retryCount, .createdAt = at.value_or(clock)})));
    }

    QList<SyncQueueEntity> rows()
    {
        // Ordered by id, which is the order of writing and not that of `createdAt`.
        return waitOrThrow(db->syncQueue().select(
                Query{.orderBy = {db->syncQueue().col(QStringLiteral("id")).asc()}}));
    }
    SyncQueueEntity row(qint64 id)
    {
        // The row must exist, as the optional is dereferenced unchecked.
        return *waitOrThrow(
                db->syncQueue().getSingleOrNull(db->syncQueue().col(QStringLiteral("id")).eq(id)));
    }

    // The push route answers each item with what `answer` gives for it.
    void answerPushes(std::function<QJsonObject(const QJsonObject &item)> answer, int delayMs = 0)
    {
        // The handler keeps its own copy of `answer`, because it runs later, when a push arrives.
        backend.on("POST", QStringLiteral("/api/v1/sync/push"),
                   [answer, delayMs](const RecordedRequest &request) {
                       QJsonArray results;
                       for (const QJsonValue &item :
                            request.json().value(QStringLiteral("items")).toArray())
                           results << answer(item.toObject());
                       return FakeResponse::json(200, QJsonObject{{"data", results}}, delayMs);
                   });
    }
    void acceptAll(int delayMs = 0)
    {
        answerPushes(
                [](const QJsonObject &item) {
                    return QJsonObject{{"clientId", item.value("clientId")}, {"status", "success"}};
                },
                delayMs);
    }

    // The clientIds of each push the back end received, in order.
    QList<QStringList> pushedBatches() const
    {
        QList<QStringList> batches;
        for (const RecordedRequest &request : backend.requestsTo("/api/v1/sync/push")) {
            QStringList ids;
            for (const QJsonValue &item : request.json().value(QStringLiteral("items")).toArray())
                ids << item.toObject().value(QStringLiteral("clientId")).toString();
            batches << ids;
        }
        return batches;
    }

    // "idle p=2 f=1 last" and the like, for comparing whole event lists.
    static QString describe(const SyncProgress &p)
    {
        // Indexed by the status value, so the names must stay in the order of the enum.
        static const char *names[] = {"idle", "syncing", "offline", "error"};
        QString text = QString::fromLatin1(names[int(p.status)])
                + QStringLiteral(" p=%1 f=%2").arg(p.pendingCount).arg(p.failedCount);
        if (p.lastSyncAt)
            text += QStringLiteral(" last");
        if (!p.error.isEmpty())
            text += QStringLiteral(" error");
        return text;
    }
    QStringList described() const
    {
        QStringList out;
        for (const SyncProgress &p : progress)
            out << describe(p);
        return out;
    }

    FakeBackend backend;
    FakeNetworkMonitor network;
    RecordingLan lan;
    QDateTime clock;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<EventReporter> events;
    std::unique_ptr<StaffCredentialsCache> staff;
    std::unique_ptr<DiagnosticsLog> diagnostics;
    std::unique_ptr<SyncService> service;
    ManualTicker *ticker = nullptr;
    RecordingPulls *pulls = nullptr;
    QList<SyncProgress> progress;

private:
    int m_stores = 0;
};
