/*
 * Kills a child copy of this program while it sends and changes orders, then checks the store it
 * left behind. The parent test seeds the store once and passes its path to the child in an
 * environment variable. After each kill it opens the store itself and collects faults. The check
 * replays the sync queue in id order to work out what the order rows and lines should say, then
 * compares sent lines with the printed_batches ledger. The store is kept between runs, so later
 * children carry on from whatever state the earlier kills left.
 */
#include "fixtures/KilledChild.h"
#include "fixtures/DemoSync.h"
#include "fixtures/ProgramPrintPeers.h"

#include "fixtures/CatalogSeed.h"

#include "BuildFlavour.h"
#include "FakeRawPrinter.h"

#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "core/orderprinting/KitchenSend.h"
#include "core/orders/OrderService.h"
#include "orders/RestaurantSettings.h"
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

// A terminal killed at any moment while it sends orders to the kitchen and
// moves them on leaves every stored status change with exactly one queue
// entry, every line "SENT" exactly when an entry tells the server so, and no
// line "SENT" unless the duplicate-print guard confirmed it on
// every station it goes to (so a line is never taken for printed while its
// ticket could still be taken back).
namespace {

// Set by the parent for its child. Its absence is how the child test knows it was started as part
// of an ordinary run.
const char *kKitchenSendStoreVariable = "VELMORA_KITCHEN_SEND_CRASH_CHILD_STORE";
const QStringList kSalonTables{"tbl_salon_1", "tbl_salon_2", "tbl_salon_10"};
// Product, its name and the category the demo menu gives it.
struct MenuLine
{
    // The child also uses the id as the product's name in its carts.
    const char *id;
    const char *category;
};
const QList<MenuLine> kMenu{{"prd_plov", "cat_hot"},
                            {"prd_shepherd", "cat_salads"},
                            {"prd_tea", "cat_drinks"},
                            {"prd_baklava", "cat_desserts"}};

// Each run starts a whole process and lets it write for up to 1.5 seconds, so sanitized builds do
// fewer.
const int kKitchenSendRuns = sanitizedBuild() ? 3 : 8;

// Hot food in the kitchen, drinks at the bar, salads at both, desserts from
// the counter.
PrintRoutingConfig routing()
{
    PrintRoutingConfig config;
    // Each station is an id and a display name. Categories and station printers refer to the id,
    // while the ledger keys checked below hold the name in lower case.
    config.stations = {{"kitchen", "Mətbəx"}, {"bar", "Bar"}};
    config.categoryStation = {{"cat_hot", "kitchen"},
                              {"cat_drinks", "bar"},
                              {"cat_salads", "kitchen|bar"},
                              {"cat_desserts", PrintRoutingConfig::kCashierOnly}};
    return config;
}

// Returns every broken rule as text instead of asserting, so one failed run shows all of them.
// `changeCount` receives the number of status entries that follow a create entry, and `sentCount`
// the number of lines stored as "SENT", counter-only lines included.
QStringList checkKitchenSendStore(AppDatabase &db, int *changeCount, int *sentCount)
{
    QStringList faults;
    *changeCount = 0;
    *sentCount = 0;
    QHash<QString, QString> replayed; // order id -> status its entries give
    QSet<QString> toldSent;           // the lines the server is told went to the kitchen
    // Ascending id is the order in which entries were queued, and the replay depends on it: an
    // entry that comes before its order's create entry has to show up as a fault.
    for (const SyncQueueEntity &entry :
         waitOrThrow(db.syncQueue().select(Query{.orderBy = {db.syncQueue().col("id").asc()}}))) {
        const QString kind = entry.entityType() + ' ' + entry.operation();
        if (kind == QLatin1String("order create")) {
            if (replayed.contains(entry.clientId()))
                faults << "a second create entry for " + entry.clientId();
            // A new order counts as "OPEN" without a status entry of its own, so a row still
            // "OPEN" with just its create entry is correct.
            replayed.insert(entry.clientId(), QStringLiteral("OPEN"));
            continue;
        }
        if (kind == QLatin1String("order_items update")) {
            const QJsonObject payload = QJsonDocument::fromJson(entry.payload().toUtf8()).object();
            if (!replayed.contains(payload.value("orderId").toString()))
                faults << "lines told sent before or without their order: " + entry.clientId();
            // These ids are the lines' client item ids, the same key the line check below builds.
            for (const QJsonValue &id : payload.value("itemIds").toArray())
                toldSent.insert(id.toString());
            continue;
        }
        if (kind != QLatin1String("order_status update")) {
            faults << "an unexpected entry: " + kind;
            continue;
        }
        if (!replayed.contains(entry.clientId())) {
            faults << "a status entry before or without its order: " + entry.clientId();
            // Not recorded in `replayed`, or the missing create entry would be hidden from the
            // check of the order rows.
            continue;
        }
        const QString status = QJsonDocument::fromJson(entry.payload().toUtf8())
                                       .object()
                                       .value("status")
                                       .toString();
        // The child never sets the status an order has: a repeat is a doubled entry.
        if (replayed.value(entry.clientId()) == status)
            faults << "a status entry repeats the one before it: " + entry.clientId();
        // The last entry wins. Create, then "PREPARING", then "READY" leaves "READY" here and adds
        // 2 to the count, and the order row must then read "READY" too.
        replayed.insert(entry.clientId(), status);
        ++*changeCount;
    }
    for (const OrderEntity &row : waitOrThrow(db.orders().select())) {
        if (!replayed.contains(row.id())) {
            faults << "an order without its create entry: " + row.id();
            continue;
        }
        // Taken out rather than read, so what remains after this loop is exactly the entries whose
        // order row does not exist.
        const QString fromEntries = replayed.take(row.id());
        if (fromEntries != row.status())
            faults << QStringLiteral("%1 stored as %2 but its entries say %3")
                              .arg(row.id(), row.status(), fromEntries);
    }
    for (const QString &orphan : replayed.keys())
        faults << "entries without their order: " + orphan;

    QHash<QString, QString> categoryOf;
    for (const MenuLine &item : kMenu)
        categoryOf.insert(item.id, item.category);
    QHash<QString, qint64> ledger;
    for (const SqlRow &row : waitOrThrow(
                 db.customSelect(QStringLiteral("SELECT key, printed_at FROM printed_batches"))))
        ledger.insert(row.value("key").toString(), row.value("printed_at").toLongLong());
    const PrintRoutingConfig routes = routing();
    for (const OrderItemEntity &line : waitOrThrow(db.orderItems().select())) {
        // Falls back to the row id when a line has no client item id or an empty one.
        const QString key = line.clientItemId() && !line.clientItemId()->isEmpty()
                ? *line.clientItemId()
                : line.id();
        // The line's change and the entry that tells the server commit together.
        if ((line.status() == QLatin1String("SENT")) != toldSent.contains(key))
            faults << QStringLiteral("line %1 is %2 but the server is %3 it went to the kitchen")
                              .arg(line.id(), line.status(),
                                   toldSent.contains(key) ? "told" : "not told");
        if (line.status() != QLatin1String("SENT"))
            continue;
        // Counted before the counter-only lines are passed over. Those need the entry that tells
        // the server, but no printer claim.
        ++*sentCount;
        const QStringList stations = routes.stationsForCategory(categoryOf.value(line.productId()));
        if (stations.first() == PrintRoutingConfig::kCashierOnly)
            continue;
        // A line sent to several stations needs a claim on each. A "prd_shepherd" line is in
        // cat_salads, routed to "kitchen|bar", so both "item|mətbəx|<key>" and "item|bar|<key>"
        // must be in the ledger.
        for (const QString &station : stations) {
            QString title;
            for (const PrintStation &s : routes.stations)
                if (s.id == station)
                    title = s.name;
            const QString ledgerKey = QStringLiteral("item|") + title.toLower() + '|' + key;
            // A missing key and a printed_at of 0 are treated alike: neither confirms that the
            // ticket was printed.
            if (ledger.value(ledgerKey, 0) == 0)
                faults << QStringLiteral("line %1 is SENT without a confirmed claim on %2")
                                  .arg(line.id(), title);
        }
    }
    return faults;
}

TEST(KitchenSendCrash, KilledWhileSendingToTheKitchenLeavesNoLineSentWithoutItsTicket)
{
    QTemporaryDir dir;
    const QString store = dir.filePath("velmora.sqlite");
    {
        // Closed again at the end of this block, before the first child opens the file. The child
        // does not seed the catalog itself.
        AppDatabase db(store);
        CatalogSeed::loadInto(db);
    }
    int lastChanges = 0;
    int lastSent = 0;
    for (int run = 0; run < kKitchenSendRuns; ++run) {
        SCOPED_TRACE(run);
        // The kill comes 50 to 1499 ms after the child reports that it is writing, so process
        // start-up does not use up the window and the moment differs from run to run.
        const KilledChildRun child =
                runChildUntilKilled(QStringLiteral("KitchenSendCrashChild.*"),
                                    {{kKitchenSendStoreVariable, store}}, 50, 1500);
        ASSERT_TRUE(child.started) << child.output.toStdString();

        AppDatabase db(store);
        int changes = 0;
        int sent = 0;
        const QStringList faults = checkKitchenSendStore(db, &changes, &sent);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
        // Entries pile up in the shared store, so a smaller count than after the run before means
        // that committed entries were lost.
        EXPECT_GE(changes, lastChanges);
        lastChanges = changes;
        lastSent = sent;
    }
    // Without these two the test would also pass if no child ever got as far as a status change or
    // a sent line, since an empty store has no faults.
    EXPECT_GT(lastChanges, 0);
    EXPECT_GT(lastSent, 0);
}

// The child: takes orders, sends them to the kitchen (the bar's printer now
// and then unreachable) and moves them on, offline, until it is killed. It
// never sets the status an order already has.
TEST(KitchenSendCrashChild, SendsOrdersUntilKilled)
{
    const QString store = qEnvironmentVariable(kKitchenSendStoreVariable);
    // The loop below has no exit of its own, so without this skip an ordinary run of the program
    // would hang here.
    if (store.isEmpty())
        GTEST_SKIP() << "runs only as the child of KitchenSendCrash";
    DemoSync terminal(QStringLiteral("http://127.0.0.1:9/api/v1"), QStringLiteral("token"), store);
    terminal.network.kinds = {"none"};
    QuietTones tones;
    PrintDispatch::NetworkSettings quick;
    // Waits asked of the print settings end at once, so the short time before the kill goes into
    // writes and not into pauses.
    quick.sleep = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
    const OrderReceipts::PrintPeers program = programPrintPeers();
    PrintingOrderService orders(terminal.db, *terminal.service, programApi(), tones,
                                {.ekassa = program.ekassa,
                                 .events = terminal.events,
                                 .directPrinter = program.directPrinter,
                                 .bridge = program.bridge,
                                 .drawer = program.drawer,
                                 .dispatch = program.dispatch,
                                 .network = quick});
    KitchenSend sends(terminal.db, orders,
                      {.events = terminal.events,
                       .directPrinter = program.directPrinter,
                       .dispatch = program.dispatch,
                       .network = quick});
    FakeRawPrinter kitchen, bar;
    FakeRawPrinter broken(FakeRawPrinter::Options{.mode = FakeRawPrinterMode::refuse});
    const auto target = [](const FakeRawPrinter &printer) {
        return QStringLiteral("network:127.0.0.1:%1").arg(printer.port());
    };
    QRandomGenerator random(QRandomGenerator::global()->generate());
    // Needs a list with at least one element. The open orders are picked from only after the size
    // check in the loop.
    const auto pick = [&](const auto &list) { return list.at(random.bounded(int(list.size()))); };
    QVariantList openWords;
    for (OrderStatus status : kOpenOrderStatuses)
        openWords << orderStatusWord(status);
    const auto sendToKitchen = [&](const OrderEntity &order) {
        HardwareConfig config;
        config.printerMode = PrinterMode::usb;
        // About one send in four finds the bar refusing while the kitchen still prints, which
        // leaves orders with some lines sent and others not.
        config.stationPrinters = {{"kitchen", target(kitchen)},
                                  {"bar", target(random.bounded(4) == 0 ? broken : bar)}};
        const Result<bool> sent = waitOrThrow(
                sends.sendToKitchen(config, waitOrThrow(terminal.db.getOrderItems(order.id())),
                                    order, routing(), RestaurantSettings{}, true));
        // Asks only that the call did not fail. The value inside is not checked, since the bar may
        // have been unreachable.
        ASSERT_TRUE(sent);
    };

    WritingAnnouncement writing;
    for (;;) {
        writing.beforeRound();
        const QList<OrderEntity> open = waitOrThrow(terminal.db.orders().select(
                Query{terminal.db.orders().col("status").isIn(openWords)}));
        // Keeps at least three orders to choose from. Beyond that, about one round in four still
        // adds a new one, so creation and status changes stay mixed.
        if (open.size() < 3 || random.bounded(4) == 0) {
            CartState cart;
            // One to three lines, and the same product may be drawn twice.
            for (int i = 0, n = 1 + random.bounded(3); i < n; ++i) {
                const MenuLine item = pick(kMenu);
                CartItem line;
                line.product = CartProduct{.id = item.id,
                                           .tenantId = "tnt_demo_0001",
                                           .categoryId = QString::fromLatin1(item.category),
                                           .name = item.id,
                                           .price = 2.0};
                cart.items << line;
            }
            cart.tableId = pick(kSalonTables);
            const Result<OrderEntity> created =
                    waitOrThrow(orders.createOrder(cart, "u", "tnt_demo_0001", "u", "U", 0));
            ASSERT_TRUE(created);
            sendToKitchen(created.value());
            continue;
        }
        const OrderEntity order = pick(open);
        const QString status = order.status();
        switch (random.bounded(4)) {
        case 0:
            // Sent again, from any status but "PREPARING": only what is missing prints.
            if (status != QLatin1String("PREPARING"))
                sendToKitchen(order);
            break;
        case 1: {
            // Cannot repeat a status: "READY" moves to served, and anything else moves to ready.
            // The store check relies on this when it reports repeats as doubled entries.
            const OrderStatus next =
                    status == QLatin1String("READY") ? OrderStatus::served : OrderStatus::ready;
            ASSERT_TRUE(waitOrThrow(orders.updateStatus(order.id(), next)));
            break;
        }
        // Draws 2 and 3 both end here, so about half of the picks close an order, split evenly
        // between paying and voiding.
        default:
            if (random.bounded(2) == 0)
                ASSERT_TRUE(waitOrThrow(orders.updateStatus(order.id(), OrderStatus::paid)));
            else
                ASSERT_TRUE(waitOrThrow(orders.voidOrder("u", order.id(), QStringLiteral("r"))));
            break;
        }
    }
}

} // namespace
