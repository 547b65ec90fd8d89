/*
 * Drives the notifier with a hand-made status source and checks that its state goes from loading
 * to the latest progress sent, with one change signal for each event.
 */
#include "core/sync/SyncStatusNotifier.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {
class FakeSync : public SyncStatusSource
{
public:
    QCoro::Task<> syncNow() override { co_return; }
    void send(const SyncProgress &progress) { emit statusChanged(progress); }
};
} // namespace

TEST(SyncStatusNotifierTest, LoadingUntilTheFirstEventThenTheLatestOne)
{
    FakeSync sync;
    SyncStatusNotifier status(&sync);
    // The spy is attached after construction, so the count of 2 checked below covers just the two
    // sends and nothing emitted while the notifier was being built.
    QSignalSpy changed(&status, &Observable::changed);
    EXPECT_TRUE(status.state().isLoading());

    sync.send(SyncProgress{.status = SyncStatus::syncing, .pendingCount = 3});
    ASSERT_TRUE(status.state().hasData());
    EXPECT_EQ(status.state().value.status, SyncStatus::syncing);
    EXPECT_EQ(status.state().value.pendingCount, 3);

    sync.send(SyncProgress{.status = SyncStatus::error, .pendingCount = 1, .error = "offline"});
    EXPECT_EQ(status.state().value.status, SyncStatus::error);
    EXPECT_EQ(status.state().value.error, QStringLiteral("offline"));
    EXPECT_EQ(changed.count(), 2);
}

TEST(SyncStatusNotifierTest, WithoutASyncServiceItStaysLoading)
{
    SyncStatusNotifier status(nullptr);
    EXPECT_TRUE(status.state().isLoading());
}
