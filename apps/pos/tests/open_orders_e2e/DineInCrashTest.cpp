/*
 * Kills a child process over and over while it switches orders between take-away and dine-in, and
 * checks the store it leaves behind. The parent test starts the child by a test filter and hands
 * it the store's path in an environment variable. After each kill the parent opens the same SQLite
 * file, replays the sync queue and compares the result with the order rows. The store is kept from
 * one run to the next, so later runs work on top of what earlier kills left.
 */
#include "fixtures/KilledChild.h"
#include "fixtures/ProgramPrintPeers.h"
#include "fixtures/DemoSync.h"

#include "BuildFlavour.h"

#include "fixtures/CatalogSeed.h"

#include "core/orders/OrderService.h"
#include "fixtures/ProgramServices.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

// A terminal killed at any moment while it makes take-away orders dine-in at
// a table (and back) leaves each order with its table and both entries, or
// with neither: never a dine-in order without a table.
namespace {

// Carries the store's path to the child; when it is unset, the child's test skips itself, so an
// ordinary run of the whole program does not enter its endless loop.
const char *kDineInStoreVariable = "VELMORA_DINE_IN_CRASH_CHILD_STORE";
const QStringList kDineInTables{"tbl_salon_1", "tbl_salon_2", "tbl_salon_10"};
const int kDineInRuns = sanitizedBuild() ? 3 : 6;

// Returns one line for each fault found, and counts in changes the queue entries that are not
// order creations. A create as TAKEAWAY, then an update with orderType DINE_IN, then one with
// tableId tbl_salon_2 replays to DINE_IN at tbl_salon_2 and counts 2 changes.
QStringList checkDineInStore(AppDatabase &db, int *changes)
{
    QStringList faults;
    struct Replayed
    {
        QString type;
        QString table;
    };
    QHash<QString, Replayed> replayed;
    *changes = 0;
    // The replay depends on the order of writing, so the entries are read by ascending id.
    const QList<SyncQueueEntity> queue =
            waitOrThrow(db.syncQueue().select(Query{.orderBy = {db.syncQueue().col("id").asc()}}));
    QString awaitingTable; // an order whose dine-in entry needs its table entry next
    for (const SyncQueueEntity &entry : queue) {
        const QJsonObject payload = QJsonDocument::fromJson(entry.payload().toUtf8()).object();
        const QString kind = entry.entityType() + ' ' + entry.operation();
        // The entry right after a dine-in entry must be an update of the same order that carries a
        // tableId. An entry for another order in between is a fault too, since the two are
        // expected side by side in the queue.
        if (!awaitingTable.isEmpty()) {
            if (kind != QLatin1String("order update") || entry.clientId() != awaitingTable
                || !payload.contains("tableId"))
                faults << "a dine-in entry without its table entry: " + awaitingTable;
            awaitingTable.clear();
        }
        // A create sets the starting type and table and is not counted as a change.
        if (kind == QLatin1String("order create")) {
            replayed[entry.clientId()] = {payload.value("orderType").toString(),
                                          payload.value("tableId").toString()};
            continue;
        }
        Replayed &order = replayed[entry.clientId()];
        // Going back to take-away clears the table without needing an entry of its own, while
        // going to dine-in waits for the table entry that follows.
        if (payload.contains("orderType")) {
            order.type = payload.value("orderType").toString();
            if (order.type == QLatin1String("DINE_IN"))
                awaitingTable = entry.clientId();
            else
                order.table.clear();
        }
        if (payload.contains("tableId"))
            order.table = payload.value("tableId").toString();
        ++*changes;
    }
    // A kill between the two entries would leave the dine-in one at the very end of the queue,
    // where the loop has no next entry to check it against.
    if (!awaitingTable.isEmpty())
        faults << "the last dine-in entry lacks its table entry: " + awaitingTable;
    for (const OrderEntity &row : waitOrThrow(db.orders().select())) {
        const QString table = row.tableId().value_or(QString());
        if (row.orderType() == QLatin1String("DINE_IN") && table.isEmpty())
            faults << "a dine-in order without a table: " + row.id();
        // A row without entries gets an empty Replayed here, so its type differs and it is
        // reported as well.
        const Replayed fromEntries = replayed.value(row.id());
        if (fromEntries.type != row.orderType() || fromEntries.table != table)
            faults << QStringLiteral("%1 stored as %2 at '%3', its entries say %4 at '%5'")
                              .arg(row.id(), row.orderType(), table, fromEntries.type,
                                   fromEntries.table);
    }
    return faults;
}

TEST(DineInCrash, KilledWhileMakingOrdersDineInItLeavesTableAndEntriesTogether)
{
    QTemporaryDir dir;
    const QString store = dir.filePath("velmora.sqlite");
    {
        AppDatabase db(store);
        CatalogSeed::loadInto(db);
    }
    int lastChanges = 0;
    for (int run = 0; run < kDineInRuns; ++run) {
        SCOPED_TRACE(run);
        const KilledChildRun child = runChildUntilKilled(QStringLiteral("DineInCrashChild.*"),
                                                         {{kDineInStoreVariable, store}}, 50, 1200);
        ASSERT_TRUE(child.started) << child.output.toStdString();
        // Opened inside the loop so that it is closed again before the next child opens the same
        // file.
        AppDatabase db(store);
        int changes = 0;
        const QStringList faults = checkDineInStore(db, &changes);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
        // Entries from earlier runs must still be in the queue, so the count may stay the same but
        // not fall.
        EXPECT_GE(changes, lastChanges);
        lastChanges = changes;
    }
    // Without this the test could pass with children that were killed before they had changed a
    // single order.
    EXPECT_GT(lastChanges, 0);
}

// The child: take-away orders made dine-in at a table and back, offline,
// until it is killed.
TEST(DineInCrashChild, ChangesTypesUntilKilled)
{
    const QString store = qEnvironmentVariable(kDineInStoreVariable);
    if (store.isEmpty())
        GTEST_SKIP() << "runs only as the child of DineInCrash";
    // The address has no back end behind it and the network is reported as absent, so the entries
    // pile up in the queue for the parent to replay.
    DemoSync terminal(QStringLiteral("http://127.0.0.1:9/api/v1"), QStringLiteral("token"), store);
    terminal.network.kinds = {"none"};
    QuietTones tones;
    PrintingOrderService orders(terminal.db, *terminal.service, programApi(), tones,
                                programPrintPeers());
    QRandomGenerator random(QRandomGenerator::global()->generate());
    WritingAnnouncement writing;
    for (;;) {
        writing.beforeRound();
        const QList<OrderEntity> all = waitOrThrow(terminal.db.orders().select());
        // Creates orders until there are four, and after that in about one round of five; the
        // other rounds switch the type of a random order.
        if (all.size() < 4 || random.bounded(5) == 0) {
            CartItem tea;
            tea.product = CartProduct{
                    .id = "prd_tea", .tenantId = "tnt_demo_0001", .name = "Çay", .price = 1.5};
            CartState cart;
            cart.items = {tea};
            cart.orderType = QStringLiteral("TAKEAWAY");
            ASSERT_TRUE(waitOrThrow(orders.createOrder(cart, "u", "tnt_demo_0001", "u", "U", 0)));
            continue;
        }
        const OrderEntity order = all.at(random.bounded(int(all.size())));
        if (order.orderType() == QLatin1String("DINE_IN")) {
            ASSERT_TRUE(waitOrThrow(orders.updateOrderType(order.id(), OrderType::takeaway)));
        } else {
            // The table is picked at random each time, so an order that returns to dine-in can
            // land at another table and a stale table id would show in the comparison.
            const QString table = kDineInTables.at(random.bounded(int(kDineInTables.size())));
            ASSERT_TRUE(waitOrThrow(orders.changeToDineInAtTable(order.id(), table)));
        }
    }
}

} // namespace
