// A delivery platform's orders answered in the notification panel against the
// demo back end: the platform's signed order arrives, the cashier accepts it
// with two quick taps (one acceptance, one kitchen job of all its lines), and
// an order the platform's auto-accept sent straight to the kitchen is made
// ready; the journal holds what the platform was told, each step once.
#include "TempHome.h"
#include "DemoBackendProcess.h"
#include "EventWait.h"
#include "FakeRawPrinter.h"
#include "fixtures/CatalogSeed.h"
#include "fixtures/ProgramPrintPeers.h"
#include "fixtures/DemoSync.h"
#include "fixtures/FakeLowStockSocket.h"
#include "fixtures/RecordingTones.h"

#include "platform/api/ApiClient.h"
#include "platform/async/Detached.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "core/hardware/printer/PrintLedger.h"
#include "printing/PrintText.h"
#include "printing/ThermalPrinterService.h"
#include "core/orderprinting/waiter/WaiterOrderPrinter.h"
#include "core/orders/OrderService.h"
#include "core/realtime/PosSocketService.h"
#include "core/realtime/PrintJobsClient.h"
#include "core/realtime/RealtimeAddress.h"
#include "core/sync/SyncTicker.h"
#include "core/realtime/LowStockNotifier.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/realtime/SocketStatusNotifier.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "features/notifications/NotificationPanel.h"
#include "features/notifications/NotificationRow.h"
#include "fixtures/ProgramServices.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

// The same bytes are stored in the back end by the fixture's set-up and used to sign each order,
// so both sides compute the same signature. Change it here and both follow.
const QByteArray kPanelSecret = QByteArrayLiteral("whsec_panel_0042");

// The platform's call: the order, signed with the webhook secret; the order made.
QJsonObject platformOrder(const DemoBackendProcess &demo, const QString &platformId, int lines)
{
    QJsonArray items;
    // Products repeat after three lines and the quantity grows with the line: two lines give one
    // prd_omelette and two prd_cheese_plate, and a fourth line would be prd_omelette again with
    // quantity 4.
    const char *products[] = {"prd_omelette", "prd_cheese_plate", "prd_water"};
    for (int i = 0; i < lines; ++i)
        items.append(QJsonObject{{"productId", products[i % 3]}, {"quantity", i + 1}});
    // The body is serialised once, and these exact bytes are both signed and posted. Building the
    // JSON a second time for sending could break the match with the signature.
    const QByteArray body = QJsonDocument(QJsonObject{{"id", platformId}, {"items", items}})
                                    .toJson(QJsonDocument::Compact);
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(
            demo.baseUrl() + QStringLiteral("/integrations/delivery/wolt/webhook/velmora-demo")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The signature is an HMAC-SHA256 over the raw body, written as hex text.
    request.setRawHeader(
            "X-Velmora-Signature",
            QMessageAuthenticationCode::hash(body, kPanelSecret, QCryptographicHash::Sha256)
                    .toHex());
    QNetworkReply *reply = network.post(request, body);
    (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 15000);
    // A timeout, an error page or a body that is not JSON ends as an empty object instead of a
    // crash. Callers therefore check the status first: an empty one is neither OPEN nor PREPARING,
    // so the test stops there.
    const QJsonObject made = QJsonDocument::fromJson(reply->readAll()).object()["data"].toObject();
    reply->deleteLater();
    return made;
}

// What the panel lists for a platform's order, as the socket's event gives it.
QrOrderNotification platformRow(const QJsonObject &order)
{
    // Copies the fields from the back end's own reply, so the row has the real order id and its
    // buttons act on the real order. The kind is set by hand and the time of receipt is the
    // present moment.
    QrOrderNotification n;
    n.id = order["id"].toString();
    n.kind = QStringLiteral("order");
    n.source = order["source"].toString();
    n.platformOrderId = order["platformOrderId"].toString();
    n.orderNumber = order["orderNumber"].toString();
    n.status = order["status"].toString();
    n.totalAmount = order["totalAmount"].toDouble();
    n.receivedAt = QDateTime::currentDateTime();
    return n;
}

// Runs the demo back end, an API client signed in as PIN 3333, and the notifiers the panel reads
// from. A test makes an order with platformOrder, feeds it to the list or lets the socket bring
// it, opens the panel, and then waits with rowOf for the row to come or go. The other helpers ask
// the back end what really happened, so a check does not rest on the panel's own view.
class PlatformOrdersPanel : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        useInMemorySecureStore();
        const QString owner = demo.signIn(QStringLiteral("1111"));
        // The owner's token is passed with this one request and is not stored. The webhook secret
        // has to be in place before the first order is posted, since orders are signed with it.
        ASSERT_EQ(demo.request("PATCH", QStringLiteral("/integrations/delivery/wolt"),
                               QJsonObject{{"enabled", true},
                                           {"dryRun", false},
                                           {"webhookSecret", QString::fromLatin1(kPanelSecret)}},
                               owner)
                          .status,
                  200);
        // The stored token belongs to PIN 3333, so what the panel sends through this client goes
        // out as the cashier and not as the owner.
        QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken,
                                                    demo.signIn(QStringLiteral("3333"))));
        api = std::make_unique<ApiClient>(demo.baseUrl(), programSecureStorage());
        NotificationNotifier::Deps deps;
        // The test that uses this list looks at the panel and the back end's jobs. The tests that
        // print build a notifier of their own with a printer in it.
        deps.situation = [] { return WaiterPrintSituation{.role = LanRole::slave}; };
        list = std::make_unique<NotificationNotifier>(std::move(deps));
        lowStock = std::make_unique<LowStockNotifier>(socket, *api, quiet);
        socketStatus = std::make_unique<SocketStatusNotifier>(socket);
        window.resize(1366, 768);
        window.show();
    }
    void TearDown() override
    {
        // The panel holds references to the notifiers and the client, so it goes first. If no
        // panel was opened or it is already gone, the pointer is null and the delete does nothing.
        delete panel.data();
        // Detached tasks may still be using the client, so they get up to five seconds to end
        // before anything they need is released.
        EXPECT_TRUE(QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 5000));
        // Objects marked for later deletion are normally freed by a running event loop. Flushing
        // them here destroys them while the client and the notifiers still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Released in the reverse order of creation, so the client goes after the low-stock
        // notifier that was built on it.
        socketStatus.reset();
        lowStock.reset();
        list.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    void openPanel()
    {
        // A test may open the panel more than once; the old one is deleted so that rowOf cannot
        // find its rows.
        delete panel.data();
        NotificationPanelActions actions;
        // Closing just hides the panel, and the pointer is looked up when the action runs, since
        // the panel does not exist yet at this line.
        actions.close = [this] { panel->hide(); };
        NotificationPanelSources sources{.api = *api,
                                         .clock = [] { return QDateTime::currentDateTime(); },
                                         .mayAnswer = [] { return true; }};
        panel = new NotificationPanel(std::move(actions), {*list, *lowStock, *socketStatus},
                                      std::move(sources), &window);
        panel->show();
        // Lets the pending show and layout events run, so that rows are visible and buttons have
        // their size before a test clicks them.
        QCoreApplication::processEvents();
    }

    NotificationRow *rowOf(const QString &id) const
    {
        // A hidden row counts as absent, so a row that was answered but not yet destroyed is
        // already gone for the waits. The result is a bare pointer into the panel: fetch it again
        // after events have run instead of keeping it.
        for (NotificationRow *r : panel->findChildren<NotificationRow *>())
            if (r->notification().id == id && r->isVisible())
                return r;
        return nullptr;
    }

    int kitchenJobsOf(const QString &orderId)
    {
        // Counts the jobs that bring an order's lines to the kitchen; jobs of another kind or for
        // another order are left out. The back end's list is read anew on each call.
        int jobs = 0;
        for (const QJsonValue &job :
             demo.request("GET", QStringLiteral("/control/print-jobs")).body["data"].toArray())
            if (job["orderId"].toString() == orderId
                && job["kind"] == QStringLiteral("ITEMS_ADDED"))
                ++jobs;
        return jobs;
    }

    QStringList journal()
    {
        // Gives each entry as the platform's order id, a space and the step, such as "W-PANEL-1
        // received", in the order the back end lists them, so a test can compare the whole history
        // at once.
        QStringList steps;
        for (const QJsonValue &entry :
             demo.request("GET", QStringLiteral("/control/delivery/journal"))
                     .body["data"]
                     .toArray())
            steps << entry["platformOrderId"].toString() + QLatin1Char(' ')
                            + entry["step"].toString();
        return steps;
    }

    QString statusOf(const QString &orderId)
    {
        // Signs in for each call and asks the back end itself. A reply without a status gives an
        // empty text, which matches none of the expected ones.
        return demo
                .request("GET", QStringLiteral("/orders/") + orderId, {},
                         demo.signIn(QStringLiteral("3333")))
                .body["data"]["status"]
                .toString();
    }

    // Declared first and so destroyed last: the back end outlives the client and the other members
    // that may talk to it.
    DemoBackendProcess demo;
    std::unique_ptr<ApiClient> api;
    FakeLowStockSocket socket;
    QuietTones quiet;
    std::unique_ptr<NotificationNotifier> list;
    std::unique_ptr<LowStockNotifier> lowStock;
    std::unique_ptr<SocketStatusNotifier> socketStatus;
    QWidget window;
    // Does not own the panel, which is a child of the window. It turns null when the panel is
    // deleted, whoever deletes it, and that is what makes the repeated deletes harmless.
    QPointer<NotificationPanel> panel;
};

TEST_F(PlatformOrdersPanel, AcceptedOnceToTheKitchenAndAnAutoAcceptedOneMadeReady)
{
    const QJsonObject first = platformOrder(demo, QStringLiteral("W-PANEL-1"), 2);
    ASSERT_EQ(first["status"].toString(), QStringLiteral("OPEN"));
    const QString firstId = first["id"].toString();
    list->onOrder(platformRow(first));
    openPanel();
    NotificationRow *row = rowOf(firstId);
    ASSERT_TRUE(row);
    auto *accept = row->findChild<QPushButton *>(QStringLiteral("notifAccept"));
    ASSERT_TRUE(accept && accept->isVisible());
    // No wait stands between the two clicks, so the second comes before the test has seen any
    // result of the first. The row must also outlive the first click, because the second uses the
    // same button.
    QTest::mouseClick(accept, Qt::LeftButton, {}, accept->rect().center());
    QTest::mouseClick(accept, Qt::LeftButton, {}, accept->rect().center());
    // The row's leaving is the sign that the answer went through, so the status and the jobs are
    // read after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rowOf(firstId); }, 15000));
    EXPECT_EQ(statusOf(firstId), QStringLiteral("PREPARING"));
    EXPECT_EQ(kitchenJobsOf(firstId), 1);

    const QString owner = demo.signIn(QStringLiteral("1111"));
    // Sends the one setting that changes. The second order is signed with the secret stored
    // earlier, so it also relies on this update leaving that secret alone.
    ASSERT_EQ(demo.request("PATCH", QStringLiteral("/integrations/delivery/wolt"),
                           QJsonObject{{"autoAccept", true}}, owner)
                      .status,
              200);
    const QJsonObject second = platformOrder(demo, QStringLiteral("W-PANEL-2"), 1);
    ASSERT_EQ(second["status"].toString(), QStringLiteral("PREPARING"));
    const QString secondId = second["id"].toString();
    // Checked before the panel knows of the order, which shows that the job came from the
    // automatic acceptance and not from a tap.
    EXPECT_EQ(kitchenJobsOf(secondId), 1);
    list->onOrder(platformRow(second));
    openPanel();
    row = rowOf(secondId);
    ASSERT_TRUE(row);
    // An order that is already PREPARING offers the ready button instead of the accept button.
    auto *ready = row->findChild<QPushButton *>(QStringLiteral("notifReady"));
    ASSERT_TRUE(ready && ready->isVisible());
    QTest::mouseClick(ready, Qt::LeftButton, {}, ready->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rowOf(secondId); }, 15000));
    EXPECT_EQ(statusOf(secondId), QStringLiteral("READY"));
    // Still one: making the order ready must not send its lines to the kitchen again.
    EXPECT_EQ(kitchenJobsOf(secondId), 1);

    // The whole journal is compared, so an extra entry fails as surely as a missing one. The two
    // taps on the first order leave a single "accepted", and the second order has its own although
    // nobody tapped it.
    EXPECT_EQ(journal(),
              (QStringList{"W-PANEL-1 received", "W-PANEL-1 accepted", "W-PANEL-2 received",
                           "W-PANEL-2 accepted", "W-PANEL-2 ready"}));
}

// A ticker that does nothing, so no timed round can join in and the test decides when jobs are
// claimed.
class NoTicks : public SyncTicker
{
public:
    void start() override { }
    void stop() override { }
};

// The kitchen's part: the accepted order's job claimed by this terminal and
// printed once, with both lines, at the kitchen printer; claiming again prints
// nothing more.
TEST_F(PlatformOrdersPanel, TheAcceptedLinesPrintOnceAtTheKitchen)
{
    const QJsonObject made = platformOrder(demo, QStringLiteral("W-KITCHEN-1"), 2);
    const QString cashier = demo.signIn(QStringLiteral("3333"));
    // Accepted through the back end's route and not through the panel, because this test is about
    // the claiming and printing that follow.
    ASSERT_EQ(demo.request("POST",
                           QStringLiteral("/integrations/delivery/WOLT/orders/W-KITCHEN-1/accept"),
                           QJsonObject{}, cashier)
                      .status,
              200);

    QTemporaryDir dir;
    // The database file lies in the temporary directory, which is declared before the terminal and
    // so is removed after the terminal has let go of the file.
    DemoSync terminal(demo.baseUrl(), cashier, dir.filePath(QStringLiteral("velmora.sqlite")));
    CatalogSeed::loadInto(terminal.db);
    RecordingTones tones;
    PrintingOrderService orders(terminal.db, *terminal.service, programApi(), tones,
                                programPrintPeers());
    // The ledger lives outside the claiming client and uses the terminal's database, so it stays
    // the same across both claims below.
    PrintLedger ledger(terminal.db);
    PrintLayoutHolder printLayout;
    WaiterOrderPrinter printer(terminal.api, terminal.db, ledger, orders, terminal.diagnostics,
                               printLayout, programPrintDispatch());
    ThermalPrinterService thermal{printLayout};
    CashDrawerService drawer;
    PrintRoutingService routing(programSecureStorage());
    HardwareConfigService hardware(programSecureStorage(), thermal, printLayout, drawer);
    FakeRawPrinter kitchen;
    {
        PrintRoutingConfig config;
        // Two settings have to agree before a ticket can arrive: the routing names the kitchen,
        // and the hardware settings say where the kitchen printer is.
        config.waiterOrderPrint = QStringLiteral("kitchen");
        ASSERT_TRUE(waitOrThrow(routing.update(config)));
        HardwareConfig printers;
        printers.printerMode = PrinterMode::bridge;
        printers.kitchenPrinterTarget = QStringLiteral("network:127.0.0.1:%1").arg(kitchen.port());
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
    // Runs one claim from start to finish. Each call builds a new client, so a second call cannot
    // be stopped from printing by something the first client remembered.
    const auto claimAndPrint = [&] {
        PrintJobsClient jobs(
                terminal.api,
                {.ticker = std::make_unique<NoTicks>(), .deviceId = []() -> QCoro::Task<QString> {
                     // The same device id is given both times, so the second claim comes from the
                     // same terminal and is not turned away for being another one.
                     co_return QStringLiteral("pos-kitchen");
                 }});
        jobs.start([&] { return &notifications; });
        QDeadlineTimer deadline(20000);
        // Waiting for the client alone is not enough, since work may go on in detached tasks after
        // it is idle. The loop keeps events moving until both are done or 20 seconds have passed.
        while ((jobs.isBusy() || detachedTasksRunning() > 0) && !deadline.hasExpired())
            processOrAwaitEvents(10);
        jobs.stop();
    };
    claimAndPrint();
    // One connection to the printer stands for one ticket, so the number of connections is the
    // number of printings. This has to hold before the first ticket is read.
    ASSERT_EQ(kitchen.connectionCount(), 1);
    const QByteArray ticket = kitchen.connections().first();
    // The names are looked for in the form the printer gets them, passed through the same ASCII
    // conversion, because a name with special letters would not be found in its original spelling.
    for (const QJsonValue &line : made["items"].toArray())
        EXPECT_TRUE(ticket.contains(PrintText::ascii(line["productName"].toString()).toLatin1()))
                << ticket.toStdString();
    claimAndPrint();
    EXPECT_EQ(kitchen.connectionCount(), 1) << "the job was printed once";
}

// The whole road without a hand in between: the platform's order arrives over
// the realtime socket into the panel, the cashier's two quick taps accept it,
// and this terminal's print-job rounds print its lines once at the kitchen; an
// order the platform's auto-accept sends prints by itself and is made ready.
TEST_F(PlatformOrdersPanel, APlatformOrderOverTheSocketReachesTheKitchenOnce)
{
    const QString cashier = demo.signIn(QStringLiteral("3333"));
    QTemporaryDir dir;
    DemoSync terminal(demo.baseUrl(), cashier, dir.filePath(QStringLiteral("velmora.sqlite")));
    CatalogSeed::loadInto(terminal.db);
    RecordingTones tones;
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
    // Created before the settings are written, as its port goes into the printer target, and
    // before the job client starts, so it is listening when the first ticket comes.
    FakeRawPrinter kitchen;
    {
        PrintRoutingConfig config;
        config.waiterOrderPrint = QStringLiteral("kitchen");
        ASSERT_TRUE(waitOrThrow(routing.update(config)));
        HardwareConfig printers;
        printers.printerMode = PrinterMode::bridge;
        printers.kitchenPrinterTarget = QStringLiteral("network:127.0.0.1:%1").arg(kitchen.port());
        ASSERT_TRUE(waitOrThrow(hardware.update(printers)));
    }

    PosSocketService::Environment env;
    env.origin = resolveRealtimeOrigin(QString(), demo.baseUrl());
    // Token refreshes for the socket go through the fixture's client, the same one the panel uses.
    env.refresh = [this](QString refreshToken) { return api->sharedRefresh(refreshToken); };
    // Pulling open orders does nothing here, so the row awaited below is not brought in by such a
    // pull.
    env.pullOpenOrders = [] {};
    PosSocketService socketService(*api, programSecureStorage(), std::move(env));
    NotificationNotifier notifications(
            {.listeners = &socketService,
             .printer = &printer,
             .orders = &orders,
             .routing = &routing,
             .hardware = &hardware,
             .diagnostics = &terminal.diagnostics,
             .tones = &tones,
             .settings = [] { return RestaurantSettings{}; },
             .situation = [] { return WaiterPrintSituation{.role = LanRole::slave}; }});
    // The notifier is built before the connection is opened, so it is already listening when the
    // first event comes.
    waitOrThrow(socketService.connect());
    // The order is posted after the connection is up; an event sent earlier could pass before this
    // terminal was there to hear it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return socketService.isConnected(); }, 15000));
    PrintJobsClient jobs(
            terminal.api,
            {.ticker = std::make_unique<IntervalTicker>(std::chrono::milliseconds(200)),
             .deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("pos-live"); }});
    jobs.start([&] { return &notifications; });

    NotificationPanelActions actions;
    actions.close = [this] { panel->hide(); };
    NotificationPanelSources sources{.api = *api,
                                     .clock = [] { return QDateTime::currentDateTime(); },
                                     .mayAnswer = [] { return true; }};
    // The panel is built by hand because openPanel would connect it to the fixture's own list,
    // which this socket does not feed.
    panel = new NotificationPanel(std::move(actions), {notifications, *lowStock, *socketStatus},
                                  std::move(sources), &window);
    panel->show();

    const QJsonObject made = platformOrder(demo, QStringLiteral("W-LIVE-1"), 2);
    ASSERT_EQ(made["status"].toString(), QStringLiteral("OPEN"));
    const QString id = made["id"].toString();
    NotificationRow *row = nullptr;
    // The condition also stores the row it finds, so the pointer used below is the one from the
    // successful look.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (row = rowOf(id)) != nullptr; }, 15000))
            << "the socket's order did not reach the panel";
    EXPECT_EQ(row->notification().platformOrderId, QStringLiteral("W-LIVE-1"));
    // The job client has been running since before the order came, so an order printed too early
    // would have had its chance to show up here.
    EXPECT_EQ(kitchen.connectionCount(), 0) << "nothing prints before the cashier accepts";
    auto *accept = row->findChild<QPushButton *>(QStringLiteral("notifAccept"));
    ASSERT_TRUE(accept && accept->isVisible());
    QTest::mouseClick(accept, Qt::LeftButton, {}, accept->rect().center());
    QTest::mouseClick(accept, Qt::LeftButton, {}, accept->rect().center());

    // Waits for a finished connection and not merely an opened one, so the ticket's bytes are
    // complete when they are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return kitchen.finishedCount() >= 1; }, 20000))
            << "no kitchen ticket arrived";
    const QByteArray ticket = kitchen.connections().first();
    for (const QJsonValue &line : made["items"].toArray())
        EXPECT_TRUE(ticket.contains(PrintText::ascii(line["productName"].toString()).toLatin1()))
                << ticket.toStdString();
    // Rounds of the print-job client go on: the job was acknowledged, not printed again.
    const QDeadlineTimer rounds(1500);
    // About seven rounds of 200 ms fit into these 1.5 seconds, enough for an unacknowledged job to
    // be offered again and printed a second time.
    while (!rounds.hasExpired())
        processOrAwaitEvents(20);
    EXPECT_EQ(kitchen.connectionCount(), 1);
    // Checked apart from the printer: two jobs for the order would be a fault of the acceptance
    // even if one ticket came out.
    EXPECT_EQ(kitchenJobsOf(id), 1);
    EXPECT_EQ(statusOf(id), QStringLiteral("PREPARING"));

    // With auto-accept the next order comes in accepted: it prints by itself,
    // and "ready" from the panel finishes it.
    const QString owner = demo.signIn(QStringLiteral("1111"));
    // Switched on while the socket, the job client and the panel keep running, so the second order
    // meets the same live terminal as the first.
    ASSERT_EQ(demo.request("PATCH", QStringLiteral("/integrations/delivery/wolt"),
                           QJsonObject{{"autoAccept", true}}, owner)
                      .status,
              200);
    const QJsonObject second = platformOrder(demo, QStringLiteral("W-LIVE-2"), 1);
    ASSERT_EQ(second["status"].toString(), QStringLiteral("PREPARING"));
    const QString secondId = second["id"].toString();
    // The count covers the whole test, so the first ticket is included and the second order's
    // ticket is the one at index 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return kitchen.finishedCount() >= 2; }, 20000))
            << "the accepted order's ticket did not arrive";
    EXPECT_TRUE(kitchen.connections().at(1).contains(
            PrintText::ascii(second["items"][0]["productName"].toString()).toLatin1()));
    // The ticket and the row come by separate ways, the print job and the socket event, so the row
    // gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (row = rowOf(secondId)) != nullptr; }, 15000));
    auto *ready = row->findChild<QPushButton *>(QStringLiteral("notifReady"));
    ASSERT_TRUE(ready && ready->isVisible());
    QTest::mouseClick(ready, Qt::LeftButton, {}, ready->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rowOf(secondId); }, 15000));
    EXPECT_EQ(statusOf(secondId), QStringLiteral("READY"));
    // Two orders, two tickets: pressing ready printed nothing further.
    EXPECT_EQ(kitchen.connectionCount(), 2);
    // The same five steps as in the first test, which shows that the live path tells the platform
    // each step once as well.
    EXPECT_EQ(journal(),
              (QStringList{"W-LIVE-1 received", "W-LIVE-1 accepted", "W-LIVE-2 received",
                           "W-LIVE-2 accepted", "W-LIVE-2 ready"}));

    // Stops new rounds first, so no further job is claimed while the rest is being taken down.
    jobs.stop();
    // Must happen inside the test: the panel refers to the local notifier, which is destroyed when
    // this function ends, before TearDown runs. TearDown then finds a null pointer.
    delete panel.data();
    (void)QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 5000);
    // The socket service is closed last, after the detached tasks have had their time to end, and
    // while the notifier listening to it still exists.
    socketService.dispose();
}

} // namespace
