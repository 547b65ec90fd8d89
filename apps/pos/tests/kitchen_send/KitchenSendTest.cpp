// The kitchen send: which lines go on which station's ticket, what becomes of
// them when a ticket prints or fails, and that a send never prints a line
// twice on a station.
#include "fixtures/KitchenSendFixture.h"

#include "printing/ThermalPrinterService.h"
#include "core/sync/OrderPayloads.h"
#include "fixtures/ProgramServices.h"

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

// Expected tickets are written in this order, whatever order the lines were placed in: an order of
// salad, drink, hot is read back from the grill as "hot,salad" and from the bar as "salad,drink".
// A product missing here could not be named in an expectation, so a new test product belongs in
// this list too.
const QStringList kProducts{"hot", "salad", "drink", "cake", "plain", "ghost"};

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class KitchenSendTest : public KitchenSendFixture
{
};

// Runs one send per row and checks it from four sides: the returned value, the tickets on the
// three printers, the journal's labels and the lines marked "SENT". A line counts as sent once its
// tickets have printed on all its stations, or when its station prints no ticket at all.
TEST_F(KitchenSendTest, LinesGoToTheirStationsAndBecomeSentWhenTheirTicketsPrinted)
{
    // The defaults describe the ordinary send: routed, automatic tickets on, printers that accept,
    // a true result. A row names just what differs. Expectations left out are still checked, so a
    // row without .bar claims that the bar printer got no ticket.
    struct Case
    {
        const char *name;
        QStringList products;
        bool routed = true;
        bool autoPrint = true;
        QStringList alreadySent = {};
        bool barRefuses = false;
        bool kitchenRefuses = false;
        // The value inside a successful Result. It is true when nothing is left undone, which
        // includes having nothing to print, and false when a ticket failed.
        bool result = true;
        // Per printer, the products of each ticket it got.
        QStringList grill = {};
        QStringList bar = {};
        QStringList kitchen = {};
        QStringList labels = {}; // journalled, oldest first
        QStringList sentAfter = {};
    };
    const QString main = kMainKitchenTitle + " bileti";
    // With routing, hot goes to the grill, drink to the bar, salad to both, and cake to a counter
    // that prints nothing. So for salad and hot with a refusing bar, the grill prints "hot,salad",
    // but only hot becomes sent: salad still owes the bar its ticket.
    const QList<Case> cases{
            {.name = "automatic tickets off: nothing prints, nothing is sent",
             .products = {"hot", "drink"},
             .autoPrint = false},
            {.name = "every line sent already: nothing prints",
             .products = {"hot", "drink"},
             .alreadySent = {"hot", "drink"},
             .sentAfter = {"hot", "drink"}},
            {.name = "without routing: one main-kitchen ticket of every unsent line",
             .products = {"hot", "drink", "cake", "salad"},
             .routed = false,
             .alreadySent = {"salad"},
             .kitchen = {"hot,drink,cake"},
             .labels = {main},
             .sentAfter = {"hot", "drink", "cake", "salad"}},
            {.name = "without routing, the kitchen printer fails: nothing is sent",
             .products = {"hot", "drink"},
             .routed = false,
             .kitchenRefuses = true,
             .result = false,
             .labels = {main + " (failed)"}},
            {.name = "two stations in the order they first occur, a shared line on both",
             .products = {"drink", "salad", "hot"},
             .grill = {"hot,salad"},
             .bar = {"salad,drink"},
             .labels = {"Bar bileti", "Grill bileti"},
             .sentAfter = {"hot", "salad", "drink"}},
            {.name = "a counter line is sent without a ticket even when another station fails",
             .products = {"cake", "drink", "hot"},
             .barRefuses = true,
             .result = false,
             .grill = {"hot"},
             .labels = {"Bar bileti (failed)", "Grill bileti"},
             .sentAfter = {"hot", "cake"}},
            {.name = "a shared line stays unsent while one of its stations failed",
             .products = {"salad", "hot"},
             .barRefuses = true,
             .result = false,
             .grill = {"hot,salad"},
             .labels = {"Grill bileti", "Bar bileti (failed)"},
             .sentAfter = {"hot"}},
            {.name = "unmapped categories and unknown products go to the main kitchen",
             .products = {"plain", "ghost", "hot"},
             .grill = {"hot"},
             .kitchen = {"plain,ghost"},
             .labels = {main, "Grill bileti"},
             .sentAfter = {"hot", "plain", "ghost"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // The journal belongs to the program, not to a row. Without this the labels of earlier
        // rows would count against this row's expected labels.
        programPrintJournal().clear();
        // The printers are made anew in each pass, so their tickets count from zero and no row
        // sees those of the row before it.
        FakeRawPrinter grill;
        FakeRawPrinter bar(FakeRawPrinter::Options{
                .mode = c.barRefuses ? FakeRawPrinterMode::refuse : FakeRawPrinterMode::takeAll});
        FakeRawPrinter kitchen(FakeRawPrinter::Options{.mode = c.kitchenRefuses
                                                               ? FakeRawPrinterMode::refuse
                                                               : FakeRawPrinterMode::takeAll});
        const OrderEntity placed = orderOf(c.products);
        // Marks the chosen lines directly in the database, after the order is placed and before
        // the send, as an earlier send would have left them.
        for (const OrderItemEntity &row : lines(placed.id()))
            if (c.alreadySent.contains(row.productId()))
                waitOrThrow(db->orderItems().update(
                        OrderItemsCompanion{.status = QStringLiteral("SENT")},
                        db->orderItems().col("id").eq(row.id())));

        // An empty routing configuration is what "without routing" means here: the lines then
        // share one ticket for the main kitchen instead of being split by category.
        const Result<bool> sent = send(stationPrinters(grill, bar, kitchen), placed,
                                       c.routed ? routing() : PrintRoutingConfig{}, c.autoPrint);

        // Two levels of outcome: a printer that refuses leaves the Result a success holding false,
        // so this assertion passes for the failing rows as well, and the next one tells them
        // apart.
        ASSERT_TRUE(sent) << sent.failure().message.toStdString();
        EXPECT_EQ(sent.value(), c.result);
        // Holds for each row, even with automatic tickets off or a failed printer: the order's
        // change to "PREPARING" does not depend on paper coming out.
        EXPECT_EQ(order(placed.id()).status(), "PREPARING");
        EXPECT_EQ(ticketsOn(grill, kProducts), c.grill);
        EXPECT_EQ(ticketsOn(bar, kProducts), c.bar);
        EXPECT_EQ(ticketsOn(kitchen, kProducts), c.kitchen);
        EXPECT_EQ(printedLabels(), c.labels);
        // Both lists are sorted because the order in which lines are marked is no part of the
        // rule. The journal labels above are compared unsorted, since there the order of the
        // stations is what is tested.
        QStringList expectedSent = c.sentAfter;
        QStringList actualSent = sentProducts(placed.id());
        expectedSent.sort();
        actualSent.sort();
        EXPECT_EQ(actualSent, expectedSent);
    }
}

// A line can carry a send time without being "SENT". Such a line still prints and gets its status,
// but the time it already has must survive; a line without one gets the time of this send.
TEST_F(KitchenSendTest, AMarkedLineKeepsTheTimeOfItsFirstSend)
{
    FakeRawPrinter grill, bar, kitchen;
    const OrderEntity placed = orderOf({"hot", "drink"});
    const QDateTime earlier(QDate(2025, 1, 2), QTime(10, 0));
    const OrderItemEntity pulled = lines(placed.id()).at(0);
    // Sets the time alone and leaves the status as it was, so the send below still has this line
    // to mark.
    waitOrThrow(db->orderItems().update(OrderItemsCompanion{.sentAt = earlier},
                                        db->orderItems().col("id").eq(pulled.id())));

    // One second of slack, so that a stored time which lost its fraction of a second does not seem
    // to lie before the send.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(send(stationPrinters(grill, bar, kitchen), placed, routing()).value());

    for (const OrderItemEntity &row : lines(placed.id())) {
        SCOPED_TRACE(row.productId().toStdString());
        EXPECT_EQ(row.status(), "SENT");
        if (row.id() == pulled.id())
            EXPECT_EQ(row.sentAt(), earlier);
        else
            EXPECT_TRUE(row.sentAt() && *row.sentAt() >= before);
    }
}

// A layout that fails on one station is that station's failure alone: the
// others print, its claims go, the operator learns of it, and the next send
// prints just what is missing.
TEST_F(KitchenSendTest, AStationWhoseLayoutFailsLeavesItsLinesForTheNextSend)
{
    FakeRawPrinter grill, bar, kitchen;
    // The layout function below holds a reference to this flag, so clearing it later repairs the
    // bar for the second send without installing new print peers.
    bool barBroken = true;
    // Stands in front of the real layout and breaks the bar's ticket alone. The exception is
    // thrown inside a coroutine, so it reaches the sender where the task is awaited, not where it
    // is created.
    usePrintPeers([&barBroken](PrintLayout layout, QList<PrintOrderLine> lines, QString title,
                               PrintOrder order, int paperWidth, bool showOrderRef,
                               std::optional<QString> tableLabel,
                               std::optional<QString> waiterName) -> QCoro::Task<QByteArray> {
        if (barBroken && title == QLatin1String("Bar"))
            throw std::runtime_error("layout broke");
        co_return co_await ThermalPrinterService::buildKotBytes(
                layout, lines, title, order, paperWidth, showOrderRef, tableLabel, waiterName);
    });
    const OrderEntity placed = orderOf({"salad", "drink", "hot"});
    const HardwareConfig config = stationPrinters(grill, bar, kitchen);

    // Salad is due on grill and bar, drink on the bar, hot on the grill. With the bar's layout
    // broken, the grill still prints "hot,salad", yet hot is the one line that ends up sent.
    const Result<bool> first = send(config, placed, routing());
    // The exception must not turn the whole send into a failed Result; it shows as the value
    // false, just as a refusing printer does.
    ASSERT_TRUE(first);
    EXPECT_FALSE(first.value());
    EXPECT_EQ(ticketsOn(grill, kProducts), QStringList{"hot,salad"});
    // The layout is built before the printer is contacted, so a broken layout leaves the bar
    // without even a connection.
    EXPECT_EQ(bar.connectionCount(), 0);
    EXPECT_EQ(sentProducts(placed.id()), QStringList{"hot"});
    const QList<DiagEntry> diagnostics = newDiagnostics();
    // Stops the test here if nothing was logged, because the lines below read the first entry.
    ASSERT_FALSE(diagnostics.isEmpty());
    EXPECT_EQ(diagnostics.first().category, "printer");
    EXPECT_EQ(diagnostics.first().level, "error");
    EXPECT_TRUE(diagnostics.first().message.contains("Bar"));
    EXPECT_EQ(diagnostics.first().details, "layout broke");
    // Waits for the work that runs apart from the send to end before the alerts are read;
    // otherwise an alert still on its way would look like a missing one.
    ASSERT_TRUE(settle([] { return detachedTasksRunning() == 0; }));
    EXPECT_EQ(alertMessages(), QStringList{"order_error: KOT çap olunmadı (local)"});
    // The grill's claims are confirmed, the bar's are gone.
    for (const auto &[key, confirmed] : ledgerRows().asKeyValueRange()) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(key.startsWith("item|grill|"));
        EXPECT_TRUE(confirmed);
    }

    barBroken = false;
    // Salad is still unsent and belongs to both stations, so this send must tell them apart: the
    // grill's confirmed claim keeps salad off a second grill ticket, while the bar prints it
    // together with drink.
    const Result<bool> second = send(config, placed, routing());
    ASSERT_TRUE(second);
    EXPECT_TRUE(second.value());
    EXPECT_EQ(ticketsOn(grill, kProducts), QStringList{"hot,salad"}) << "nothing twice";
    EXPECT_EQ(ticketsOn(bar, kProducts), QStringList{"salad,drink"});
    QStringList sent = sentProducts(placed.id());
    sent.sort();
    EXPECT_EQ(sent, (QStringList{"drink", "hot", "salad"}));
}

// The same retry as after a broken layout, but with a printer that refuses. It also shows that the
// retry follows the configuration of the second send: the bar's ticket goes to the printer entered
// there.
TEST_F(KitchenSendTest, AFailedTicketPrintsOnTheNextSend)
{
    FakeRawPrinter grill, kitchen;
    // Held by pointer so that it can be taken down in the middle of the test, while the grill
    // printer lives on and keeps its count of tickets.
    auto bar = std::make_unique<FakeRawPrinter>(
            FakeRawPrinter::Options{.mode = FakeRawPrinterMode::refuse});
    HardwareConfig config = stationPrinters(grill, *bar, kitchen);
    const OrderEntity placed = orderOf({"drink", "hot"});

    EXPECT_FALSE(send(config, placed, routing()).value());
    EXPECT_EQ(sentProducts(placed.id()), QStringList{"hot"});

    bar.reset();
    FakeRawPrinter working;
    // Inserting under an existing key replaces its value, so the bar now points at the working
    // printer and the other stations stay as they were.
    config.stationPrinters.insert("bar", networkTarget(working));
    EXPECT_TRUE(send(config, placed, routing()).value());
    EXPECT_EQ(ticketsOn(working, kProducts), QStringList{"drink"});
    // Still the one ticket from the first send: hot was sent then and must not come out again with
    // the bar's retry.
    EXPECT_EQ(ticketsOn(grill, kProducts), QStringList{"hot"});
    EXPECT_EQ(sentProducts(placed.id()).size(), 2);
}

// Two presses of the send before the first has printed: the second waits for
// the first, finds its lines sent and prints nothing.
TEST_F(KitchenSendTest, ADoublePressPrintsEachTicketOnce)
{
    FakeRawPrinter grill, bar, kitchen;
    const HardwareConfig config = stationPrinters(grill, bar, kitchen);
    const OrderEntity placed = orderOf({"salad", "drink", "hot"});
    // Read once, before either press, and handed to both. The second send therefore gets lines
    // that look unsent and has to find out for itself that they have been printed meanwhile.
    const QList<OrderItemEntity> stale = lines(placed.id());

    // A QCoro task starts running when it is called, up to its first suspension. Both sends are
    // thus under way before either is waited for, which is what makes this a double press and not
    // two sends in a row.
    QCoro::Task<Result<bool>> firstPress =
            kitchenSend->sendToKitchen(config, stale, placed, routing(), settings(), true);
    QCoro::Task<Result<bool>> secondPress =
            kitchenSend->sendToKitchen(config, stale, placed, routing(), settings(), true);
    const Result<bool> first = waitOrThrow(std::move(firstPress));
    const Result<bool> second = waitOrThrow(std::move(secondPress));

    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first.value());
    // The second press prints nothing and still reports true, because its lines did reach the
    // kitchen.
    EXPECT_TRUE(second.value());
    EXPECT_EQ(ticketsOn(grill, kProducts), QStringList{"hot,salad"});
    EXPECT_EQ(ticketsOn(bar, kProducts), QStringList{"salad,drink"});
    EXPECT_EQ(sentProducts(placed.id()).size(), 3);
}

// The cashier sends and takes payment at once: the send's turn can come
// after the payment (seen on a loaded terminal). The kitchen still gets its
// ticket, but a closed order keeps its status here and on the server: no
// "PREPARING" goes out after "PAID".
TEST_F(KitchenSendTest, ASendWhoseTurnComesAfterThePaymentLeavesTheOrderClosed)
{
    // Both ways of closing an order are tried, each on a fresh database, since both must withstand
    // the send's change to "PREPARING".
    for (const OrderStatus closed : {OrderStatus::paid, OrderStatus::voided}) {
        SCOPED_TRACE(orderStatusWord(closed).toStdString());
        fresh();
        FakeRawPrinter grill, bar, kitchen;
        const OrderEntity placed = orderOf({"hot"});
        // Closes the order in the database while the copy in "placed" stays as it was before the
        // payment. The send gets that older copy, so it has to look at the stored status to see
        // that the order is closed.
        ASSERT_TRUE(waitOrThrow(orders->updateStatus(placed.id(), closed)));
        const SyncQueueTable &queue = db->syncQueue();
        // Reads the payloads of the queued status changes, oldest first. The second reading is
        // compared with the first as a whole, so an added, dropped or altered entry would show.
        const auto statusEntries = [&] {
            QStringList out;
            for (const SyncQueueEntity &row : waitOrThrow(
                         queue.select(Query{.where = queue.col("entity_type").eq("order_status"),
             .orderBy = {queue.col("id").asc()}})))
                out << row.payload();
            return out;
        };
        // Taken after the closing and before the send, so whatever the closing itself queued is
        // part of the baseline.
        const QStringList before = statusEntries();

        const Result<bool> sent = send(stationPrinters(grill, bar, kitchen), placed, routing());
        ASSERT_TRUE(sent);
        EXPECT_TRUE(sent.value());
        EXPECT_EQ(ticketsOn(grill, kProducts), QStringList{"hot"});
        EXPECT_EQ(waitOrThrow(db->orders().getSingleOrNull(db->orders().col("id").eq(placed.id())))
                          ->status()
                          .toStdString(),
                  orderStatusWord(closed).toStdString());
        EXPECT_EQ(statusEntries().join(' ').toStdString(), before.join(' ').toStdString());
    }
    // An open order still goes to the kitchen's status.
    fresh();
    // The counterpart to the loop: without it, a send that left the status of each order alone
    // would pass as well.
    FakeRawPrinter grill, bar, kitchen;
    const OrderEntity placed = orderOf({"hot"});
    ASSERT_TRUE(send(stationPrinters(grill, bar, kitchen), placed, routing()));
    EXPECT_EQ(waitOrThrow(db->orders().getSingleOrNull(db->orders().col("id").eq(placed.id())))
                      ->status()
                      .toStdString(),
              orderStatusWord(OrderStatus::preparing).toStdString());
}

// The status change comes before the printing. When it cannot be made, the send ends there with a
// failed Result, which is a different answer from the false that a failed ticket gives.
TEST_F(KitchenSendTest, AFailedStatusChangeIsTheSendsFailureAndPrintsNothing)
{
    FakeRawPrinter grill, bar, kitchen;
    OrderEntity ghost = orderOf({"hot"});
    // Read before the rows are deleted, so the send below gets an order and lines that look
    // complete but have nothing behind them in the database.
    const QList<OrderItemEntity> ghostLines = lines(ghost.id());
    waitOrThrow(db->orderItems().deleteWhere(db->orderItems().col("order_id").eq(ghost.id())));
    waitOrThrow(db->orders().deleteWhere(db->orders().col("id").eq(ghost.id())));

    const Result<bool> sent = waitOrThrow(kitchenSend->sendToKitchen(
            stationPrinters(grill, bar, kitchen), ghostLines, ghost, routing(), settings(), true));
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.failure().kind, FailureKind::refused);
    // Hot would print on the grill, so the grill is where a ticket sent too early would show.
    EXPECT_EQ(grill.connectionCount(), 0);
}

// Once the order and its status reached the server, an open-orders pull puts
// the server's copy of each line in place of the local one: the server's id,
// the same client item id, "NEW" while the server has not heard of a ticket.
// A combo line's copies are its parts, under ids made from the line's id.
// Landing while a ticket prints, or between the caller's read of the lines
// and the send, it must not cost the kitchen its ticket nor the printed lines
// their "SENT" (a line left "NEW" is deleted without a chit).
TEST_F(KitchenSendTest, AnOpenOrdersPullThatReplacesTheLinesMidSendLeavesThemSent)
{
    // The two moments differ in what the send can still find. While a ticket prints, the lines
    // were read and claimed under their local ids, and these must be matched to the new rows
    // afterwards. Before the send, the caller's list is already out of date when it arrives.
    enum class PullLands { whileTheTicketPrints, beforeTheSend };
    struct Case
    {
        const char *name;
        bool combo; // hot and drink as one combo line, else a line each
        PullLands when;
        // Per printer, the products of each ticket it got.
        QStringList grill, bar, kitchen;
    };
    // The timing decides what a combo prints. If the pull lands during printing, the combo line is
    // already on its way to the main kitchen as one ticket. If it lands earlier, the send finds
    // the parts, and hot goes to the grill and drink to the bar.
    const QList<Case> cases{
            {"plain lines, while printing",
             false,
             PullLands::whileTheTicketPrints,
             {"hot"},
             {"drink"},
             {}},
            {"plain lines, before the send",
             false,
             PullLands::beforeTheSend,
             {"hot"},
             {"drink"},
             {}},
            // The combo line itself, on the main kitchen's ticket with its parts.
            {"a combo line, while printing",
             true,
             PullLands::whileTheTicketPrints,
             {},
             {},
             {"combo"}},
            // Its parts, each to its own station.
            {"a combo line, before the send",
             true,
             PullLands::beforeTheSend,
             {"hot"},
             {"drink"},
             {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        signIn();
        FakeRawPrinter grill, bar, kitchen;
        OrderEntity placed;
        if (c.combo) {
            addCombo("cmb", "Lunch", 3, {{"hot", 1}, {"drink", 1}});
            placed = create(cart({comboLine("cmb", 3)}, QStringLiteral("tbl_1")));
        } else {
            placed = orderOf({"hot", "drink"});
        }
        // The caller's view of the lines, kept from before the pull. The send gets this list in
        // all rows, even where the rows it describes have been replaced.
        const QList<OrderItemEntity> read = lines(placed.id());
        QJsonArray serverLines;
        // Builds the server's copy of a line. Its id, such as "itm-hot", is new to this terminal;
        // the client item id is what links it to the local line.
        const auto serverLine = [&](const QString &productId, const QString &clientItemId) {
            serverLines << QJsonObject{{"id", "itm-" + productId},
                                       {"clientItemId", clientItemId},
                                       {"productId", productId},
                                       {"productName", "Name " + productId},
                                       {"quantity", 1},
                                       {"unitPrice", 1.5},
                                       {"totalAmount", 1.5},
                                       {"status", "NEW"}};
        };
        if (c.combo) {
            // The number is the part's position in the combo, so hot takes 0 and drink takes 1, as
            // they were given to addCombo. Swapping them would tie the server's lines to the wrong
            // parts.
            serverLine("hot", OrderPayloads::comboComponentItemId(read.first().id(), 0));
            serverLine("drink", OrderPayloads::comboComponentItemId(read.first().id(), 1));
        } else {
            for (const OrderItemEntity &line : read)
                serverLine(line.productId(), *line.clientItemId());
        }
        backend.onJson("GET", "/api/v1/orders/open", 200,
                       QJsonObject{{"data",
                                    QJsonArray{QJsonObject{{"id", "srv-1"},
                                                           {"clientOrderId", placed.id()},
                                                           {"tenantId", kTenant},
                                                           {"status", "PREPARING"},
                                                           {"tableId", "tbl_1"},
                                                           {"orderType", "DINE_IN"},
                                                           {"subtotal", placed.subtotal()},
                                                           {"totalAmount", placed.totalAmount()},
                                                           {"paidAmount", 0},
                                                           {"openedAt", "2025-03-07T10:00:00Z"},
                                                           {"items", serverLines},
                                                           {"payments", QJsonArray()}}}}});
        // The immediate pushes answered (the server's id written back), then the pull.
        const auto pullLands = [this, placed]() -> QCoro::Task<> {
            co_await db->syncQueue().update(SyncQueueCompanion{.status = "processed"},
                                            db->syncQueue().col("status").eq("pending"));
            co_await db->orders().update(OrdersCompanion{.serverId = QStringLiteral("srv-1")},
                                         db->orders().col("id").eq(placed.id()));
            co_await service->pullOpenOrders();
        };
        // The layout runs once per ticket, and hot and drink on two stations make two. This flag
        // lets the pull land at the first of them alone; it is set before the wait, so a second
        // layout running meanwhile does not start another.
        bool pulled = false;
        usePrintPeers([&](PrintLayout layout, QList<PrintOrderLine> printLines, QString title,
                          PrintOrder printed, int paperWidth, bool showOrderRef,
                          std::optional<QString> tableLabel,
                          std::optional<QString> waiterName) -> QCoro::Task<QByteArray> {
            if (!pulled) {
                pulled = true;
                co_await pullLands();
            }
            co_return co_await ThermalPrinterService::buildKotBytes(
                    layout, printLines, title, printed, paperWidth, showOrderRef, tableLabel,
                    waiterName);
        });
        if (c.when == PullLands::beforeTheSend) {
            // Setting the flag by hand keeps the layout function from pulling a second time during
            // the send.
            pulled = true;
            waitOrThrow(pullLands());
        }

        const HardwareConfig config = stationPrinters(grill, bar, kitchen);
        const Result<bool> sent = waitOrThrow(
                kitchenSend->sendToKitchen(config, read, placed, routing(), settings(), true));
        ASSERT_TRUE(sent) << sent.failure().message.toStdString();
        EXPECT_TRUE(sent.value());
        // In the rows where the pull lands during printing, this proves that a layout was really
        // asked for and the pull took place.
        ASSERT_TRUE(pulled);
        QStringList ids;
        for (const OrderItemEntity &row : lines(placed.id()))
            ids << row.id();
        ids.sort();
        // Exactly the two server ids must remain. A local line left beside its server copy, or a
        // combo line beside its parts, would make this list longer.
        EXPECT_EQ(ids, (QStringList{"itm-drink", "itm-hot"})) << "the pull took the lines";
        // The main kitchen's ticket is recognised by the combo's name and not by its parts. A
        // ticket of another kind becomes "other" and fails the comparison below.
        QStringList kitchenTickets;
        for (const QByteArray &bytes : kitchen.connections())
            kitchenTickets << (bytes.contains("Combo cmb") ? "combo" : "other");
        EXPECT_EQ(ticketsOn(grill, kProducts), c.grill);
        EXPECT_EQ(ticketsOn(bar, kProducts), c.bar);
        EXPECT_EQ(kitchenTickets, c.kitchen);
        // In the combo row where the pull lands during printing, one printed line has become two
        // stored ones, and both parts must be marked for the ticket of the combo they came from.
        QStringList sentNow = sentProducts(placed.id());
        sentNow.sort();
        EXPECT_EQ(sentNow, (QStringList{"drink", "hot"}));

        // The next send has nothing left to print.
        const int tickets =
                grill.connectionCount() + bar.connectionCount() + kitchen.connectionCount();
        ASSERT_TRUE(send(config, placed, routing()));
        EXPECT_EQ(grill.connectionCount() + bar.connectionCount() + kitchen.connectionCount(),
                  tickets);
    }
}

// A line that is no longer stored in any form (taken back meanwhile) never
// reached the kitchen: the others print, and the send does not count as done.
TEST_F(KitchenSendTest, ALineNoLongerStoredIsNoSuccess)
{
    FakeRawPrinter grill, bar, kitchen;
    // The combo holds salad and cake, so its parts differ from the two plain lines and would show
    // up as products of their own if they were printed.
    addCombo("cmb", "Lunch", 3, {{"salad", 1}, {"cake", 1}});
    const OrderEntity placed = create(cart(
            {line("hot", 2.0), line("drink", 2.0), comboLine("cmb", 3)}, QStringLiteral("tbl_1")));
    const QList<OrderItemEntity> read = lines(placed.id());
    // Positions 1 and 2 are drink and the combo; hot at 0 stays. The list in "read" still holds
    // all three, so the send is asked for lines that can be found neither by their own id nor as a
    // replacement.
    for (const qsizetype gone : {1, 2})
        waitOrThrow(
                db->orderItems().deleteWhere(db->orderItems().col("id").eq(read.at(gone).id())));

    const Result<bool> sent = waitOrThrow(kitchenSend->sendToKitchen(
            stationPrinters(grill, bar, kitchen), read, placed, routing(), settings(), true));
    ASSERT_TRUE(sent) << sent.failure().message.toStdString();
    // No printer refused anything here. The value is false because two of the lines asked for were
    // not sent, so the caller does not take the order for delivered to the kitchen.
    EXPECT_FALSE(sent.value());
    EXPECT_EQ(ticketsOn(grill, kProducts), QStringList{"hot"});
    EXPECT_EQ(bar.connectionCount() + kitchen.connectionCount(), 0);
    EXPECT_EQ(sentProducts(placed.id()), QStringList{"hot"});
}

// resolveTableNumber: the label tickets, chits and receipts print.
TEST_F(KitchenSendTest, TheTableLabelIsTheNumberAndTheFloorWhenItHasOne)
{
    // Two tables with the same number 5, so that the floor alone makes their labels differ: "
    // Terras " is trimmed and appended, while a floor of blanks counts as none.
    waitOrThrow(db->transaction([this](Session &s) {
        db->restaurantTables().insert(
                s,
                RestaurantTablesCompanion::insert("tbl_terrace", kTenant, "5",
                                                  {.floor = QStringLiteral(" Terras ")}));
        db->restaurantTables().insert(
                s,
                RestaurantTablesCompanion::insert("tbl_blank", kTenant, "5",
                                                  {.floor = QStringLiteral("   ")}));
    }));
    // An unknown id, an empty id and no id at all give no label, rather than an empty one or an
    // error.
    const QList<QPair<std::optional<QString>, std::optional<QString>>> cases{
            {QStringLiteral("tbl_terrace"), QStringLiteral("5 · Terras")},
            {QStringLiteral("tbl_blank"), QStringLiteral("5")},
            {QStringLiteral("tbl_1"), QStringLiteral("1 · Salon")},
            {QStringLiteral("tbl_unknown"), std::nullopt},
            {QString(), std::nullopt},
            {std::nullopt, std::nullopt},
    };
    for (const auto &[tableId, label] : cases) {
        SCOPED_TRACE(tableId.value_or("<none>").toStdString());
        EXPECT_EQ(waitOrThrow(orders->resolveTableNumber(tableId)), label);
    }
}

// A ticket goes over the network transport the service was handed (its
// connect time-out and pauses between attempts), not one the program keeps
// aside for everybody.
TEST_F(KitchenSendTest, ATicketGoesOverTheNetworkTransportTheServiceWasHanded)
{
    // Filled by the sleep function below, so the test can read which pauses the transport asked
    // for without waiting for them.
    QList<std::chrono::milliseconds> pauses;
    PrintNetworkSettings recording = quickNetwork();
    // Notes the pause and finishes at once, so the retries follow each other without delay.
    recording.sleep = [&pauses](std::chrono::milliseconds pause) -> QCoro::Task<> {
        pauses.append(pause);
        co_return;
    };
    usePrintPeers({}, recording);
    FakeRawPrinter grill, bar;
    // Without routing, hot goes to the main kitchen, so this is the printer that must refuse for
    // the transport to try again.
    FakeRawPrinter kitchen(FakeRawPrinter::Options{.mode = FakeRawPrinterMode::refuse});
    const OrderEntity placed = orderOf({"hot"});

    const Result<bool> sent =
            send(stationPrinters(grill, bar, kitchen), placed, PrintRoutingConfig{});
    ASSERT_TRUE(sent) << sent.failure().message.toStdString();
    EXPECT_FALSE(sent.value());
    // Two pauses between attempts mean three attempts: one at once, one after 500 ms, one after
    // 1000 ms more. Had the ticket gone over another transport, nothing would have been recorded
    // here.
    EXPECT_EQ(pauses,
              (QList<std::chrono::milliseconds>{std::chrono::milliseconds(500),
                                                std::chrono::milliseconds(1000)}));
}

} // namespace
