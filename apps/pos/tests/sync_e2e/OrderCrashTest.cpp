/*
 * Kills a child process again and again while it changes orders in a store on disk, and after each
 * kill checks that the store agrees with itself. The parent test runs OrderCrashChild with the
 * store's path in an environment variable, then opens the same store and passes it to
 * checkOrderStore. That function rebuilds from the sync queue which lines each order should have
 * and compares them with the lines stored. The runs share one store, so each check also covers the
 * orders of earlier runs.
 */
#include "fixtures/KilledChild.h"
#include "fixtures/ProgramPrintPeers.h"
#include "fixtures/DemoSync.h"

#include "BuildFlavour.h"

#include "fixtures/CatalogSeed.h"

#include "orders/Money.h"
#include "core/orders/OrderService.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

// A terminal killed at any moment while it creates, extends and deletes
// orders leaves every order with exactly the lines its unsent entries name,
// the money of those lines and its status change queued, and no entry
// without its order.
namespace {

// Unless this is set the child test skips itself, so an ordinary run of all tests does not enter
// its endless loop.
const char *kOrderStoreVariable = "VELMORA_ORDER_CRASH_CHILD_STORE";

const int kOrderRuns = sanitizedBuild() ? 3 : 8;

// A payload that is not JSON or has no "items" gives an empty list. An item without a clientItemId
// gives an empty string, which then shows up as a difference from the stored lines.
QStringList itemIds(const QString &payload)
{
    QStringList ids;
    const QJsonArray items =
            QJsonDocument::fromJson(payload.toUtf8()).object().value("items").toArray();
    for (const QJsonValue &item : items)
        ids << item.toObject().value("clientItemId").toString();
    return ids;
}

// Returns one text per fault, and an empty list for a sound store. It relies on the queue still
// holding every entry since the first order, which is so because the child sends nothing. For
// example, a create with lines a, b, c, an addition of d, e and a delete of b must leave a, c, d,
// e.
QStringList checkOrderStore(AppDatabase &db, int *orderCount)
{
    QStringList faults;
    const QList<OrderEntity> orders = waitOrThrow(db.orders().select());
    *orderCount = int(orders.size());
    QHash<QString, QStringList> sent; // order id -> item ids of its entries
    QHash<QString, int> creates;
    QSet<QString> statusChanged; // orders with a status entry
    // The replay needs additions before their deletes: removeOne does nothing for an id not yet
    // listed, and a later addition would then leave it in.
    for (const SyncQueueEntity &entry : waitOrThrow(db.syncQueue().select())) {
        const QJsonObject payload = QJsonDocument::fromJson(entry.payload().toUtf8()).object();
        if (entry.entityType() == QLatin1String("order_status")) {
            statusChanged.insert(entry.clientId());
            continue;
        }
        // A create entry has the order's id as its own clientId; the entries for items name the
        // order inside the payload.
        const QString orderId = entry.entityType() == QLatin1String("order")
                ? entry.clientId()
                : payload.value("orderId").toString();
        if (entry.entityType() == QLatin1String("order"))
            ++creates[orderId];
        if (entry.operation() == QLatin1String("delete")) {
            for (const QJsonValue &id : payload.value("itemIds").toArray())
                sent[orderId].removeOne(id.toString());
            continue;
        }
        // This also makes a map entry for an order that is not in the store, which is how orphans
        // are found after the loop.
        sent[orderId] += itemIds(entry.payload());
    }
    QSet<QString> orderIds;
    for (const OrderEntity &order : orders) {
        orderIds.insert(order.id());
        // Its money is that of its lines as they are (no order discounts here).
        double gross = 0, net = 0;
        // The subtotal is before line discounts and the total after them, plus the service charge.
        // Undiscounted lines worth 12.5 with a charge of 1 need a subtotal of 12.5 and a total of
        // 13.5.
        for (const OrderItemEntity &line : waitOrThrow(db.getOrderItems(order.id()))) {
            gross += line.unitPrice() * line.quantity();
            net += line.totalAmount();
        }
        if (!Money::equal(order.subtotal(), gross)
            || !Money::equal(order.totalAmount(), net + order.serviceCharge()))
            faults << QStringLiteral("money of %1 is not that of its lines").arg(order.id());
        // A preparing order told the server so.
        if (order.status() == QLatin1String("PREPARING") && !statusChanged.contains(order.id()))
            faults << "status change not queued for " + order.id();
        if (creates.value(order.id()) != 1)
            faults << QStringLiteral("%1 create entries for %2")
                              .arg(creates.value(order.id()))
                              .arg(order.id());
        QStringList lines;
        for (const OrderItemEntity &line : waitOrThrow(db.getOrderItems(order.id())))
            lines << line.id();
        // take() also removes the order from the map, so whatever is left after the loop belongs
        // to no stored order.
        QStringList named = sent.take(order.id());
        lines.sort();
        named.sort();
        if (lines != named)
            faults << "lines and entries differ for " + order.id();
        // Every order counts as open here, since the child never closes one.
        if (order.tableId()) {
            const auto table = waitOrThrow(db.restaurantTables().getSingleOrNull(
                    db.restaurantTables().col("id").eq(*order.tableId())));
            if (!table || table->status() != QLatin1String("OCCUPIED"))
                faults << "table of an open order not occupied: " + order.id();
        }
    }
    for (const QString &orphan : sent.keys())
        faults << "entry without its order: " + orphan;
    for (const QString &orphan : statusChanged - orderIds)
        faults << "status entry without its order: " + orphan;
    return faults;
}

TEST(OrderCrash, KilledWhileChangingOrdersItLeavesNoHalfWrittenChange)
{
    QTemporaryDir dir;
    const QString store = dir.filePath("velmora.sqlite");
    {
        // Seeded in its own scope, so the store is closed again before the first child opens it.
        AppDatabase db(store);
        CatalogSeed::loadInto(db);
    }
    int lastOrders = 0;
    for (int run = 0; run < kOrderRuns; ++run) {
        SCOPED_TRACE(run);
        const KilledChildRun child = runChildUntilKilled(QStringLiteral("OrderCrashChild.*"),
                                                         {{kOrderStoreVariable, store}}, 20, 400);
        ASSERT_TRUE(child.started) << child.output.toStdString();

        AppDatabase db(store);
        int orders = 0;
        const QStringList faults = checkOrderStore(db, &orders);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
        // The child never removes an order, so a lower count would mean that committed orders were
        // lost.
        EXPECT_GE(orders, lastOrders);
        lastOrders = orders;
    }
    // Without any order the checks above would pass on an empty store and prove nothing.
    EXPECT_GT(lastOrders, 0);
}

// The child: creates, extends and deletes orders offline until it is killed.
TEST(OrderCrashChild, ChangesOrdersUntilKilled)
{
    const QString store = qEnvironmentVariable(kOrderStoreVariable);
    if (store.isEmpty())
        GTEST_SKIP() << "runs only as the child of OrderCrash";
    // Nothing is pushed: the network stays off.
    DemoSync terminal(QStringLiteral("http://127.0.0.1:9/api/v1"), QStringLiteral("token"), store);
    terminal.network.kinds = {"none"};
    QuietTones tones;
    PrintingOrderService orders(terminal.db, *terminal.service, programApi(), tones,
                                programPrintPeers());
    const QStringList products{"prd_tea", "prd_ayran", "prd_kebab", "prd_dolma"};
    const QStringList tables{"tbl_salon_1", "tbl_salon_2", "tbl_salon_10"};
    QRandomGenerator random(QRandomGenerator::global()->generate());
    const auto cartOf = [&](int lines) {
        CartState cart;
        for (int i = 0; i < lines; ++i) {
            CartItem item;
            item.product = CartProduct{.id = products.at(random.bounded(int(products.size()))),
                                       .tenantId = "tnt_demo_0001",
                                       .categoryId = QStringLiteral("cat_hot"),
                                       .name = "Item",
                                       .price = 2.5};
            cart.items << item;
        }
        return cart;
    };
    WritingAnnouncement writing;
    // Ends only by the kill or by a failed assertion, which returns from the test.
    for (;;) {
        writing.beforeRound();
        CartState cart = cartOf(3);
        cart.tableId = tables.at(random.bounded(int(tables.size())));
        // The last argument is the service charge as an amount, not a percentage.
        ASSERT_TRUE(waitOrThrow(orders.createOrder(cart, "u", "tnt_demo_0001", "u", "U", 1)));
        const QList<OrderEntity> open = waitOrThrow(terminal.db.orders().select());
        // Drawn from all stored orders, those of earlier runs included. The order just created
        // keeps the list from being empty, as the random index needs.
        const OrderEntity target = open.at(random.bounded(int(open.size())));
        ASSERT_TRUE(waitOrThrow(orders.addItemsToOrder(cartOf(2), target)));
        // Read after the addition, so there are at least two lines to choose from and the delete
        // cannot leave the order empty.
        const QList<OrderItemEntity> lines = waitOrThrow(terminal.db.getOrderItems(target.id()));
        ASSERT_TRUE(waitOrThrow(orders.deleteOrderItemLocal(
                lines.at(random.bounded(int(lines.size()))), target.id())));
    }
}

} // namespace
