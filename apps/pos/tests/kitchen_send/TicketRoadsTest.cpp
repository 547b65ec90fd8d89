// Which road a kitchen ticket takes to its printer (the direct network
// printer, the terminal's own dispatch, a print-service queue or the print
// bridge), for sends and reprints, and what a reprint prints.
#include "fixtures/KitchenSendFixture.h"

#include "DisposableCupsd.h"

#include "printing/ThermalPrinterService.h"
#include "fixtures/ProgramServices.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

// The order in which a ticket's products are written in the expectations: lines placed as salad,
// then hot are read back as "hot,salad".
const QStringList kRoadProducts{"hot", "salad", "drink", "cake", "plain"};

// One print service for the whole suite: libcups keeps its server per thread,
// and the dispatch calls it from pool threads that outlive a single test.
class TicketRoadsTest : public KitchenSendFixture
{
protected:
    // Starts the print service when nothing it needs is missing. Otherwise the pointer stays empty
    // and the tests go on without it, leaving out the rows that need a queue.
    static void SetUpTestSuite()
    {
        if (DisposableCupsd::missingReason().isEmpty())
            s_cupsd = std::make_unique<DisposableCupsd>();
    }
    // Ends the service with the suite instead of leaving it to the destruction of static objects
    // when the program exits.
    static void TearDownTestSuite() { s_cupsd.reset(); }

    // After the fixture's own preparation, the program's bridge client is pointed at a local
    // server that accepts each print request. A ticket on the bridge road can then be counted as a
    // request to /print.
    void SetUp() override
    {
        KitchenSendFixture::SetUp();
        bridge.onJson("POST", "/print", 200, QJsonObject{{"ok", true}});
        programPrintBridge().setBaseUrl(bridge.baseUrl());
    }

    // Asks for both a service object and a running one, so a service that was made but did not
    // start also counts as absent.
    static bool haveCups() { return s_cupsd && s_cupsd->isRunning(); }

    FakeBackend bridge;
    static std::unique_ptr<DisposableCupsd> s_cupsd;
};

// The definition of the static member declared in the class; it starts out empty until the suite
// is set up.
std::unique_ptr<DisposableCupsd> TicketRoadsTest::s_cupsd;

// Sends or reprints one order per row and finds the road by looking at which endpoint was reached.
// A row passes when its own road was used and no other.
TEST_F(TicketRoadsTest, EachTicketTakesTheRoadItsModeAndTargetsGive)
{
    // One printer for each road that ends at a network port; the bridge is the fourth road. They
    // live through all rows, which is why the checks below work with differences and not with
    // totals.
    FakeRawPrinter direct, dispatched, queued;
    const bool cups = haveCups();
    if (cups)
        ASSERT_TRUE(s_cupsd->addRawQueue("KitchenQ", queued.port()))
                << s_cupsd->lastToolOutput().toStdString();
    else
        std::cout << "print-service rows skipped: "
                  << DisposableCupsd::missingReason().toStdString() << '\n';
    programThermalPrinter().configure(
            PrinterConfig{QStringLiteral("127.0.0.1"), direct.port(), 80});
    const QString dispatch = networkTarget(dispatched);

    enum Road { none, directPrinter, dispatchPrinter, cupsQueue, printBridge };
    struct Case
    {
        const char *name;
        PrinterMode mode;
        QString mainPrinter;
        QString kitchenPrinter;
        // Not set means a send. Set but empty or blank is still a reprint, one whose target counts
        // as not given.
        std::optional<QString> reprintTarget; // set: a reprint with this fixed target
        bool noConfig = false;                // a reprint without a hardware configuration
        // The station has no printer of its own, so its ticket falls back to the kitchen printer
        // if there is one, else to the main printer.
        bool routed = false;                  // the grill station, without its own printer
        Road road;
        bool needsCups = false;
    };
    // The prefix of a target picks the road: "system:" the print service, "usb:" the bridge. In
    // network mode, an unrouted ticket without a kitchen printer takes the direct road, while a
    // routed one goes to the same main printer through the dispatch. Blanks around a given target
    // do not matter: " usb:dev-9 " still reaches the bridge.
    const QList<Case> cases{
            {"network mode, nothing given: the direct printer",
             PrinterMode::network,
             "127.0.0.1",
             "",
             {},
             false,
             false,
             directPrinter},
            {"network mode, a kitchen printer: dispatch to it",
             PrinterMode::network,
             "127.0.0.1",
             dispatch,
             {},
             false,
             false,
             dispatchPrinter},
            {"network mode, a kitchen queue: the print service",
             PrinterMode::network,
             "127.0.0.1",
             "system:KitchenQ",
             {},
             false,
             false,
             cupsQueue,
             true},
            {"network mode, routed: the main printer through dispatch",
             PrinterMode::network,
             "127.0.0.1",
             "",
             {},
             false,
             true,
             dispatchPrinter},
            {"usb mode, a queue as main printer: the print service",
             PrinterMode::usb,
             "system:KitchenQ",
             "",
             {},
             false,
             false,
             cupsQueue,
             true},
            {"usb mode, a bare bridge device as main printer: the bridge",
             PrinterMode::usb,
             "bridge-7",
             "",
             {},
             false,
             false,
             printBridge},
            {"usb mode, no printer at all: nothing",
             PrinterMode::usb,
             "",
             "",
             {},
             false,
             false,
             none},
            {"bridge mode, a bridge device as main printer: the bridge",
             PrinterMode::bridge,
             "usb:dev-1",
             "",
             {},
             false,
             false,
             printBridge},
            {"bridge mode, a network kitchen printer: dispatch",
             PrinterMode::bridge,
             "usb:dev-1",
             dispatch,
             {},
             false,
             false,
             dispatchPrinter},
            {"bridge mode, routed, kitchen printer: dispatch",
             PrinterMode::bridge,
             "usb:dev-1",
             dispatch,
             {},
             false,
             true,
             dispatchPrinter},
            {"reprint to a given network target in network mode: dispatch", PrinterMode::network,
             "127.0.0.1", "", dispatch, false, false, dispatchPrinter},
            {"reprint to a given bridge device: the bridge", PrinterMode::network, "127.0.0.1",
             dispatch, QStringLiteral(" usb:dev-9 "), false, false, printBridge},
            {"reprint to a given queue: the print service", PrinterMode::bridge, "usb:dev-1", "",
             QStringLiteral("system:KitchenQ"), false, false, cupsQueue, true},
            {"reprint with a blank given target in network mode: the direct printer",
             PrinterMode::network, "127.0.0.1", "", QStringLiteral("  "), false, false,
             directPrinter},
            {"reprint without a configuration: the direct printer", PrinterMode::usb, "", "",
             QString(), true, false, directPrinter},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsCups && !cups)
            continue;
        fresh();
        HardwareConfig config;
        config.printerMode = c.mode;
        config.printerTarget = c.mainPrinter;
        // In network mode the main printer gets the port of the dispatched printer, not that of
        // the direct one. With the same port for both, the two roads could not be told apart.
        config.printerPort = c.mode == PrinterMode::network ? dispatched.port() : 9100;
        config.kitchenPrinterTarget = c.kitchenPrinter;
        PrintRoutingConfig routes;
        if (c.routed) {
            // Just the category of hot is mapped. Drink falls to the main kitchen, so a routed row
            // makes two tickets, and both must take the same road.
            routes.stations = {{"grill", "Grill"}};
            routes.categoryStation = {{"cat_hot", "grill"}};
        }
        const OrderEntity placed = orderOf({"hot", "drink"});
        // Counts from before this row's ticket; an endpoint was used if its count has grown
        // afterwards.
        const int directBefore = direct.connectionCount();
        const int dispatchedBefore = dispatched.connectionCount();
        const int queuedBefore = queued.connectionCount();
        const qsizetype bridgedBefore = bridge.requestsTo("/print").size();

        Result<bool> printed = false;
        // A given target or a missing configuration makes the row a reprint, because a send takes
        // neither.
        if (c.reprintTarget || c.noConfig)
            printed = waitOrThrow(kitchenSend->reprintKot(
                    c.reprintTarget, c.noConfig ? std::nullopt : std::optional(config), placed.id(),
                    routes, true));
        else
            printed = send(config, placed, routes);
        // Having no printer is no failure either: the row without a road gets a Result that holds
        // false.
        ASSERT_TRUE(printed);
        // The print service delivers in its own time, after the call has returned. The wait ends
        // when more jobs have finished than there were connections before, which means that this
        // row's job is through as well.
        if (c.road == cupsQueue)
            EXPECT_TRUE(settle([&] { return queued.finishedCount() > queuedBefore; }, 20000))
                    << s_cupsd->errorLog().right(2000).toStdString();

        // Collects all roads that were used, so a ticket that came out twice, on two different
        // roads, fails the comparison even if one of them is right.
        QList<Road> roads;
        if (direct.connectionCount() > directBefore)
            roads << directPrinter;
        if (dispatched.connectionCount() > dispatchedBefore)
            roads << dispatchPrinter;
        if (queued.connectionCount() > queuedBefore)
            roads << cupsQueue;
        if (bridge.requestsTo("/print").size() > bridgedBefore)
            roads << printBridge;
        EXPECT_EQ(roads, c.road == none ? QList<Road>{} : QList<Road>{c.road});
        EXPECT_EQ(printed.value(), c.road != none);
        // Reprints are left out since they mark nothing. For a send, both lines are marked if
        // there was a road, and neither if there was none.
        if (!c.reprintTarget && !c.noConfig)
            EXPECT_EQ(sentProducts(placed.id()).size(), c.road == none ? 0 : 2);
    }
}

// The direct network printer under the guard: a second send of lines it
// printed prints nothing.
TEST_F(TicketRoadsTest, TheDirectPrinterIsGuardedAgainstPrintingALineTwice)
{
    FakeRawPrinter direct;
    programThermalPrinter().configure(
            PrinterConfig{QStringLiteral("127.0.0.1"), direct.port(), 80});
    HardwareConfig config;
    // Network mode without a kitchen printer and without routing, which is the combination that
    // takes the direct road.
    config.printerMode = PrinterMode::network;
    config.printerTarget = QStringLiteral("127.0.0.1");
    const OrderEntity placed = orderOf({"hot", "drink"});
    const QList<OrderItemEntity> stale = lines(placed.id());

    ASSERT_TRUE(send(config, placed, {}).value());
    // The same lines as the screen held them before the first send.
    const Result<bool> again =
            waitOrThrow(kitchenSend->sendToKitchen(config, stale, placed, {}, settings(), true));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again.value());
    EXPECT_EQ(direct.connectionCount(), 1);
    // Without routing, the station part of a key is the main kitchen's title in lower case. The
    // guard thus covers the direct road in the same way as the stations.
    for (const auto &[key, confirmed] : ledgerRows().asKeyValueRange()) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(key.startsWith(QStringLiteral("item|") + kMainKitchenTitle.toLower() + "|"));
        EXPECT_TRUE(confirmed);
    }
    // One entry per line, not per ticket: hot and drink came out on a single ticket but are
    // guarded separately.
    EXPECT_EQ(ledgerRows().size(), 2);
}

// A reprint is a copy on paper: it takes lines whatever their status, and it changes neither the
// statuses nor the ledger of claims.
TEST_F(TicketRoadsTest, AReprintPrintsEveryLineWithTheWaiterAndMarksNothing)
{
    // Shared by all rows, so each row looks just at the tickets that were added since it began.
    FakeRawPrinter grill, bar, kitchen, history;
    const HardwareConfig config = stationPrinters(grill, bar, kitchen);
    struct Case
    {
        const char *name;
        QStringList products;
        QString historyPrinter;
        bool routed;
        bool byServerId = false;
        bool withoutLines = false;
        bool result;
        QStringList onHistory = {};
        QStringList onGrill = {};
        QStringList onBar = {};
        QStringList onKitchen = {};
    };
    // A history printer overrides the routing: hot, drink and cake come out there on one ticket,
    // including the counter's cake. With routing and no history printer, cake is left out, and an
    // order of cake alone gives false.
    const QList<Case> cases{
            {.name = "the history printer: one main-kitchen ticket of every line",
             .products = {"hot", "drink", "cake"},
             .historyPrinter = networkTarget(history),
             .routed = true,
             .result = true,
             .onHistory = {"hot,drink,cake"}},
            {.name = "routed: one ticket per station, counter lines left out",
             .products = {"drink", "cake", "salad", "hot"},
             .routed = true,
             .result = true,
             .onGrill = {"hot,salad"},
             .onBar = {"salad,drink"}},
            {.name = "routed, only counter lines: nothing prints",
             .products = {"cake"},
             .routed = true,
             .result = false},
            {.name = "not routed: one main-kitchen ticket on the kitchen printer",
             .products = {"hot", "drink"},
             .routed = false,
             .result = true,
             .onKitchen = {"hot,drink"}},
            {.name = "an order known here only by its server id: nothing",
             .products = {"hot"},
             .routed = false,
             .byServerId = true,
             .result = false},
            {.name = "an order without lines: nothing",
             .products = {"hot"},
             .routed = false,
             .withoutLines = true,
             .result = false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const OrderEntity placed = orderOf(c.products);
        // The first line went to the kitchen already: a reprint prints it too.
        const OrderItemEntity first = lines(placed.id()).first();
        // Marks the first line alone, so an order of several lines mixes sent and unsent ones and
        // the reprint has to take both.
        waitOrThrow(db->orderItems().update(OrderItemsCompanion{.status = QStringLiteral("SENT")},
                                            db->orderItems().col("id").eq(first.id())));
        // Set in each row, so in the row that asks by server id an order with that id does exist.
        // The reprint still finds nothing, since it looks orders up by their local id.
        waitOrThrow(db->orders().update(OrdersCompanion{.serverId = QStringLiteral("srv-1")},
                                        db->orders().col("id").eq(placed.id())));
        if (c.withoutLines)
            waitOrThrow(
                    db->orderItems().deleteWhere(db->orderItems().col("order_id").eq(placed.id())));
        // Taken after the changes above and compared again after the reprint, so a line newly
        // marked as sent would show.
        const QStringList statusesBefore = [&] {
            QStringList out;
            for (const OrderItemEntity &row : lines(placed.id()))
                out << row.status();
            return out;
        }();
        // The positions are history, grill, bar, kitchen; the checks below use the same indices.
        const int before[] = {history.connectionCount(), grill.connectionCount(),
                              bar.connectionCount(), kitchen.connectionCount()};

        const Result<bool> printed = waitOrThrow(kitchenSend->reprintKot(
                c.historyPrinter, config, c.byServerId ? QStringLiteral("srv-1") : placed.id(),
                c.routed ? routing() : PrintRoutingConfig{}, true));

        ASSERT_TRUE(printed);
        EXPECT_EQ(printed.value(), c.result);
        // Skips the tickets of earlier rows. If a printer had two tickets when the row began, the
        // list starts at its third.
        const auto newTickets = [](const FakeRawPrinter &printer, int from) {
            QStringList all = ticketsOn(printer, kRoadProducts);
            return all.mid(from);
        };
        EXPECT_EQ(newTickets(history, before[0]), c.onHistory);
        EXPECT_EQ(newTickets(grill, before[1]), c.onGrill);
        EXPECT_EQ(newTickets(bar, before[2]), c.onBar);
        EXPECT_EQ(newTickets(kitchen, before[3]), c.onKitchen);
        // Goes over the tickets on all four printers, so the waiter's name is checked on whichever
        // road the reprint took.
        for (const FakeRawPrinter *printer : {&history, &grill, &bar, &kitchen}) {
            const QList<QByteArray> all = printer->connections();
            for (const QByteArray &ticket : all.mid(0))
                EXPECT_TRUE(ticket.contains("Ofisiant: Waiter"));
        }
        QStringList statusesAfter;
        for (const OrderItemEntity &row : lines(placed.id()))
            statusesAfter << row.status();
        EXPECT_EQ(statusesAfter, statusesBefore);
        // A reprint claims no lines, so it cannot keep a later send from printing them.
        EXPECT_TRUE(ledgerRows().isEmpty());
    }
}

} // namespace

// Whichever road a ticket takes, the dispatch journals it (with its guarded
// lines, so a failed one can be confirmed from the journal) and audits it,
// naming the printer it went to.
TEST_F(TicketRoadsTest, EveryRoadJournalsAndAuditsItsTicket)
{
    FakeRawPrinter direct;
    // The configuration names the printer by its address alone, while the journal is expected to
    // give the full target with the port.
    const QString directTarget = QStringLiteral("network:127.0.0.1:%1").arg(direct.port());
    struct Case
    {
        const char *name;
        PrinterMode mode;
        QString mainPrinter;
        QString printedOn;
    };
    const QList<Case> cases{
            {"network mode, nothing given: the direct printer", PrinterMode::network,
             QStringLiteral("127.0.0.1"), directTarget},
            {"bridge mode: the bridge device", PrinterMode::bridge, QStringLiteral("usb:dev-1"),
             QStringLiteral("usb:dev-1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        programThermalPrinter().configure(
                PrinterConfig{QStringLiteral("127.0.0.1"), direct.port(), 80});
        // Emptied for each row, so the one job found afterwards must be the ticket of this send.
        programPrintJournal().clear();
        // The diagnostics log is not emptied, so its size is noted here to separate this row's
        // entries from the older ones.
        const qsizetype diagnosticsBefore = DiagnosticsLog::instance().entries().size();
        HardwareConfig config;
        config.printerMode = c.mode;
        config.printerTarget = c.mainPrinter;
        const OrderEntity placed = orderOf({"hot"});

        const Result<bool> printed = send(config, placed, {});
        ASSERT_TRUE(printed);
        EXPECT_TRUE(printed.value());

        const QList<PrintJob> jobs = programPrintJournal().jobs();
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(jobs.first().target, c.printedOn);
        EXPECT_TRUE(jobs.first().ok);
        EXPECT_EQ(jobs.first().orderId, placed.id());
        // One line was sent, so the job must carry one key. The optional is tested before its size
        // is read.
        EXPECT_TRUE(jobs.first().lineKeys && jobs.first().lineKeys->size() == 1);
        // The log holds its newest entries first.
        const auto audited = [&] {
            const QList<DiagEntry> &all = DiagnosticsLog::instance().entries();
            // With the newest first, the entries added since the count was taken are the leading
            // ones: if the log grew from 5 to 7, the first 2 are looked at. An audit of an earlier
            // row therefore cannot satisfy this one.
            for (const DiagEntry &entry : all.mid(0, all.size() - diagnosticsBefore))
                if (entry.message.contains(QStringLiteral("[LOCAL_SEND] KOT"))
                    && entry.message.contains(c.printedOn))
                    return true;
            return false;
        };
        // Asks repeatedly instead of once, as the audit entry may be written after the send has
        // returned.
        EXPECT_TRUE(settle(audited));
    }
}
