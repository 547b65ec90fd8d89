#include "fixtures/DemoSync.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::pos;

// A day's worth of changes made without a network reaches the server once
// and in order when the network comes back, through the service's own cycles.
namespace {

using namespace std::chrono_literals;

// What is measured is the push: cycles this quick would otherwise pull the
// thousands of orders they create again and again.
class NoPulls : public SyncPulls
{
public:
    QCoro::Task<> pullMasterData() override { co_return; }
    QCoro::Task<> pullOpenOrders() override { co_return; }
};

TEST(OfflineFlush, TenThousandQueuedEntriesReachTheDemoBackEndOnceAndInOrder)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const QString token = demo.signIn();
    ASSERT_FALSE(token.isEmpty());

    constexpr int kEntries = 10000;
    QTemporaryDir dir;
    // Outlives the service, whose last cycle may still report while it goes.
    QList<SyncProgress> events;
    SyncService::Options options;
    // The cycle's ticks, quicker than the terminal's 15 s.
    options.ticker = std::make_unique<IntervalTicker>(5ms);
    options.pulls = std::make_unique<NoPulls>();
    DemoSync terminal(demo.baseUrl(), token, dir.filePath("velmora.sqlite"), std::move(options));
    SyncService &sync = *terminal.service;
    terminal.network.kinds = {"none"};

    QStringList written;
    for (int batch = 0; batch < kEntries / 500; ++batch) {
        QStringList ids;
        for (int i = 0; i < 500; ++i)
            ids << QStringLiteral("o-%1").arg(batch * 500 + i, 5, 10, QLatin1Char('0'));
        waitOrThrow(terminal.db.transaction([&, ids](Session &s) {
            for (const QString &id : ids)
                writeOrder(s, terminal.db, sync, id, 1);
        }));
        written += ids;
    }
    QCoro::waitFor(sync.entriesQueued());

    QObject::connect(&sync, &SyncStatusSource::statusChanged,
                     [&events](const SyncProgress &p) { events << p; });
    QCoro::waitFor(sync.start());
    DemoSync::settle([&] { return !sync.isBusy(); }, 5000);
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.first().status, SyncStatus::offline);
    EXPECT_EQ(events.first().pendingCount, kEntries);
    EXPECT_TRUE(demo.received().isEmpty());

    terminal.network.change({"ethernet"});
    const bool drained = DemoSync::settle(
            [&] {
                return !events.isEmpty() && events.last().status == SyncStatus::idle
                        && events.last().pendingCount == 0 && events.last().lastSyncAt;
            },
            120000);
    ASSERT_TRUE(drained) << "pending: " << events.last().pendingCount;

    const QJsonArray received = demo.received();
    QStringList arrived;
    for (const QJsonValue &item : received)
        arrived << item.toObject().value("clientId").toString();
    EXPECT_EQ(arrived.size(), kEntries);
    EXPECT_TRUE(arrived == written) << "the entries did not arrive once each in queue order";
    EXPECT_EQ(
            waitOrThrow(terminal.db.orders().count(terminal.db.orders().col("is_synced").eq(true))),
            kEntries);
}

} // namespace
