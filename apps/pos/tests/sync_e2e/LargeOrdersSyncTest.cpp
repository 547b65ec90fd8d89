/*
 * Queues sixty oversized orders offline, then goes online and pushes until nothing is left. What
 * the server received is compared with the order of writing, and the open orders are read back to
 * see that lines and notes arrived whole.
 */
#include "fixtures/DemoSync.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::pos;

// Orders far larger than usual, queued while offline, still reach the server:
// their pushes stay under the server's request limit (1 MiB for the demo back
// end), which one push of fifty such orders would exceed.
namespace {

TEST(LargeOrdersSync, SixtyOrdersOfSixtyNotedLinesReachTheDemoBackEndOnceAndInOrder)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const QString token = demo.signIn();
    ASSERT_FALSE(token.isEmpty());

    constexpr int kOrders = 60;
    constexpr int kLines = 60;
    // 33 characters, 36 bytes in UTF-8, ten times over: 360 bytes a line and 21,600 an order. The
    // notes of fifty orders alone make 1,080,000 bytes, above the 1,048,576 of 1 MiB.
    const QString note = QStringLiteral("Soğansız, az duzlu, ayrıca sous; ").repeated(10);
    QTemporaryDir dir;
    DemoSync terminal(demo.baseUrl(), token, dir.filePath("velmora.sqlite"));
    SyncService &sync = *terminal.service;
    terminal.network.kinds = {"none"};

    QStringList written;
    for (int i = 0; i < kOrders; ++i) {
        // Padded to two digits, so 7 gives "big-07" and the ids sort as text in the order they
        // were written.
        const QString id = QStringLiteral("big-%1").arg(i, 2, 10, QLatin1Char('0'));
        waitOrThrow(terminal.db.transaction(
                [&](Session &s) { writeOrder(s, terminal.db, sync, id, kLines, note); }));
        written << id;
    }
    QCoro::waitFor(sync.entriesQueued());
    ASSERT_TRUE(demo.received().isEmpty());

    terminal.network.kinds = {"ethernet"};
    int pushes = 0;
    // Each call sends part of the queue, and 0 means nothing was left. The limit turns a queue
    // that never drains into a failure instead of an endless loop.
    while (waitOrThrow(sync.pushPending()) > 0)
        ASSERT_LT(++pushes, 30);
    EXPECT_GT(pushes, 1);

    QStringList arrived;
    for (const QJsonValue &item : demo.received())
        arrived << item.toObject().value("clientId").toString();
    // Comparing whole lists catches a lost, a doubled and a misplaced order at once.
    EXPECT_TRUE(arrived == written) << "the orders did not arrive once each in queue order";
    const SyncQueueTable &queue = terminal.db.syncQueue();
    EXPECT_EQ(waitOrThrow(queue.count(queue.col("status").eq(QStringLiteral("processed")))),
              kOrders);
    EXPECT_TRUE(terminal.diagnostics.entries().isEmpty());

    const QJsonArray open =
            demo.request("GET", "/orders/open", {}, token).body.toObject().value("data").toArray();
    ASSERT_EQ(open.size(), kOrders);
    for (const QJsonValue &order : open) {
        const QJsonArray items = order.toObject().value("items").toArray();
        EXPECT_EQ(items.size(), kLines);
        EXPECT_EQ(items.first().toObject().value("notes").toString(), note);
    }
}

} // namespace
