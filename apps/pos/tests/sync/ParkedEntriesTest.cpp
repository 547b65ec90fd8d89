/*
 * Puts rows into the local sync queue and checks that those the server has refused too often are
 * listed, can be requeued by a manager, and requeue themselves when a service starts under a
 * changed version or server address. The tests write rows straight into the database, call
 * ParkedEntries or start a new service, then read the rows back as status and retry count. The
 * requeue at start depends on a mark kept in PreferenceStore, so the order of starts within a test
 * matters.
 */
#include "fixtures/SyncFixture.h"

#include "platform/storage/PreferenceStore.h"
#include "core/sync/ParkedEntries.h"
#include "fixtures/ProgramServices.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// Entries the server refused for good stay in the queue and have a way back.
namespace {

class ParkedEntriesTest : public SyncFixture
{
protected:
    // The mark is removed so that a start made by a test finds none left by an earlier run; the
    // first step of the last test relies on that.
    void SetUp() override
    {
        SyncFixture::SetUp();
        signIn();
        PreferenceStore::remove(PreferenceKeys::kSyncQueueRunMark);
    }

    // A row counts as parked when it is "failed" with its refusals at the limit; both are set
    // here. The reason needs a second update because queueRow() is not given one.
    qint64 parkedRow(const QString &clientId, const QDateTime &at, const QString &reason)
    {
        const qint64 id = queueRow(clientId, "payment", at, SyncService::kMaxRefusals, "failed");
        waitOrThrow(db->syncQueue().update(SyncQueueCompanion{.errorMessage = reason},
                                           db->syncQueue().col("id").eq(id)));
        return id;
    }
    // One "status/retryCount" string for each id, in the order given, such as "failed/15" for a
    // parked row.
    QStringList statuses(const QList<qint64> &ids)
    {
        QStringList out;
        for (const qint64 id : ids)
            out << row(id).status() + QStringLiteral("/") + QString::number(row(id).retryCount());
        return out;
    }
    // A new service (as after a restart) of `version` over `address`, started.
    void restartAs(const QString &version, const QString &address)
    {
        // The service goes first, then the objects built on *api, and only then is api replaced,
        // so nothing outlives what it was built on.
        service.reset();
        staff.reset();
        events.reset();
        api = std::make_unique<ApiClient>(address, programSecureStorage());
        events = std::make_unique<EventReporter>(*api, programSecureStorage(),
                                                 [this] { return clock; });
        staff = std::make_unique<StaffCredentialsCache>(*api, programSecureStorage());
        programVersion = version;
        makeService();
        QCoro::waitFor(service->start());
        // start() can return while its cycle still runs; waiting here lets callers read rows that
        // no longer change.
        settle([this] { return !service->isBusy(); });
    }
};

TEST_F(ParkedEntriesTest, TheListShowsEachParkedEntryOldestFirstWithItsReason)
{
    // Neither of these two rows is parked: one is still waiting, the other has 3 refusals of 15.
    // Only two of the four rows may be listed.
    queueRow("waiting");
    queueRow("refused-once", "order", std::nullopt, 3, "failed");
    // The later entry is inserted first, so the expected order can only come from the creation
    // time.
    parkedRow("late", clock.addSecs(60), "HTTP 400: amount must be a number");
    parkedRow("early", clock, "order not found");

    const std::optional<QList<ParkedEntry>> listed = waitOrThrow(ParkedEntries::list(*db));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2);
    EXPECT_EQ(listed->at(0).clientId, "early");
    EXPECT_EQ(listed->at(0).entityType, "payment");
    EXPECT_EQ(listed->at(0).reason, "order not found");
    EXPECT_EQ(listed->at(0).createdAt, clock);
    EXPECT_EQ(listed->at(1).clientId, "late");
    EXPECT_EQ(listed->at(1).reason, "HTTP 400: amount must be a number");
}

TEST_F(ParkedEntriesTest, AManagersSendAgainPutsThemBackInTheirOldPlaceAndAWaitersIsRefused)
{
    acceptAll();
    network.kinds = {"none"}; // nothing goes out before the test says so
    const qint64 parked = parkedRow("o-1-paid", clock, "HTTP 400: order not found");
    const qint64 later = queueRow("o-2", "order", clock.addSecs(5));

    const Result<int> byWaiter =
            waitOrThrow(ParkedEntries::sendAgainAsManager(*service, [] { return false; }));
    ASSERT_FALSE(byWaiter);
    EXPECT_EQ(byWaiter.failure().kind, FailureKind::refused);
    EXPECT_EQ(statuses({parked, later}), (QStringList{"failed/15", "pending/0"}));

    network.kinds = {"wifi"};
    const Result<int> byManager =
            waitOrThrow(ParkedEntries::sendAgainAsManager(*service, [] { return true; }));
    ASSERT_TRUE(byManager);
    // The count covers requeued rows only; "o-2" was pending already.
    EXPECT_EQ(byManager.value(), 1);
    // The immediate push takes it ahead of the newer entry.
    ASSERT_TRUE(settle([&] { return row(later).status() == "processed"; }));
    EXPECT_EQ(pushedBatches(), (QList<QStringList>{{"o-1-paid", "o-2"}}));
    EXPECT_EQ(row(parked).status(), "processed");
}

TEST_F(ParkedEntriesTest, TheyGoBackByThemselvesAfterAnUpdateOrAChangedServerAddressOnly)
{
    // Without a network nothing is pushed, so a requeued row can still be seen as "pending/0".
    network.kinds = {"none"};
    const QString address = backend.baseUrl().toString() + QStringLiteral("/api/v1");
    const QString otherAddress =
            QStringLiteral("http://localhost:%1/api/v1").arg(backend.baseUrl().port());
    const struct
    {
        const char *name;
        QString version;
        QString address;
        bool requeued;
    } steps[] = {
            {"the first start that keeps a mark", "2.8.0", address, true},
            {"a restart of the same program on the same server", "2.8.0", address, false},
            {"an update", "2.9.0", address, true},
            {"another restart", "2.9.0", address, false},
            {"another server address", "2.9.0", otherAddress, true},
            {"a downgrade is another program too", "2.8.0", otherAddress, true},
    };
    // Each step starts from the mark the step before it left, so the steps cannot be reordered or
    // run alone.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        waitOrThrow(db->syncQueue().deleteWhere(Expr()));
        const qint64 parked = parkedRow("p", clock, "HTTP 400: refused");
        // A row below the limit must stay "failed/2" even in the steps that requeue the parked
        // one.
        const qint64 refusedOnce = queueRow("r", "order", clock, 2, "failed");
        restartAs(step.version, step.address);
        EXPECT_EQ(statuses({parked, refusedOnce}),
                  (QStringList{step.requeued ? "pending/0" : "failed/15", "failed/2"}));
    }
}

} // namespace
