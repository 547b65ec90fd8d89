// Server print jobs end to end: a job put in the demo back end's queue is
// claimed by this terminal, printed on its station printer and acknowledged.
#include "fixtures/CatalogSeed.h"
#include "fixtures/ProgramPrintPeers.h"
#include "EventWait.h"
#include "fixtures/RecordingTones.h"
#include "fixtures/DemoSync.h"
#include "FakeRawPrinter.h"

#include "platform/async/Detached.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "core/hardware/printer/PrintLedger.h"
#include "printing/PrintText.h"
#include "printing/ThermalPrinterService.h"
#include "core/orderprinting/waiter/WaiterOrderPrinter.h"
#include "core/orders/OrderService.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/realtime/PrintJobsClient.h"
#include "core/sync/SyncTicker.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

// Never fires, so the polls in these tests are the one made by start() and those a test asks for
// itself, and no result depends on timing.
class StillTicker : public SyncTicker
{
public:
    void start() override { }
    void stop() override { }
};

// Follows one job through the whole chain: queued over the demo back end's control path, claimed
// by the poll that start() makes, handed to NotificationNotifier, printed through the routing to a
// station printer, and acknowledged back to the queue.
TEST(PrintJobsDemoTest, AQueuedJobIsClaimedPrintedAndAcknowledged)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    // The job brings its added item along in the payload, with name and quantity; these are what
    // the ticket is checked for below.
    const DemoBackendProcess::Reply added = demo.request(
            "POST", QStringLiteral("/control/print-jobs"),
            QJsonObject{{"kind", "ITEMS_ADDED"},
                        {"orderId", "ord_elsewhere"},
                        {"orderNumber", "77"},
                        {"payload",
                         QJsonObject{{"addedItems",
                                      QJsonArray{QJsonObject{{"productId", "prd_tea"},
                                                             {"productName", "Çay"},
                                                             {"quantity", 2},
                                                             {"clientItemId", "hh-9"}}}}}}});
    ASSERT_EQ(added.status, 201);

    // Declared before the terminal, whose database file lies in it: locals are destroyed in
    // reverse order, so the directory is removed after the terminal has gone.
    QTemporaryDir dir;
    DemoSync terminal(demo.baseUrl(), demo.signIn(QStringLiteral("3333")),
                      dir.filePath(QStringLiteral("velmora.sqlite")));
    // Routing goes from a category to a station, so the terminal needs a catalogue in its database
    // to place the product.
    CatalogSeed::loadInto(terminal.db);
    RecordingTones tones;
    // From here on, objects are built on the ones above them. Keep the declaration order, since
    // reverse destruction is what lets each one outlive its users.
    PrintingOrderService orders(terminal.db, *terminal.service, programApi(), tones,
                                programPrintPeers());
    PrintLedger ledger(terminal.db);
    PrintLayoutHolder printLayout;
    WaiterOrderPrinter printer(terminal.api, terminal.db, ledger, orders, terminal.diagnostics,
                               printLayout, programPrintDispatch());
    ThermalPrinterService thermal{printLayout};
    CashDrawerService drawer;
    PrintRoutingService routing(programSecureStorage());
    HardwareConfigService hardware(programSecureStorage(), thermal, printLayout, drawer);
    FakeRawPrinter kitchenPrinter;
    FakeRawPrinter barPrinter;
    {
        // Category cat_drinks belongs to station "bar", and that station gets a printer of its own
        // below, so the tea must come out there and not in the kitchen.
        PrintRoutingConfig config;
        config.stations = {{QStringLiteral("bar"), QStringLiteral("Bar")}};
        config.categoryStation = {{QStringLiteral("cat_drinks"), QStringLiteral("bar")}};
        config.waiterOrderPrint = QStringLiteral("kitchen");
        ASSERT_TRUE(waitOrThrow(routing.update(config)));
        HardwareConfig printers;
        printers.printerMode = PrinterMode::bridge;
        // The fake printers' ports are known only at run time, so the targets are put together
        // here. The kitchen printer is configured as well, so that a wrongly routed ticket would
        // show up as a connection to it.
        printers.kitchenPrinterTarget =
                QStringLiteral("network:127.0.0.1:%1").arg(kitchenPrinter.port());
        printers.stationPrinters = {
                {QStringLiteral("bar"),
                 QStringLiteral("network:127.0.0.1:%1").arg(barPrinter.port())}};
        ASSERT_TRUE(waitOrThrow(hardware.update(printers)));
    }
    NotificationNotifier notifications(
            {.printer = &printer,
             .orders = &orders,
             .routing = &routing,
             .hardware = &hardware,
             .diagnostics = &terminal.diagnostics,
             .tones = &tones,
             .settings = [] { return RestaurantSettings{}; },
             .situation = [] { return WaiterPrintSituation{.role = LanRole::slave}; }});
    PrintJobsClient jobs(
            terminal.api,
            {.ticker = std::make_unique<StillTicker>(),
             .deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("pos-e2e"); }});

    jobs.start([&] { return &notifications; });
    // Reads the queue back from the demo back end. Taking the first entry is enough because this
    // test queues a single job, and it must be called after that job was added.
    const auto acknowledged = [&] {
        const QJsonArray queue = demo.request("GET", QStringLiteral("/control/print-jobs"))
                                         .body.toObject()
                                         .value("data")
                                         .toArray();
        return queue.first().toObject();
    };
    // Waits for the client and for detached tasks, since work may outlast the poll that began it.
    // After 20 seconds the loop gives up and the expectations below report what is lacking.
    QDeadlineTimer deadline(20000);
    while ((jobs.isBusy() || detachedTasksRunning() > 0) && !deadline.hasExpired())
        processOrAwaitEvents(10);
    jobs.stop();

    // Printed on the bar's printer, though a slave prints nothing it merely hears.
    ASSERT_EQ(barPrinter.connectionCount(), 1);
    // The printer receives bytes, not Unicode text, so the expected line goes through the same
    // ASCII folding as the ticket: "Çay" and quantity 2 become the folded form of "Çay x2".
    EXPECT_TRUE(barPrinter.connections().first().contains(
            PrintText::ascii(QStringLiteral("Çay x2")).toLatin1()))
            << barPrinter.connections().first().toStdString();
    // Exactly one ticket was printed, and none of it went to the kitchen.
    EXPECT_EQ(kitchenPrinter.connectionCount(), 0);
    const QJsonObject job = acknowledged();
    EXPECT_EQ(job.value("status").toString(), QStringLiteral("done"));
    // The name comes from the deviceId option given to the client above.
    EXPECT_EQ(job.value("claimedBy").toString(), QStringLiteral("pos-e2e"));
    // Comparing the whole list shows that the order tone sounded once and no other tone was
    // played.
    EXPECT_EQ(tones.played, QList<AlertTones::Tone>{AlertTones::Tone::order});
}

// Runs nothing itself: records the jobs it is handed.
class RecordingJobs : public QObject, public PrintJobHandler
{
public:
    QCoro::Task<bool> canClaimPrintJobs() override { co_return true; }
    // Returning true reports success, so the jobs recorded here are acknowledged as done.
    QCoro::Task<bool> handleQueueJob(QString, QString orderId, QString, QJsonObject) override
    {
        handled.append(orderId);
        co_return true;
    }
    QStringList handled;
};

// Loses the answer to a claim the server has already carried out, then checks that the jobs are
// handed out again on a later poll, reach the handler once and end as done.
TEST(PrintJobsDemoTest, JobsWhoseClaimAnswerWasLostAreClaimedAgainAndPrintedOnce)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    // An ASSERT inside a lambda leaves just the lambda, not the test. The callers therefore wrap
    // it in ASSERT_NO_FATAL_FAILURE, which ends the test when a job could not be queued.
    const auto queueJobsFor = [&demo](std::initializer_list<const char *> orders) {
        for (const char *order : orders)
            ASSERT_EQ(demo.request("POST", QStringLiteral("/control/print-jobs"),
                                   QJsonObject{{"kind", "NEW_ORDER"}, {"orderId", order}})
                              .status,
                      201);
    };
    ASSERT_NO_FATAL_FAILURE(queueJobsFor({"ord_qr_1", "ord_qr_2"}));
    QTemporaryDir dir;
    DemoSync terminal(demo.baseUrl(), demo.signIn(QStringLiteral("3333")),
                      dir.filePath(QStringLiteral("velmora.sqlite")));
    RecordingJobs handler;
    PrintJobsClient jobs(
            terminal.api,
            {.ticker = std::make_unique<StillTicker>(),
             .deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("pos-lost"); }});
    jobs.start([&] { return &handler; });
    // Starts no poll itself: it waits for the one already running to end, and fails if that takes
    // more than 20 seconds.
    const auto pollOnce = [&] {
        QDeadlineTimer deadline(20000);
        while ((jobs.isBusy() || detachedTasksRunning() > 0) && !deadline.hasExpired())
            processOrAwaitEvents(10);
        ASSERT_FALSE(jobs.isBusy());
    };
    pollOnce(); // the start's own poll: it finds the queue and claims it
    // Comparing the joined ids checks number, order and repeats at once.
    ASSERT_EQ(handler.handled.join(' ').toStdString(), "ord_qr_1 ord_qr_2");

    // Two more jobs; the claim is made on the server, and its answer and the
    // network layer's resend of it are both lost.
    ASSERT_NO_FATAL_FAILURE(queueJobsFor({"ord_qr_3", "ord_qr_4"}));
    // Two drops are ordered because the network layer resends the request once: the first swallows
    // the original answer, the second that of the resend. With a single drop the resend would
    // deliver the jobs and nothing would be lost.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(demo.request("POST", QStringLiteral("/control/drop-next-answer"),
                               QJsonObject{{"path", "/print-jobs/claim"}})
                          .status,
                  200);
    QCoro::waitFor(jobs.poll());
    // Still the two jobs of the first poll.
    EXPECT_EQ(handler.handled.size(), 2) << "nothing arrived to print";

    // The next poll hears the lost answer: both jobs print, once.
    QCoro::waitFor(jobs.poll());
    // This further poll shows that the recovered jobs are not handed out again once they are
    // acknowledged; the joined text below would otherwise repeat their ids.
    QCoro::waitFor(jobs.poll());
    EXPECT_EQ(handler.handled.join(' ').toStdString(), "ord_qr_1 ord_qr_2 ord_qr_3 ord_qr_4");
    const QJsonArray queue = demo.request("GET", QStringLiteral("/control/print-jobs"))
                                     .body.toObject()
                                     .value("data")
                                     .toArray();
    // Two jobs from each batch. The size is checked first because the loop below would pass on an
    // empty queue.
    ASSERT_EQ(queue.size(), 4);
    for (const QJsonValue &job : queue)
        EXPECT_EQ(job.toObject().value("status").toString().toStdString(), "done")
                << job.toObject().value("orderId").toString().toStdString();
    // Proves that an answer really was dropped, so the poll that brought nothing was a lost claim
    // and not an empty queue.
    EXPECT_TRUE(demo.output().contains("answer dropped")) << demo.output().toStdString();
    jobs.stop();
}

} // namespace
