/*
 * Runs the sync service through whole cycles against a fake backend, network, LAN and clock, and
 * checks the status events it emits, the batches it pushes and the pulls that follow. A cycle
 * reports that it is syncing, pushes the queue, then pulls, and ends idle or in error. Offline, or
 * when the push finds no server, a slave with peers hands its queue to the master instead.
 * Immediate pushes share the queue with cycles, so the two must not send the same rows. Time moves
 * only when a test changes `clock`, which decides when master data is pulled again.
 */
#include "fixtures/SyncFixture.h"
#include "fixtures/ProgramServices.h"

#include <gtest/gtest.h>

using namespace velmora::pos;

// The cycle's status events, row by row of what the connection icon is told.
namespace {

// One starting situation and what the cycle must make of it. In the event strings p counts pending
// entries and f failed ones.
struct CycleCase
{
    const char *name;
    bool signedIn;
    bool connected;
    int peers;
    LanRole role;
    bool handOverSucceeds;
    QStringList events;
    int handOvers;
    int pushes;
};

class SyncCycleTest : public SyncFixture
{
};

// Two pending rows and a parked one give "syncing p=2 f=1". A push takes the two and leaves "idle
// p=0 f=1", whereas a hand-over ends with "idle p=2 f=1", because the rows stay pending in this
// queue. Signed-out and plain offline endings report zeros whatever the queue holds.
TEST_F(SyncCycleTest, EachRouteThroughTheCycleEmitsItsEvents)
{
    const QList<CycleCase> cases{
            {"signed out: idle with nothing counted, nobody contacted",
             false,
             true,
             0,
             LanRole::standalone,
             true,
             {"idle p=0 f=0"},
             0,
             0},
            {"signed out and offline: still idle",
             false,
             false,
             3,
             LanRole::slave,
             true,
             {"idle p=0 f=0"},
             0,
             0},
            {"online: syncing, then idle with the counts after the push",
             true,
             true,
             0,
             LanRole::standalone,
             true,
             {"syncing p=2 f=1", "idle p=0 f=1 last"},
             0,
             1},
            {"offline without peers",
             true,
             false,
             0,
             LanRole::standalone,
             true,
             {"offline p=0 f=0"},
             0,
             0},
            {"offline slave: the master takes the queue",
             true,
             false,
             2,
             LanRole::slave,
             true,
             {"syncing p=2 f=1", "idle p=2 f=1 last"},
             1,
             0},
            {"offline slave whose hand-over failed",
             true,
             false,
             2,
             LanRole::slave,
             false,
             {"syncing p=2 f=1", "offline p=0 f=0"},
             1,
             0},
            {"offline master: nothing handed over, never idle",
             true,
             false,
             2,
             LanRole::master,
             true,
             {"offline p=0 f=0"},
             0,
             0},
    };
    for (const CycleCase &c : cases) {
        SCOPED_TRACE(c.name);
        resetWorld();
        acceptAll();
        queueRow(QStringLiteral("a"));
        queueRow(QStringLiteral("b"));
        // Parked: counted as failed, never sent.
        queueRow(QStringLiteral("c"), QStringLiteral("order"), std::nullopt, 15,
                 QStringLiteral("failed"));
        if (c.signedIn)
            signIn();
        network.kinds = c.connected ? QStringList{"ethernet"} : QStringList{"none"};
        lan.current.peerCount = c.peers;
        lan.currentRole = c.role;
        lan.handOverSucceeds = c.handOverSucceeds;

        QCoro::waitFor(service->syncNow());

        EXPECT_EQ(described(), c.events);
        EXPECT_EQ(lan.handOvers, c.handOvers);
        EXPECT_EQ(backend.countOf("POST", "/api/v1/sync/push"), c.pushes);
        // The pulls belong to a cycle that pushed to the server. A hand-over ends idle as well but
        // must pull nothing.
        const bool reachedServer = c.pushes > 0;
        EXPECT_EQ(pulls->openOrders, reachedServer ? 1 : 0);
        EXPECT_EQ(backend.countOf("GET", "/api/v1/sync/staff-credentials"), reachedServer ? 1 : 0);
        if (!progress.isEmpty() && progress.last().lastSyncAt)
            EXPECT_EQ(*progress.last().lastSyncAt, clock);
    }
}

TEST_F(SyncCycleTest, StartTellsTheStatusOfTheMomentThenTicksAndFollowsTheNetwork)
{
    signIn();
    acceptAll();
    queueRow(QStringLiteral("a"));
    network.kinds = {"none"};

    QCoro::waitFor(service->start());
    EXPECT_TRUE(ticker->started);
    ASSERT_FALSE(progress.isEmpty());
    // The first event counts the queue, while the offline cycle that follows reports zeros; hence
    // two different offline events.
    EXPECT_EQ(describe(progress.first()), "offline p=1 f=0");
    settle([this] { return !service->isBusy(); });
    EXPECT_EQ(described(), (QStringList{"offline p=1 f=0", "offline p=0 f=0"}));

    // Back online: a cycle runs at once and pushes.
    progress.clear();
    // change() also tells the service, which is what starts this cycle; no tick is fired.
    network.change({"wifi"});
    settle([this] { return progress.size() == 2; });
    EXPECT_EQ(described(), (QStringList{"syncing p=1 f=0", "idle p=0 f=0 last"}));

    // Gone again: offline with nothing counted, no cycle.
    progress.clear();
    network.change({"none"});
    EXPECT_EQ(described(), (QStringList{"offline p=0 f=0"}));

    // Every tick runs a cycle.
    progress.clear();
    // The kinds are set directly, without a change notice, so the tick alone can start the next
    // cycle.
    network.kinds = {"wifi"};
    ticker->fire();
    settle([this] { return progress.size() == 2; });
    EXPECT_EQ(described(), (QStringList{"syncing p=0 f=0", "idle p=0 f=0 last"}));
}

TEST_F(SyncCycleTest, AFailedPushFailsTheCycleBeforeThePullsAndTheNextCyclePushesAgain)
{
    signIn();
    queueRow(QStringLiteral("a"));
    // A 500 is a failure of the server and no refusal of the entry, so the row has to stay pending
    // for the next cycle.
    backend.onJson("POST", "/api/v1/sync/push", 500, QJsonObject{{"message", "down"}});

    QCoro::waitFor(service->syncNow());
    ASSERT_EQ(progress.size(), 2);
    EXPECT_EQ(describe(progress.at(1)), "error p=1 f=0 error");
    EXPECT_FALSE(progress.at(1).error.isEmpty());
    EXPECT_EQ(pulls->masterData, 0);
    EXPECT_EQ(pulls->openOrders, 0);
    EXPECT_EQ(backend.countOf("GET", "/api/v1/sync/staff-credentials"), 0);
    // The alert may still be on its way when syncNow() ends, so the test waits for it to arrive.
    settle([this] { return backend.countOf("POST", "/api/v1/alerts/pos-event") == 1; });
    const QJsonObject alert = backend.requestsTo("/api/v1/alerts/pos-event").value(0).json();
    EXPECT_EQ(alert.value("type").toString(), "sync_error");
    EXPECT_EQ(alert.value("message").toString(), "Sync uğursuz oldu");
    EXPECT_EQ(row(1).status(), "pending");

    acceptAll();
    clock = clock.addSecs(15);
    QCoro::waitFor(service->syncNow());
    EXPECT_EQ(backend.countOf("POST", "/api/v1/sync/push"), 2);
    EXPECT_EQ(row(1).status(), "processed");
    // One pull in all: the failed cycle ended before its pulls, and only the second one reached
    // them.
    EXPECT_EQ(pulls->masterData, 1);
}

TEST_F(SyncCycleTest, PullFailuresAreLoggedAndTheCycleEndsIdle)
{
    signIn();
    pulls->failMasterData = true;
    pulls->failOpenOrders = true;
    QCoro::waitFor(service->syncNow());
    EXPECT_EQ(described(), (QStringList{"syncing p=0 f=0", "idle p=0 f=0 last"}));

    // The failed master-data pull is tried again by the very next cycle.
    pulls->failMasterData = false;
    // Fifteen seconds is far below the normal wait between master-data pulls. The second pull
    // therefore shows that a failed one does not start the wait, and the unchanged count after the
    // next step shows that a successful one does.
    clock = clock.addSecs(15);
    QCoro::waitFor(service->syncNow());
    EXPECT_EQ(pulls->masterData, 2);
    clock = clock.addSecs(15);
    QCoro::waitFor(service->syncNow());
    EXPECT_EQ(pulls->masterData, 2);
}

// The wait is counted from the last pull and must be exceeded: 60 seconds after the first pull
// nothing happens, at 61 it runs. The next is due after 121, which is exactly 60 later, so it runs
// at 122.
TEST_F(SyncCycleTest, TheMasterDataPullWaitsMoreThanSixtyWholeSeconds)
{
    signIn();
    const QDateTime first = clock;
    const struct
    {
        qint64 secondsAfterFirstPull;
        int pullsSoFar;
    } steps[] = {{0, 1}, {30, 1}, {60, 1}, {61, 2}, {121, 2}, {122, 3}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.secondsAfterFirstPull);
        clock = first.addSecs(step.secondsAfterFirstPull);
        QCoro::waitFor(service->syncNow());
        EXPECT_EQ(pulls->masterData, step.pullsSoFar);
    }
    // Open orders have no such wait: six steps, six pulls.
    EXPECT_EQ(pulls->openOrders, 6);

    // After a wipe of the local data the next cycle refills the catalog at once.
    service->notFoundOrderIds().insert(QStringLiteral("srv-9"));
    // The clock still stands at 122, the moment of the third pull, so a fourth can only come from
    // the forgotten pull time.
    service->forgetServerState();
    QCoro::waitFor(service->syncNow());
    EXPECT_EQ(pulls->masterData, 4);
    EXPECT_TRUE(service->notFoundOrderIds().isEmpty());
}

TEST_F(SyncCycleTest, SyncNowDuringACycleEndsAtOnceWithoutASecondCycle)
{
    signIn();
    queueRow(QStringLiteral("a"));
    // The slow answer keeps the first cycle open while the second is asked for.
    acceptAll(/*delayMs=*/300);

    QCoro::Task<> first = service->syncNow();
    settle([this] { return backend.countOf("POST", "/api/v1/sync/push") == 1; });
    QCoro::Task<> second = service->syncNow();
    // The second call must finish while the first still waits for its answer; it neither queues
    // behind it nor joins it.
    settle([&] { return second.isReady(); }, 100);
    EXPECT_TRUE(second.isReady());
    EXPECT_FALSE(first.isReady());
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(backend.countOf("POST", "/api/v1/sync/push"), 1);
    EXPECT_EQ(described(), (QStringList{"syncing p=1 f=0", "idle p=0 f=0 last"}));
}

TEST_F(SyncCycleTest, TheCyclePushesAfterAHeldImmediatePushAndAnImmediatePushSkipsTheCycles)
{
    signIn();
    // Sixty rows do not fit into one batch of 50. The immediate push takes e0 to e49 and leaves
    // e50 to e59 to the cycle, so a row sent twice would show in the batch sizes.
    for (int i = 0; i < 60; ++i)
        queueRow(QStringLiteral("e%1").arg(i));
    acceptAll(/*delayMs=*/300);

    QCoro::Task<> immediate = service->pushNow();
    settle([this] { return backend.countOf("POST", "/api/v1/sync/push") == 1; });
    QCoro::Task<> cycle = service->syncNow();
    pump(100);
    // The cycle waits for the push under way instead of sending the same rows.
    EXPECT_EQ(backend.countOf("POST", "/api/v1/sync/push"), 1);
    EXPECT_FALSE(cycle.isReady());

    // An immediate push while the cycle holds the queue returns at once.
    QCoro::waitFor(std::move(immediate));
    // Once the second push request has arrived, the cycle holds the queue, and pushNow() is called
    // at that moment.
    settle([this] { return backend.countOf("POST", "/api/v1/sync/push") == 2; });
    QCoro::Task<> skipped = service->pushNow();
    settle([&] { return skipped.isReady(); }, 100);
    EXPECT_TRUE(skipped.isReady());
    QCoro::waitFor(std::move(cycle));

    const QList<QStringList> batches = pushedBatches();
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches.at(0).size(), 50);
    EXPECT_EQ(batches.at(1).size(), 10);
    EXPECT_EQ(batches.at(1).first(), "e50");
}

TEST_F(SyncCycleTest, EntriesQueuedDuringAnImmediatePushGoRightAfterIt)
{
    signIn();
    queueRow(QStringLiteral("a"));
    acceptAll(/*delayMs=*/300);

    QCoro::Task<> immediate = service->pushNow();
    settle([this] { return backend.countOf("POST", "/api/v1/sync/push") == 1; });
    // Queued while "a" is on its way: the push asked for returns at once, and
    // the one under way sends "b" after "a" instead of leaving it to the next
    // cycle.
    queueRow(QStringLiteral("b"));
    QCoro::Task<> asked = service->pushNow();
    settle([&] { return asked.isReady(); }, 100);
    EXPECT_TRUE(asked.isReady());
    QCoro::waitFor(std::move(immediate));
    // Two batches, not one: the first was read before "b" was queued.
    EXPECT_EQ(pushedBatches(), (QList<QStringList>{{"a"}, {"b"}}));
}

TEST_F(SyncCycleTest, TheDeviceIdIsMadeOnceAndOutlivesRestartAndALostSecureStore)
{
    const QString made = QCoro::waitFor(service->getDeviceId());
    // The id is made from the clock's milliseconds, so moving the clock by an hour below would
    // expose an id made anew.
    EXPECT_EQ(made, QStringLiteral("pos-%1").arg(clock.toMSecsSinceEpoch()));

    clock = clock.addSecs(3600);
    EXPECT_EQ(QCoro::waitFor(service->getDeviceId()), made);
    // A new service has nothing in memory, so the same id must come from the secure store.
    makeService();
    EXPECT_EQ(QCoro::waitFor(service->getDeviceId()), made);

    // The store is lost; start-up refills it from the backup file.
    QCoro::waitFor(programBackup().flush());
    useInMemorySecureStore();
    // Drops what the backup holds in memory, so that restore() has to work from the file.
    programBackup().resetForTests();
    auto &storage = programSecureStorage();
    QCoro::waitFor(programBackup().restore(
            [&storage](QString key) { return storage.read(std::move(key)); },
            [&storage](QString key, QString value) {
                return storage.write(std::move(key), std::move(value));
            }));
    makeService();
    EXPECT_EQ(QCoro::waitFor(service->getDeviceId()), made);
}

} // namespace

// A hang-up means no server was found, so a slave with peers hands over. A 503 or a 400 is an
// answer, so the server is there and the queue stays here.
TEST_F(SyncCycleTest, APushThatFindsNoServerGoesToTheMasterOnlyFromASlave)
{
    // A local network without internet looks connected: the push itself
    // tells whether the server is there.
    const struct
    {
        const char *name;
        FakeResponse answer;
        int peers;
        LanRole role;
        int handOvers;
        SyncStatus ending; // the cycle's last event
    } cases[] = {
            {"no answer at all, slave", FakeResponse{.hangUp = true}, 2, LanRole::slave, 1,
             SyncStatus::idle},
            {"no answer at all, master", FakeResponse{.hangUp = true}, 2, LanRole::master, 0,
             SyncStatus::error},
            {"no answer at all, no peers", FakeResponse{.hangUp = true}, 0, LanRole::standalone, 0,
             SyncStatus::error},
            {"a server error", FakeResponse{.status = 503, .body = "{}"}, 2, LanRole::slave, 0,
             SyncStatus::error},
            // Parked, and the cycle goes on to its pulls.
            {"a refusal", FakeResponse{.status = 400, .body = R"({"message":"no"})"}, 2,
             LanRole::slave, 0, SyncStatus::idle},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetWorld();
        signIn();
        queueRow(QStringLiteral("a"));
        backend.on("POST", QStringLiteral("/api/v1/sync/push"), c.answer);
        lan.current.peerCount = c.peers;
        lan.currentRole = c.role;

        QCoro::waitFor(service->syncNow());
        EXPECT_EQ(lan.handOvers, c.handOvers);
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.last().status, c.ending);
        if (c.handOvers > 0)
            EXPECT_EQ(pulls->openOrders, 0) << "handed over, the cycle ends as without a network";

        // The counter is cleared so that the immediate push is judged alone. After a hand-over the
        // row is still pending here, so pushNow() meets the same dead server and must hand over
        // once more; after a refusal the row is parked and nothing is left to send.
        lan.handOvers = 0;
        QCoro::waitFor(service->pushNow());
        EXPECT_EQ(lan.handOvers, c.handOvers) << "the immediate push";
    }
}
