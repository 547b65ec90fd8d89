/*
 * Steps the update scheduler through a clock the test sets and counts manifest reads, installer
 * downloads and launches. redrawAt() sets the time, reports a redraw and waits for detached work
 * to end, so the counts are settled when they are checked.
 */
#include "UpdateFixture.h"

#include "core/update/KdsUpdateScheduler.h"

#include <gtest/gtest.h>

using namespace velmora::platform;

namespace {

// The scheduler as the board drives it, on the test's clock.
class KdsUpdateSchedulerTest : public UpdateSourceTest
{
public:
    void SetUp() override
    {
        UpdateSourceTest::SetUp();
        scheduler = std::make_unique<velmora::kds::KdsUpdateScheduler>(
                std::make_unique<velmora::kds::KdsUpdateService>(), [this] { return now; });
        spy.attach(scheduler->service());
    }
    void TearDown() override
    {
        // Answers the server holds back are released first; otherwise the tasks waiting for them
        // would keep the next wait going until its limit.
        backend.releaseHeld();
        (void)QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 10000);
        scheduler.reset();
        UpdateSourceTest::TearDown();
    }

    // A redraw `seconds` after the board opened; returns once the work it
    // started has ended.
    void redrawAt(qint64 seconds, bool noOrders = true)
    {
        // Seconds count from the opening and not from the previous call, so a negative value puts
        // the clock before it.
        now = opened.addSecs(seconds);
        scheduler->boardRedrawn(noOrders);
        ASSERT_TRUE(QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 20000));
    }

    const QDateTime opened = QDateTime(QDate(2026, 3, 4), QTime(6, 0), Qt::UTC);
    QDateTime now = opened;
    LaunchSpy spy;
    std::unique_ptr<velmora::kds::KdsUpdateScheduler> scheduler;
};

} // namespace

TEST_F(KdsUpdateSchedulerTest, AFailedInstallWaitsForTheNextCheck)
{
    announceLatest(backend, QStringLiteral("1.6.0"));
    backend.on("GET", kInstallerPath, FakeResponse{503, "busy", "text/plain"});
    scheduler->boardOpened();

    redrawAt(119);
    EXPECT_EQ(manifestReads(), 0);
    redrawAt(120);
    EXPECT_EQ(manifestReads(), 1);
    EXPECT_EQ(installerDownloads(), 1);
    EXPECT_EQ(scheduler->pending(), std::nullopt) << "a failure drops the found version";

    // 7199 is the last second before the next check falls due.
    for (const qint64 second : {121, 122, 3600, 7199})
        redrawAt(second);
    EXPECT_EQ(manifestReads(), 1);
    EXPECT_EQ(installerDownloads(), 1) << "no retry at every redraw";

    serve(installerOfSize(velmora::kds::KdsUpdateService::kMinInstallerBytes));
    // The interval is not counted from the first check at 120, which would put this one at 7320.
    redrawAt(7200);
    EXPECT_EQ(manifestReads(), 2);
    EXPECT_EQ(installerDownloads(), 2);
    EXPECT_EQ(spy.launches.size(), 1);
}

TEST_F(KdsUpdateSchedulerTest, ChecksFollowTheBoardAndTheClock)
{
    announceLatest(backend, QStringLiteral("1.5.83")); // nothing newer: every check runs
    scheduler->boardOpened();
    // From 7200 to 40000 more than four intervals pass, yet the reads go from 2 to 3: missed
    // checks are not made up. After the clock goes back a day, the next check comes at -79200 and
    // does not wait for 40000 to be reached again.
    const struct
    {
        const char *name;
        qint64 second;
        qsizetype reads;
    } steps[] = {
            {"first check", 120, 1},
            {"nothing between", 7000, 1},
            {"every 7200 s", 7200, 2},
            {"not twice", 7300, 2},
            {"many missed: one check", 40000, 3},
            {"clock set back a day", -86400, 3},
            {"within an interval anyway", -86400 + 7200, 4},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        redrawAt(s.second);
        EXPECT_EQ(manifestReads(), s.reads);
    }

    // A closed board looks for nothing.
    scheduler->boardClosed();
    // Far beyond the last check, so only the closed board explains the unchanged count.
    redrawAt(200000);
    EXPECT_EQ(manifestReads(), 4);
    EXPECT_TRUE(spy.launches.isEmpty());
}
