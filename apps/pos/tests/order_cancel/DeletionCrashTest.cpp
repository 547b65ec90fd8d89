/*
 * Kills a child process again and again while it deletes order lines, then checks the SQLite store
 * it left behind. The parent test seeds one store, starts this same test binary filtered to the
 * child test, and passes the store path through an environment variable. The child loops over
 * creating an order and deleting one of its lines until it is killed. After each run the parent
 * opens the store and compares lines, deletion log, order money and sync queue. The store is kept
 * between runs, so the log grows over the whole test.
 */
#include "fixtures/KilledChild.h"
#include "fixtures/ProgramPrintPeers.h"
#include "fixtures/CatalogSeed.h"
#include "fixtures/DemoSync.h"

#include "BuildFlavour.h"
#include "FakeBackend.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "printing/ThermalPrinterService.h"
#include "orders/Money.h"
#include "core/orders/OrderCancellations.h"
#include "core/orders/OrderService.h"
#include "core/orders/RecentLocalPrints.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

// A terminal killed at any moment while it deletes lines leaves each deletion whole or absent: a
// line is either stored or logged, the order's money is that of its stored lines, and no entry not
// yet sent still carries a deleted line.
namespace {

// Carries the store path from parent to child. When it is unset, as in an ordinary run of the
// whole binary, the child test skips instead of looping for ever.
const char *kDeletionStoreVariable = "VELMORA_DELETION_CRASH_CHILD_STORE";
const int kDeletionRuns = sanitizedBuild() ? 3 : 8;

// Returns one text per broken rule, so an empty list means a consistent store. The number of
// distinct logged deletions goes out through logged, which lets the caller see progress between
// runs.
QStringList checkDeletionStore(AppDatabase &db, int *logged)
{
    QStringList faults;
    QSet<QString> deleted;
    // The logged ids are gathered first because both passes below, over the stored lines and over
    // the queue, look lines up in them.
    for (const OrderItemDeletion &row : waitOrThrow(db.orderItemDeletions().select()))
        deleted.insert(row.id());
    *logged = int(deleted.size());
    for (const OrderEntity &order : waitOrThrow(db.orders().select())) {
        double gross = 0, net = 0;
        for (const OrderItemEntity &line : waitOrThrow(db.getOrderItems(order.id()))) {
            gross += line.unitPrice() * line.quantity();
            net += line.totalAmount();
            if (deleted.contains(line.id()))
                faults << "line both stored and logged: " + line.id();
        }
        // The subtotal is compared with price times quantity, the total with the line totals plus
        // service charge. Lines of 1.5 and 3.5, one of each, need a subtotal of 5.0; 7.5 would
        // mean the 2.5 line went without its money.
        if (!Money::equal(order.subtotal(), gross)
            || !Money::equal(order.totalAmount(), net + order.serviceCharge()))
            faults << QStringLiteral("money of %1 is not that of its lines").arg(order.id());
    }
    for (const SyncQueueEntity &entry : waitOrThrow(db.syncQueue().select())) {
        if (entry.status() == QLatin1String("processed"))
            continue;
        const QJsonObject payload = QJsonDocument::fromJson(entry.payload().toUtf8()).object();
        // A payload that is no JSON object, or has no items array, yields an empty array here and
        // so no fault.
        for (const QJsonValue &item : payload.value("items").toArray()) {
            const QString id = item.toObject().value("clientItemId").toString();
            if (deleted.contains(id))
                faults << "unsent entry names the deleted line " + id;
        }
    }
    return faults;
}

TEST(DeletionCrash, KilledWhileDeletingLinesItLeavesEachDeletionWholeOrAbsent)
{
    QTemporaryDir dir;
    const QString store = dir.filePath("velmora.sqlite");
    {
        // The inner scope ends this connection before the first child opens the same file.
        AppDatabase db(store);
        CatalogSeed::loadInto(db);
    }
    int lastLogged = 0;
    for (int run = 0; run < kDeletionRuns; ++run) {
        SCOPED_TRACE(run);
        const KilledChildRun child = runChildUntilKilled(
                QStringLiteral("DeletionCrashChild.*"), {{kDeletionStoreVariable, store}}, 20, 400);
        ASSERT_TRUE(child.started) << child.output.toStdString();
        AppDatabase db(store);
        int logged = 0;
        const QStringList faults = checkDeletionStore(db, &logged);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
        // All runs share one store, so the count may stay equal if a child dies early but must not
        // drop: a drop would mean a finished deletion was lost.
        EXPECT_GE(logged, lastLogged);
        lastLogged = logged;
    }
    // If no run had got as far as a deletion, the checks above would have passed without testing
    // anything.
    EXPECT_GT(lastLogged, 0);
}

// The child: makes orders offline and deletes their lines, the server (a
// fake in this process) having none of them, until it is killed.
TEST(DeletionCrashChild, DeletesLinesUntilKilled)
{
    const QString store = qEnvironmentVariable(kDeletionStoreVariable);
    if (store.isEmpty())
        GTEST_SKIP() << "runs only as the child of DeletionCrash";
    // Every route unknown: each DELETE is answered 404 and the server's copy
    // of the order too, so the line counts as gone there and goes here.
    FakeBackend backend;
    DemoSync terminal(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                      QStringLiteral("token"), store);
    terminal.network.kinds = {"none"};
    QuietTones tones;
    PrintingOrderService orders(terminal.db, *terminal.service, programApi(), tones,
                                programPrintPeers());
    PrintLayoutHolder printLayout;
    ThermalPrinterService thermal{printLayout};
    CashDrawerService drawer;
    PrintRoutingService routing(programSecureStorage());
    HardwareConfigService hardware(programSecureStorage(), thermal, printLayout, drawer);
    RestaurantSettings settings;
    settings.autoPrintKot = false;
    RecentLocalPrints recentPrints;
    OrderCancellations cancellations(terminal.db, terminal.api, orders, *terminal.service, hardware,
                                     routing, recentPrints, [settings] { return settings; });
    AuthState cashier;
    cashier.role = QStringLiteral("CASHIER");
    cashier.userName = QStringLiteral("Leyla");
    // Seeded anew in every child, so the runs do not all pick the same sequence of lines.
    QRandomGenerator random(QRandomGenerator::global()->generate());
    WritingAnnouncement writing;
    for (;;) {
        writing.beforeRound();
        CartState cart;
        // Prices of 1.5, 2.5 and 3.5 differ, so money left over from the wrong line shows up in
        // the parent's sums.
        for (int i = 0; i < 3; ++i) {
            CartItem item;
            item.product = CartProduct{.id = QStringLiteral("prd_tea"),
                                       .tenantId = "tnt_demo_0001",
                                       .name = "Çay",
                                       .price = 1.5 + i};
            cart.items << item;
        }
        const Result<OrderEntity> made =
                waitOrThrow(orders.createOrder(cart, "u", "tnt_demo_0001", "u", "U", 0));
        ASSERT_TRUE(made);
        const QList<OrderItemEntity> lines =
                waitOrThrow(terminal.db.getOrderItems(made.value().id()));
        // The line is taken from the store, since the deletion needs its stored id; bounded gives
        // an index from 0 to size - 1.
        const OrderItemEntity line = lines.at(random.bounded(int(lines.size())));
        const OrderCancellations::Outcome outcome = waitOrThrow(cancellations.deleteLine(
                {made.value().id(), line.id(), QStringLiteral("Səhvən əlavə edildi"), cashier}));
        ASSERT_EQ(outcome.kind, OrderCancellations::Outcome::Kind::deleted);
    }
}

} // namespace
