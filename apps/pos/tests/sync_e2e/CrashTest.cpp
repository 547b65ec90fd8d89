#include "fixtures/KilledChild.h"
#include "fixtures/DemoSync.h"

#include "BuildFlavour.h"
#include "fixtures/ProgramServices.h"

#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// A terminal killed at any moment while it writes orders and pushes them never
// leaves an order without its entry or an answer half written, and after a
// last push the server holds every order exactly once.
namespace {

constexpr int kLinesPerOrder = 3;
const char *kStoreVariable = "VELMORA_CRASH_CHILD_STORE";
const char *kServerVariable = "VELMORA_CRASH_CHILD_SERVER";

// Killed runs, each after a random moment of work (with start-up about a
// second each). Fewer in the sanitizer build, whose runs are slower.
const int kRuns = sanitizedBuild() ? 6 : 15;

struct StoreCheck
{
    int orders = 0;
    int processed = 0;
    QStringList faults;
};

// What the store holds after a kill, with every broken promise named.
StoreCheck checkStore(AppDatabase &db)
{
    StoreCheck check;
    const QList<OrderEntity> orders = waitOrThrow(db.orders().select());
    const QList<SyncQueueEntity> entries = waitOrThrow(db.syncQueue().select());
    QHash<QString, SyncQueueEntity> entryOf;
    for (const SyncQueueEntity &entry : entries) {
        if (entryOf.contains(entry.clientId()))
            check.faults << "two entries for " + entry.clientId();
        entryOf.insert(entry.clientId(), entry);
    }
    check.orders = int(orders.size());
    for (const OrderEntity &order : orders) {
        const auto entry = entryOf.constFind(order.id());
        if (entry == entryOf.cend()) {
            check.faults << "order without its entry: " + order.id();
            continue;
        }
        const int lines = int(waitOrThrow(db.getOrderItems(order.id())).size());
        if (lines != kLinesPerOrder)
            check.faults << QStringLiteral("order %1 has %2 lines").arg(order.id()).arg(lines);
        const bool processed = entry->status() == QLatin1String("processed");
        check.processed += processed ? 1 : 0;
        // The entry's result and the order's server id are written together.
        if (processed != (order.serverId().has_value() && order.isSynced()))
            check.faults << "half-applied answer for " + order.id();
        entryOf.remove(order.id());
    }
    for (const QString &orphan : entryOf.keys())
        check.faults << "entry without its order: " + orphan;
    return check;
}

TEST(SyncCrash, KilledWhileWritingAndPushingItLosesAndDoublesNothing)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    QTemporaryDir dir;
    const QString store = dir.filePath("velmora.sqlite");

    int lastOrders = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        // A random moment: between transactions, inside one, or while an answer is written.
        const KilledChildRun child = runChildUntilKilled(
                QStringLiteral("SyncCrashChild.*"),
                {{kStoreVariable, store}, {kServerVariable, demo.baseUrl()}}, 20, 600);
        ASSERT_TRUE(child.started) << child.output.toStdString();

        AppDatabase db(store);
        const StoreCheck check = checkStore(db);
        EXPECT_TRUE(check.faults.isEmpty()) << check.faults.join('\n').toStdString();
        EXPECT_GE(check.orders, lastOrders);
        lastOrders = check.orders;
    }
    ASSERT_GT(lastOrders, 0);

    // A last push of everything left.
    const QString token = demo.signIn();
    DemoSync terminal(demo.baseUrl(), token, store);
    while (waitOrThrow(terminal.service->pushPending()) > 0) { }
    const StoreCheck final = checkStore(terminal.db);
    EXPECT_TRUE(final.faults.isEmpty()) << final.faults.join('\n').toStdString();
    EXPECT_EQ(final.processed, final.orders);

    // The server's order book: each local order once, with its lines, under
    // the server id the terminal stored.
    const QJsonArray open =
            demo.request("GET", "/orders/open", {}, token).body.toObject().value("data").toArray();
    QHash<QString, QJsonObject> byClientId;
    for (const QJsonValue &value : open) {
        const QJsonObject order = value.toObject();
        const QString clientId = order.value("clientOrderId").toString();
        EXPECT_FALSE(byClientId.contains(clientId))
                << "twice on the server: " << clientId.toStdString();
        byClientId.insert(clientId, order);
    }
    const QList<OrderEntity> orders = waitOrThrow(terminal.db.orders().select());
    EXPECT_EQ(byClientId.size(), orders.size());
    for (const OrderEntity &order : orders) {
        const QJsonObject onServer = byClientId.value(order.id());
        EXPECT_EQ(onServer.value("id").toString(), order.serverId().value_or(QString()))
                << order.id().toStdString();
        EXPECT_EQ(onServer.value("items").toArray().size(), kLinesPerOrder);
    }
}

// The child: writes orders with their entries and pushes, until it is killed.
TEST(SyncCrashChild, WritesAndPushesUntilKilled)
{
    const QString store = qEnvironmentVariable(kStoreVariable);
    const QString server = qEnvironmentVariable(kServerVariable);
    if (store.isEmpty() || server.isEmpty())
        GTEST_SKIP() << "runs only as the child of SyncCrash";

    const QString token = [&] {
        // The child has no DemoBackendProcess of its own: it signs in directly.
        ApiClient api(server, programSecureStorage());
        const QJsonValue answer = waitOrThrow(api.post(
                "/auth/login", QJsonObject{{"pin", "3333"}, {"tenantSlug", "velmora-demo"}}));
        return answer["data"]["tokens"]["accessToken"].toString();
    }();
    ASSERT_FALSE(token.isEmpty());
    DemoSync terminal(server, token, store);
    SyncService &sync = *terminal.service;
    printf("writing\n");
    fflush(stdout);
    for (;;) {
        for (int i = 0; i < 4; ++i)
            waitOrThrow(terminal.db.transaction([&](Session &s) {
                writeOrder(s, terminal.db, sync, newUuid(), kLinesPerOrder);
            }));
        waitOrThrow(sync.pushPending());
    }
}

} // namespace
