/*
 * Kills a child process again and again while it changes orders in one SQLite store, and checks
 * after each kill that the sync queue and the order rows still tell the same story. The parent
 * test seeds the store, starts the child test with the store's path in an environment variable,
 * then opens what the child left. The checker replays queue entries into in-memory orders,
 * compares those with the stored rows and derives from the rows which tables must be occupied. The
 * store is kept between runs, so each child goes on from the state the last kill left.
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

// A terminal killed at any moment while it moves orders on (status, note,
// table, type, payment and void) leaves every stored change with exactly one
// queue entry: replaying the entries of an order gives the order as stored,
// and no entry repeats the change before it.
namespace {

// The parent sets this for the child process only. When it is empty the child test skips itself,
// so an ordinary run of the whole suite does not enter its endless loop.
const char *kOrderStatusStoreVariable = "VELMORA_ORDER_STATUS_CRASH_CHILD_STORE";
// The child seats and moves orders only among these tables, and the checker looks at the same
// list, so a table used by one side must be known to the other.
const QStringList kStatusTables{"tbl_salon_1", "tbl_salon_2", "tbl_salon_10"};

const int kOrderStatusRuns = sanitizedBuild() ? 3 : 8;

// An order's state in comparable form. The checker builds one from the queue entries and one from
// the stored row, and the two must be equal.
struct Replayed
{
    // The replay does not read a status from the create entry, so an order counts as OPEN until
    // its first status entry.
    QString status = QStringLiteral("OPEN");
    QString orderType;
    QString tableId;
    QString notes;
    int changes = 0;

    // Leaves the change count out: a stored row carries no such count, so comparing it would make
    // any changed order look different from its row.
    friend bool operator==(const Replayed &a, const Replayed &b)
    {
        return a.status == b.status && a.orderType == b.orderType && a.tableId == b.tableId
                && a.notes == b.notes;
    }
    QString describe() const
    {
        return QStringLiteral("%1 %2 at '%3' note '%4'").arg(status, orderType, tableId, notes);
    }
};

// Returns one text per broken rule, so an empty list means the store is consistent. It first
// replays the queue, then holds the result against the order rows, and last checks the tables. The
// number of entries after the creates goes out through changeCount.
QStringList checkOrderStatusStore(AppDatabase &db, int *changeCount)
{
    QStringList faults;
    QHash<QString, Replayed> replayed;
    *changeCount = 0;
    // The replay depends on the order of writing: with ids out of order a change could come before
    // its create, or a note would seem to lose lines.
    const QList<SyncQueueEntity> queue =
            waitOrThrow(db.syncQueue().select(Query{.orderBy = {db.syncQueue().col("id").asc()}}));
    for (const SyncQueueEntity &entry : queue) {
        const QJsonObject payload = QJsonDocument::fromJson(entry.payload().toUtf8()).object();
        const QString kind = entry.entityType() + ' ' + entry.operation();
        if (kind == QLatin1String("order create")) {
            if (replayed.contains(entry.clientId()))
                faults << "a second create entry for " + entry.clientId();
            replayed[entry.clientId()] = Replayed{
                    .orderType = payload.value("orderType").toString(),
                    .tableId = payload.value("tableId").toString(),
                    .notes = payload.value("notes").toString(),
            };
            continue;
        }
        // This has to come before the lookup with operator[] below, which would insert an empty
        // order for an unknown id and hide the fault.
        if (!replayed.contains(entry.clientId())) {
            faults << kind + " entry before or without its order: " + entry.clientId();
            continue;
        }
        Replayed &order = replayed[entry.clientId()];
        const Replayed before = order;
        if (kind == QLatin1String("order_status update")) {
            order.status = payload.value("status").toString();
        } else if (kind == QLatin1String("order update")) {
            // An entry with a table implies dining in. The table is handled before the type, so
            // when an entry has both, the type has the last word: TAKEAWAY with a table ends up
            // with no table.
            if (payload.contains("tableId")) {
                order.tableId = payload.value("tableId").toString();
                order.orderType = QStringLiteral("DINE_IN");
            }
            if (payload.contains("orderType")) {
                order.orderType = payload.value("orderType").toString();
                if (order.orderType != QLatin1String("DINE_IN"))
                    order.tableId.clear();
            }
            // The entry holds the whole note text, not just the added line. The first note must
            // have 0 line breaks; "note 4" followed by "note 4\nnote 7" goes from 0 to 1, which is
            // 0 + 1. A lost or doubled line breaks that count.
            if (payload.contains("notes")) {
                const QString notes = payload.value("notes").toString();
                if (notes.count('\n')
                    != before.notes.count('\n') + (before.notes.isEmpty() ? 0 : 1))
                    faults << "a note entry that adds other than one line: " + entry.clientId();
                order.notes = notes;
            }
        } else {
            // The order stays as it was, so the check below also reports this entry as a repeat.
            faults << "an unexpected entry: " + kind;
        }
        // The child never repeats a change: an entry that changes nothing is a doubled one.
        if (order == before)
            faults << kind + " entry repeats the change before it: " + entry.clientId();
        ++order.changes;
        ++*changeCount;
    }

    QHash<QString, int> openAt;
    for (const OrderEntity &row : waitOrThrow(db.orders().select())) {
        const Replayed stored{.status = row.status(),
                              .orderType = row.orderType(),
                              .tableId = row.tableId().value_or(QString()),
                              .notes = row.notes().value_or(QString())};
        if (!replayed.contains(row.id())) {
            faults << "an order without its create entry: " + row.id();
            continue;
        }
        // Taking the order out of the hash leaves behind only those that have entries but no row,
        // which the loop after this one reports.
        const Replayed fromEntries = replayed.take(row.id());
        if (!(fromEntries == stored))
            faults << QStringLiteral("%1 stored as %2 but its entries say %3")
                              .arg(row.id(), stored.describe(), fromEntries.describe());
        // Only an open order with a table occupies it. Closed orders, takeaway orders and rows
        // whose status word is not recognised add nothing to the count.
        const auto status = orderStatusFromWord(row.status());
        if (!stored.tableId.isEmpty() && status && isOpen(*status))
            ++openAt[stored.tableId];
    }
    for (const QString &orphan : replayed.keys())
        faults << "entries without their order: " + orphan;

    for (const QString &table : kStatusTables) {
        const QString status = waitOrThrow(db.restaurantTables().getSingleOrNull(
                                                   db.restaurantTables().col("id").eq(table)))
                                       ->status();
        // The count matters more than the last change: with two open orders at a table, paying one
        // leaves 1 and the table must still be OCCUPIED. It becomes FREE at 0.
        const QString expected =
                openAt.value(table) > 0 ? QStringLiteral("OCCUPIED") : QStringLiteral("FREE");
        if (status != expected)
            faults << QStringLiteral("table %1 is %2 with %3 open orders")
                              .arg(table, status)
                              .arg(openAt.value(table));
    }
    return faults;
}

TEST(OrderStatusCrash, KilledWhileMovingOrdersOnItLeavesEachChangeWithOneEntry)
{
    QTemporaryDir dir;
    // The inner scope closes the seeded database before the first child opens the same file.
    const QString store = dir.filePath("velmora.sqlite");
    {
        AppDatabase db(store);
        CatalogSeed::loadInto(db);
    }
    int lastChanges = 0;
    for (int run = 0; run < kOrderStatusRuns; ++run) {
        SCOPED_TRACE(run);
        const KilledChildRun child =
                runChildUntilKilled(QStringLiteral("OrderStatusCrashChild.*"),
                                    {{kOrderStatusStoreVariable, store}}, 50, 1500);
        ASSERT_TRUE(child.started) << child.output.toStdString();

        // Opened afresh in each round and closed at its end, so the parent does not hold the store
        // while the next child writes to it.
        AppDatabase db(store);
        int changes = 0;
        const QStringList faults = checkOrderStatusStore(db, &changes);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
        // The count covers the whole queue since the first run, so a drop means stored entries
        // were lost. Equal is allowed, because a child may be killed before it finishes its first
        // change.
        EXPECT_GE(changes, lastChanges);
        lastChanges = changes;
    }
    // Without this the test would also pass with a child that never changed an order.
    EXPECT_GT(lastChanges, 0);
}

// The child: creates orders and moves them on, offline, until it is killed.
// Every change it makes differs from the order's state before it.
TEST(OrderStatusCrashChild, ChangesOrdersUntilKilled)
{
    const QString store = qEnvironmentVariable(kOrderStatusStoreVariable);
    if (store.isEmpty())
        GTEST_SKIP() << "runs only as the child of OrderStatusCrash";
    // The terminal works offline so that the queue stays as the child wrote it and can be replayed
    // from the first create.
    DemoSync terminal(QStringLiteral("http://127.0.0.1:9/api/v1"), QStringLiteral("token"), store);
    terminal.network.kinds = {"none"};
    QuietTones tones;
    PrintingOrderService orders(terminal.db, *terminal.service, programApi(), tones,
                                programPrintPeers());
    QRandomGenerator random(QRandomGenerator::global()->generate());
    // Needs a list that is not empty, since the index runs from 0 to size - 1.
    const auto pick = [&](const auto &list) { return list.at(random.bounded(int(list.size()))); };
    const QList<OrderStatus> steps{OrderStatus::preparing, OrderStatus::ready, OrderStatus::served};
    QVariantList openWords;
    for (OrderStatus status : kOpenOrderStatuses)
        openWords << orderStatusWord(status);

    WritingAnnouncement writing;
    // There is no exit condition: the loop ends by the kill or by a failed assertion. The counter
    // makes each note and void reason different within one run.
    for (int n = 0;; ++n) {
        writing.beforeRound();
        QList<OrderEntity> open = waitOrThrow(terminal.db.orders().select(
                Query{terminal.db.orders().col("status").isIn(openWords)}));
        // Below three open orders a new one is created, otherwise with a chance of one in four.
        // This also means the pick from the open orders never meets an empty list.
        if (open.size() < 3 || random.bounded(4) == 0) {
            CartItem tea;
            tea.product = CartProduct{
                    .id = "prd_tea", .tenantId = "tnt_demo_0001", .name = "Çay", .price = 1.5};
            CartState cart;
            cart.items = {tea};
            cart.tableId = pick(kStatusTables);
            ASSERT_TRUE(waitOrThrow(orders.createOrder(cart, "u", "tnt_demo_0001", "u", "U", 0)));
            continue;
        }
        const OrderEntity order = pick(open);
        switch (random.bounded(5)) {
        case 0: {
            // If the drawn step is the order's present status, another is taken: served becomes
            // preparing, and the other two become served. Setting the same status again would look
            // like a doubled entry to the checker.
            OrderStatus next = pick(steps);
            if (orderStatusWord(next) == order.status())
                next = next == OrderStatus::served ? OrderStatus::preparing : OrderStatus::served;
            ASSERT_TRUE(waitOrThrow(orders.updateStatus(order.id(), next)));
            break;
        }
        case 1:
            ASSERT_TRUE(waitOrThrow(
                    orders.appendOrderNote(order.id(), QStringLiteral("note %1").arg(n))));
            break;
        case 2: {
            // If the order already sits at the drawn table, the next one in the list is used,
            // wrapping at the end: from tbl_salon_10 at index 2, (2 + 1) % 3 gives 0, tbl_salon_1.
            QString target = pick(kStatusTables);
            if (order.tableId() == target)
                target = kStatusTables.at((kStatusTables.indexOf(target) + 1)
                                          % kStatusTables.size());
            ASSERT_TRUE(waitOrThrow(orders.transferOrderToTable(order.id(), target)));
            break;
        }
        case 3: {
            // Switching to the opposite type guarantees a change, whichever type the order has.
            const bool dineIn = order.orderType() == QLatin1String("DINE_IN");
            ASSERT_TRUE(waitOrThrow(orders.updateOrderType(
                    order.id(), dineIn ? OrderType::takeaway : OrderType::dineIn)));
            break;
        }
        // Closes the order, by payment or by voiding. It then drops out of the open list, which
        // makes room for new creates.
        default:
            if (random.bounded(2) == 0)
                ASSERT_TRUE(waitOrThrow(orders.updateStatus(order.id(), OrderStatus::paid)));
            else
                ASSERT_TRUE(waitOrThrow(
                        orders.voidOrder("u", order.id(), QStringLiteral("r%1").arg(n))));
            break;
        }
    }
}

} // namespace
