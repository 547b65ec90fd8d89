// Waiter printing end to end: an order a waiter's handheld pushed to the demo
// back end under its own device id prints on this terminal's printers, once.
#include "fixtures/CatalogSeed.h"
#include "fixtures/ProgramPrintPeers.h"
#include "fixtures/DemoSync.h"
#include "FakeRawPrinter.h"

#include "core/hardware/printer/PrintLedger.h"
#include "printing/PrintText.h"
#include "printing/PrintLayout.h"
#include "core/orderprinting/waiter/WaiterOrderPrinter.h"
#include "core/orders/OrderService.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

// The expected text is folded to ASCII in the same way before the search, so checks can be written
// in Azerbaijani letters although the ticket is searched as bytes. It is a plain substring match
// anywhere in the ticket, so an empty text would match every ticket.
bool has(const QByteArray &ticket, const QString &text)
{
    return ticket.contains(PrintText::ascii(text).toLatin1());
}

QString targetOf(const FakeRawPrinter &p)
{
    // The port comes from the running fake, so the printer has to exist before its target is put
    // into a HardwareConfig.
    return QStringLiteral("network:127.0.0.1:%1").arg(p.port());
}

// The order takes the whole way: pushed with the waiter's token, read back for its number, then
// printed by a terminal that has its own sign-in and database. The terminal is handed only the
// server's id, the number and the announced lines.
TEST(WaiterPrintDemoTest, AHandheldsOrderPrintsItsTicketsAndCopyOnceOnThisTerminal)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();

    // The waiter's handheld sends a new order under its own device id.
    const QString waiterToken = demo.signIn(QStringLiteral("4444"));
    ASSERT_FALSE(waiterToken.isEmpty());
    // The total agrees with the lines: 2 x 12 + 1 x 1.5 = 25.5. The same figure goes to the
    // printer later and is looked for on the cashier copy.
    const QJsonObject payload{{"orderType", "DINE_IN"},
                              {"tableId", "tbl_salon_2"},
                              {"totalAmount", 25.5},
                              {"items",
                               QJsonArray{QJsonObject{{"clientItemId", "hh-1"},
                                                      {"productId", "prd_kebab"},
                                                      {"quantity", 2},
                                                      {"unitPrice", 12}},
                                          QJsonObject{{"clientItemId", "hh-2"},
                                                      {"productId", "prd_tea"},
                                                      {"quantity", 1},
                                                      {"unitPrice", 1.5}}}}};
    const DemoBackendProcess::Reply pushed =
            demo.request("POST", QStringLiteral("/sync/push"),
                         QJsonObject{{"deviceId", "waiter-handheld-7"},
                                     {"items",
                                      QJsonArray{QJsonObject{{"clientId", newUuid()},
                                                             {"entityType", "order"},
                                                             {"operation", "create"},
                                                             {"payload", payload}}}}},
                         waiterToken);
    ASSERT_EQ(pushed.status, 200);
    // Missing steps in this chain do not crash: Qt's JSON values turn into empty ones, so a reply
    // without a result ends as an empty string and stops at the assertion below.
    const QString serverId = pushed.body.toObject()
                                     .value("data")
                                     .toArray()
                                     .first()
                                     .toObject()
                                     .value("serverId")
                                     .toString();
    ASSERT_FALSE(serverId.isEmpty());
    // The reply's status is not checked here. A failed request, or a number sent as a JSON number
    // instead of a string, gives an empty text and fails the next assertion.
    const QString number =
            demo.request("GET", QStringLiteral("/orders/") + serverId, {}, waiterToken)
                    .body.toObject()
                    .value("data")
                    .toObject()
                    .value("orderNumber")
                    .toString();
    ASSERT_FALSE(number.isEmpty());

    // This terminal, signed in as the cashier, with the demo menu stored.
    QTemporaryDir dir;
    // The database file lies in `dir`, which is declared first and so is removed only after the
    // terminal has gone.
    DemoSync terminal(demo.baseUrl(), demo.signIn(QStringLiteral("3333")),
                      dir.filePath(QStringLiteral("velmora.sqlite")));
    terminal.network.kinds = {QStringLiteral("none")};
    CatalogSeed::loadInto(terminal.db);
    QuietTones tones;
    PrintingOrderService orders(terminal.db, *terminal.service, programApi(), tones,
                                programPrintPeers());
    PrintLedger ledger(terminal.db);
    const PrintLayoutHolder printLayout;
    // Built last from the terminal's api and database, the ledger and the order service, so it is
    // also destroyed before them.
    WaiterOrderPrinter printer(terminal.api, terminal.db, ledger, orders, terminal.diagnostics,
                               printLayout, programPrintDispatch());

    FakeRawPrinter mainPrinter;
    FakeRawPrinter kitchenPrinter;
    FakeRawPrinter barPrinter;
    HardwareConfig hardware;
    hardware.printerMode = PrinterMode::bridge;
    hardware.printerTarget = targetOf(mainPrinter);
    hardware.kitchenPrinterTarget = targetOf(kitchenPrinter);
    // The key "bar" ties three settings together: the printer's address here, the station's entry
    // and the category mapping below. A different spelling in one of them would break the route to
    // the bar printer.
    hardware.stationPrinters = {{QStringLiteral("bar"), targetOf(barPrinter)}};
    PrintRoutingConfig routing;
    routing.stations = {{QStringLiteral("bar"), QStringLiteral("Bar")}};
    // Only drinks are mapped. The tea therefore goes to the bar, while the kebab, whose category
    // has no entry, falls to the main kitchen printer.
    routing.categoryStation = {{QStringLiteral("cat_drinks"), QStringLiteral("bar")}};
    // With "both" the order gives station tickets and also the cashier's copy, which is why all
    // three printers are checked below.
    routing.waiterOrderPrint = QStringLiteral("both");

    // What the announcement carries: names and quantities only.
    const QList<WaiterTicketLine> announced{
            WaiterTicketLine{.name = QStringLiteral("Lülə kabab"), .qty = 2},
            WaiterTicketLine{.name = QStringLiteral("Çay (armudu stəkan)"), .qty = 1}};
    // Each call passes the same id, number, lines and total, so the second call is an exact repeat
    // of the first. The wait blocks until the printing task has ended.
    const auto printOnce = [&] {
        return waitOrThrow(printer.printOrder(announced, hardware, routing.waiterOrderPrint,
                                              serverId, number, routing, true, {.total = 25.5}));
    };
    ASSERT_TRUE(printOnce());

    // This has to be an ASSERT: taking the first connection of an empty list below would be
    // undefined.
    ASSERT_EQ(kitchenPrinter.connectionCount(), 1);
    const QByteArray kitchen = kitchenPrinter.connections().first();
    EXPECT_TRUE(has(kitchen, QStringLiteral("== MƏTBƏX ==")));
    EXPECT_TRUE(has(kitchen, QStringLiteral("Lülə kabab x2")));
    EXPECT_FALSE(has(kitchen, QStringLiteral("Çay")));
    EXPECT_TRUE(has(kitchen, QStringLiteral("KOT #") + number));
    // The table and the waiter's name are not in the announced lines, so finding them on the
    // ticket shows that they were obtained from elsewhere by the order's id.
    EXPECT_TRUE(has(kitchen, QStringLiteral("MASA: 2 · Salon")));
    EXPECT_TRUE(has(kitchen, QStringLiteral("Ofisiant: Orxan Waiter")));

    ASSERT_EQ(barPrinter.connectionCount(), 1);
    const QByteArray bar = barPrinter.connections().first();
    EXPECT_TRUE(has(bar, QStringLiteral("== BAR ==")));
    EXPECT_TRUE(has(bar, QStringLiteral("Çay (armudu stəkan) x1")));
    EXPECT_FALSE(has(bar, QStringLiteral("kabab")));

    ASSERT_EQ(mainPrinter.connectionCount(), 1);
    const QByteArray copy = mainPrinter.connections().first();
    EXPECT_TRUE(has(copy, QStringLiteral("== KASSA ==")));
    EXPECT_TRUE(has(copy, QStringLiteral("Lülə kabab x2")));
    EXPECT_TRUE(has(copy, QStringLiteral("Çay (armudu stəkan) x1")));
    // 25.5 is printed with two decimals.
    EXPECT_TRUE(has(copy, QStringLiteral("CƏMİ: 25.50")));

    // Announced again (a second event, a restart): nothing comes out twice.
    EXPECT_TRUE(printOnce());
    // The counts run from the creation of the fakes, so 1 still stands for the first printing
    // alone. The repeat prints nothing and yet returns true.
    EXPECT_EQ(kitchenPrinter.connectionCount(), 1);
    EXPECT_EQ(barPrinter.connectionCount(), 1);
    EXPECT_EQ(mainPrinter.connectionCount(), 1);
}

} // namespace
