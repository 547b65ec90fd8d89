/*
 * Runs a line deletion across two real processes of this program against one demo backend and
 * counts the chits at each one's fake kitchen printer. The parent test starts the backend and both
 * terminals, then polls until they exit; in between it sends the one announcement that has no
 * device. The children run the same test body and branch on a role taken from the environment.
 * Marker files in a shared folder set the order: b-ready, a-deleted, b-heard, then a-waits and
 * b-waits, which release the parent's announcement, and last b-printed. Each printer is counted
 * only after the matching announcement has been heard there, so a late extra chit is still caught.
 */
#include "CancelE2ESupport.h"

#include "core/app/TerminalServices.h"
#include "platform/async/Detached.h"
#include "core/cart/CartState.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/orderprinting/waiter/WaiterOrderPrinter.h"
#include "core/orderprinting/waiter/WaiterPrinterDeviceService.h"
#include "core/orders/OrderCancellations.h"
#include "core/orderprinting/KitchenSend.h"
#include "core/orders/OrderService.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/realtime/PosSocketService.h"
#include "core/settings/SettingsService.h"
#include "core/app/StandInServices.h"
#include "fixtures/FakeLanSync.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;

// A line the kitchen has is deleted on terminal A while terminal B is the
// restaurant's chosen terminal for prints nobody else makes. Each has its own
// kitchen printer. A prints the chit and the server's announcement of the
// deletion, naming A, prints nothing more anywhere: one chit in all. A
// deletion announced without a device (a handheld, the back office) prints
// once, on B.
//
// Each terminal is a run of this program of its own (home, store, secure
// store, device id); they take turns through marker files. They keep off the
// local network: a terminal knows its own id there from the device id it was
// given, as discovery would tell it.
namespace {

// Both of these hold names of environment variables, not values. The parent sets them for each
// child, and the marker helpers are handed the folder variable's name rather than a path.
const char *const kChitRole = "VELMORA_CHIT_E2E_ROLE";
const char *const kChitFolder = "VELMORA_CHIT_E2E_FOLDER";
const char *const kChitTerminalA = "pos-chit-A";
const char *const kChitTerminalB = "pos-chit-B";

// The parent's side: it prints nothing itself and judges the terminals by how their runs end, by
// its own emission and by the backend's print events.
TEST(CancelChitE2E, ADeletionPrintsOneChitAcrossTwoTerminals)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    // The owner chooses terminal B for the prints nobody else makes.
    const DemoBackendProcess::Reply chosen =
            demo.request("PATCH", QStringLiteral("/tenants/me/waiter-printer-device"),
                         QJsonObject{{"deviceId", kChitTerminalB}}, demo.signIn("1111"));
    ASSERT_EQ(chosen.status, 200);

    // Declared before the two runs so that it is destroyed after them: the folder with the markers
    // is still there for as long as the run objects exist.
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    cancel_e2e::TerminalRun a(QStringLiteral("A")), b(QStringLiteral("B"));
    // The filter picks only the terminal test, so a child doesn't start this parent test again.
    a.start(demo, QStringLiteral("CancelChitTerminal.*"),
            {{kChitRole, "A"}, {kChitFolder, shared.path()}});
    b.start(demo, QStringLiteral("CancelChitTerminal.*"),
            {{kChitRole, "B"}, {kChitFolder, shared.path()}});
    // A device-less announcement of the tea line's deletion once both said so.
    bool emitted = false;
    // The wait keeps the event loop turning while both children work, and one limit of 150 seconds
    // covers the whole exchange. It ends early only when both processes have stopped, whether they
    // passed or failed.
    const bool ended = QTest::qWaitFor(
            [&] {
                // Both marks are needed: each is set after that terminal has counted A's deletion,
                // so this announcement is the second one on both. The flag keeps the later polls
                // from sending it again.
                if (!emitted && QFile::exists(shared.filePath("a-waits"))
                    && QFile::exists(shared.filePath("b-waits"))) {
                    // A closes this file before it sets a-waits, so the id is complete by the time
                    // it is read here.
                    QFile named(shared.filePath("server-id"));
                    if (!named.open(QIODevice::ReadOnly))
                        return false;
                    const QString serverId = QString::fromUtf8(named.readAll()).trimmed();
                    const DemoBackendProcess::Reply sent =
                            demo.request("POST", QStringLiteral("/control/realtime/emit"),
                                         QJsonObject{{"event", "order.item_deleted"},
                                                     {"payload",
                                                      QJsonObject{{"orderId", serverId},
                                                                  {"productId", "prd_tea"},
                                                                  {"productName", "Çay"},
                                                                  {"quantity", 1},
                                                                  {"reason", "Müştəri tərk etdi"},
                                                                  {"actorName", "Back office"},
                                                                  {"wasSent", true}}}});
                    EXPECT_EQ(sent.status, 200);
                    // Set even when the status check above failed, so a refused request is
                    // reported once and not repeated at each poll.
                    emitted = true;
                }
                return a.process.state() == QProcess::NotRunning
                        && b.process.state() == QProcess::NotRunning;
            },
            150000);
    a.expectPassed(ended);
    b.expectPassed(ended);
    // Catches the case where both children ended early and the announcement was never due.
    EXPECT_TRUE(emitted);

    // The server took A's record of its kitchen ticket, naming A's device.
    const DemoBackendProcess::Reply audit =
            demo.request("GET", QStringLiteral("/print-events?from=2000-01-01T00:00:00Z"), {},
                         demo.signIn("1111"));
    ASSERT_EQ(audit.status, 200);
    QStringList recorded;
    // Device, trigger and document type are joined into one string per event, so the check below
    // needs all three on the same event and not spread over several.
    for (const QJsonValue &event : audit.body.toObject().value("data").toArray())
        recorded << event.toObject().value("deviceId").toString() + ' '
                        + event.toObject().value("trigger").toString() + ' '
                        + event.toObject().value("docType").toString();
    EXPECT_TRUE(recorded.contains(QStringLiteral("pos-chit-A LOCAL_SEND KOT")))
            << recorded.join(", ").toStdString();
}

// --- the terminals' part, run by the test above ------------------------------

// This terminal's printing of announced deletions, as the program composes
// it, with its id on the local network given by hand.
struct ChitTerminal
{
    explicit ChitTerminal(const QString &deviceId)
        : device(TerminalServices::current().apiClient(), programSecureStorage(), lan, signedOut)
        , printer(TerminalServices::current().apiClient(), TerminalServices::current().database(),
                  TerminalServices::current().printLedger(),
                  TerminalServices::current().orderService(),
                  TerminalServices::current().diagnosticsLog(),
                  TerminalServices::current().printLayout(),
                  TerminalServices::current().printDispatch())
    {
        waitOrThrow(lan.start(deviceId));
        waitOrThrow(device.start());
        NotificationNotifier::Deps deps;
        deps.listeners = &TerminalServices::current().posSocket();
        deps.printer = &printer;
        deps.orders = &TerminalServices::current().orderService();
        deps.routing = &TerminalServices::current().printRouting();
        deps.hardware = &TerminalServices::current().hardwareConfig();
        deps.diagnostics = &TerminalServices::current().diagnosticsLog();
        // The program's record, which the cancellations write.
        deps.recentPrints = &TerminalServices::current().recentLocalPrints();
        deps.settings = [] { return TerminalServices::current().settings().state(); };
        // A function and not a stored value, so the chosen terminal and the role are read when the
        // notifier asks. With B chosen, terminalChosen is true on both terminals and chosenIsMe
        // only on B.
        deps.situation = [this] {
            return WaiterPrintSituation{.terminalChosen = device.deviceId().has_value(),
                                        .chosenIsMe = device.isMe(),
                                        .role = lan.role()};
        };
        notifier = std::make_unique<NotificationNotifier>(std::move(deps));
        // This listener only counts. It captures this object, so the handle is kept for the
        // destructor to take it off the socket, which outlives the struct.
        heard = TerminalServices::current().posSocket().addItemDeletedListener(
                [this](const ItemDeletedNotification &) { ++deletionsHeard; });
    }
    // The notifier goes before the device service is disposed of, because its situation function
    // reads that service.
    ~ChitTerminal()
    {
        TerminalServices::current().posSocket().removeItemDeletedListener(heard);
        notifier.reset();
        device.dispose();
    }
    // Waits until `count` announcements came and every print they started ended.
    bool hears(int count)
    {
        return QTest::qWaitFor(
                [&] { return deletionsHeard >= count && detachedTasksRunning() == 0; },
                cancel_e2e::kWaitMs);
    }

    FakeLanSync lan;
    SignedOutSession signedOut;
    WaiterPrinterDeviceService device;
    WaiterOrderPrinter printer;
    std::unique_ptr<NotificationNotifier> notifier;
    RealtimeListeners::Handle heard = 0;
    int deletionsHeard = 0;
};

// One body for both terminals. In an ordinary run of the program the role is empty and the test
// skips itself.
TEST(CancelChitTerminal, DeletesOrPrints)
{
    const QString role = qEnvironmentVariable(kChitRole);
    if (role.isEmpty())
        GTEST_SKIP() << "runs only as a terminal of CancelChitE2E";
    const bool isA = role == QLatin1String("A");
    const QString deviceId = QString::fromLatin1(isA ? kChitTerminalA : kChitTerminalB);
    cancel_e2e::signInCashierOn(deviceId);
    // The fake printers are declared before the terminal, so they are destroyed after its notifier
    // and printer.
    FakeRawPrinter kitchen, receipts;
    cancel_e2e::useRawPrinters(kitchen, receipts);
    ChitTerminal terminal(deviceId);
    // Checks that both terminals learned the owner's choice before anything is printed; only B may
    // take itself for the chosen one.
    ASSERT_EQ(terminal.device.deviceId(), std::optional<QString>(kChitTerminalB));
    ASSERT_EQ(terminal.device.isMe(), !isA);
    PosSocketService &socket = TerminalServices::current().posSocket();
    waitOrThrow(socket.connect());
    // The connection has to stand before B marks itself ready, or A could delete the line while B
    // can't hear it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.isConnected(); }, cancel_e2e::kWaitMs));

    if (isA) {
        ASSERT_TRUE(cancel_e2e::waitForMark(kChitFolder, "b-ready"));
        // A table's plov and tea, pushed and sent to the kitchen.
        const AuthState auth = TerminalServices::current().authService().state();
        CartState cart;
        for (const auto &[id, name, price] :
             {std::tuple{"prd_plov", "Şah plov", 18.5}, std::tuple{"prd_tea", "Çay", 1.5}}) {
            CartItem item;
            item.product = CartProduct{.id = QString::fromLatin1(id),
                                       .tenantId = auth.tenantId.value_or(QString()),
                                       .name = QString::fromUtf8(name),
                                       .price = price};
            cart.items << item;
        }
        cart.tableId = QStringLiteral("tbl_salon_2");
        OrderService &orders = TerminalServices::current().orderService();
        const Result<OrderEntity> made = waitOrThrow(orders.createOrder(
                cart, auth.userId.value_or(QString()), auth.tenantId.value_or(QString()),
                auth.userId.value_or(QString()), auth.userName.value_or(QString()), 0));
        ASSERT_TRUE(made) << made.failure().message.toStdString();
        AppDatabase &db = TerminalServices::current().database();
        // The items are read back from the store, where createOrder put them. A failed send and a
        // send that returns false both stop the test, since a line the kitchen never got would not
        // call for a chit.
        const Result<bool> sent =
                waitOrThrow(TerminalServices::current().kitchenSend().sendToKitchen(
                        TerminalServices::current().hardwareConfig().state(),
                        waitOrThrow(db.getOrderItems(made.value().id())), made.value(),
                        TerminalServices::current().printRouting().state(),
                        TerminalServices::current().settings().state(), true));
        ASSERT_TRUE(sent && sent.value());
        cancel_e2e::pushEverything();
        // Read again because the copy from createOrder dates from before the push, and the
        // server's id is only known afterwards.
        const OrderEntity order = *waitOrThrow(orders.getOrderById(made.value().id())).value();
        ASSERT_TRUE(order.serverId().has_value());
        QFile named(cancel_e2e::markerPath(kChitFolder, QStringLiteral("server-id")));
        ASSERT_TRUE(named.open(QIODevice::WriteOnly));
        named.write(order.serverId()->toUtf8());
        // Closing writes the buffered id out before any later mark can lead the parent to read it.
        named.close();

        // The plov goes: one chit here, and the server's announcement names A.
        OrderItemEntity plov;
        for (const OrderItemEntity &line : waitOrThrow(db.getOrderItems(order.id())))
            if (line.productId() == QLatin1String("prd_plov"))
                plov = line;
        // The deletion must start from a line the kitchen already has; that is what makes a chit
        // due.
        ASSERT_EQ(plov.status(), QStringLiteral("SENT"));
        const OrderCancellations::Outcome deleted =
                waitOrThrow(TerminalServices::current().orderCancellations().deleteLine(
                        {order.id(), plov.id(), QStringLiteral("Stokda yoxdur"), auth}));
        ASSERT_EQ(deleted.kind, OrderCancellations::Outcome::Kind::deleted)
                << deleted.message.toStdString();
        // A hears its own deletion too. Counting only after that shows that the announcement added
        // no second chit to the one printed by the deletion itself.
        ASSERT_TRUE(terminal.hears(1)) << "the server's announcement never came";
        EXPECT_EQ(cancel_e2e::chitsAt(kitchen), 1);
        cancel_e2e::mark(kChitFolder, "a-deleted");
        // A holds back its own waiting mark until B has counted the first announcement, so the
        // second can't overtake it.
        ASSERT_TRUE(cancel_e2e::waitForMark(kChitFolder, "b-heard"));
        cancel_e2e::mark(kChitFolder, "a-waits");
        // The device-less announcement: not this terminal's to print.
        ASSERT_TRUE(terminal.hears(2)) << "the device-less announcement never came";
        // Waits until B has printed before counting again, so A's total is taken when the whole
        // exchange is over: still the one chit from its own deletion.
        ASSERT_TRUE(cancel_e2e::waitForMark(kChitFolder, "b-printed"));
        EXPECT_EQ(cancel_e2e::chitsAt(kitchen), 1);
    } else {
        cancel_e2e::mark(kChitFolder, "b-ready");
        ASSERT_TRUE(cancel_e2e::waitForMark(kChitFolder, "a-deleted"));
        // The announcement may have arrived before the a-deleted mark was seen; the counter has
        // kept it.
        ASSERT_TRUE(terminal.hears(1)) << "A's deletion was never announced here";
        EXPECT_EQ(cancel_e2e::chitsAt(kitchen), 0) << "A printed its own chit";
        cancel_e2e::mark(kChitFolder, "b-heard");
        // b-heard releases A, while b-waits tells the parent that B is ready for the announcement
        // without a device.
        cancel_e2e::mark(kChitFolder, "b-waits");
        ASSERT_TRUE(terminal.hears(2)) << "the device-less announcement never came";
        // First wait for at least one chit, then require exactly one, so that a missing and a
        // doubled chit fail at different checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return cancel_e2e::chitsAt(kitchen) >= 1; },
                                    cancel_e2e::kWaitMs));
        EXPECT_EQ(cancel_e2e::chitsAt(kitchen), 1);
        const QByteArray chit = kitchen.connections().last();
        // The announced name is Çay and the printer's bytes are expected to hold it as plain Cay.
        // Finding the tea also shows that the chit belongs to the second announcement and not to
        // A's plov.
        EXPECT_TRUE(chit.contains("Cay")) << chit.toStdString();
        cancel_e2e::mark(kChitFolder, "b-printed");
    }
    socket.disconnect();
}

} // namespace
