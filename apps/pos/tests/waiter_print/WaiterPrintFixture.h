/*
 * Prepares and drives waiter printing for tests that run the real printing classes against a
 * scripted server and local listeners. Each test starts from a rebuilt store, and fresh() gives
 * the same clean start again between the cases of one test. A test first scripts the server's
 * answer with answerOrder() or failOrder(), stores a local order if it needs one, and then calls
 * print(), which blocks until the job ends. Results are read from the fake printers' connections,
 * the local lines marked as sent and the diagnostics. The server's order and the local one are
 * linked by the shared order id.
 */
#pragma once

#include "../CatalogSeed.h"
#include "../sync/SyncFixture.h"
#include "FakeRawPrinter.h"

#include "core/hardware/printer/PrintDispatch.h"
#include "core/hardware/printer/PrintJournal.h"
#include "core/hardware/printer/PrintLedger.h"
#include "core/hardware/printer/PrintText.h"
#include "core/hardware/waiter/WaiterOrderPrinter.h"
#include "core/orders/OrderService.h"

#include <QStringList>

#include <memory>

// Waiter printing over a fresh store holding the demo catalog, a fake back end
// for the server's copy of the order, and four raw printers: the main
// (cashier) printer, the kitchen printer and those of the stations "bar" and
// "grill". Drinks go to the bar, hot dishes to the grill and the main kitchen,
// desserts are served from the counter, salads have no mapping (main kitchen).
class WaiterPrintFixture : public SyncFixture
{
protected:
    static inline const QString kOrderId = QStringLiteral("ord_1");
    // Must end in the same id as kOrderId, since the fake back end is scripted by path.
    static inline const QString kOrderPath = QStringLiteral("/api/v1/orders/ord_1");

    void SetUp() override
    {
        SyncFixture::SetUp();
        PrintDispatch::NetworkSettings settings;
        settings.connectTimeout = std::chrono::milliseconds(3000);
        // Replaces the real pause with a task that ends at once, so waits that go through this
        // setting cost a test no time.
        settings.sleep = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        // These settings belong to PrintDispatch as a whole and not to this fixture, so TearDown
        // has to put them back or later tests would inherit them.
        PrintDispatch::setNetworkSettings(settings);
        fresh();
    }
    void TearDown() override
    {
        // The printer, ledger and order service were built on the base fixture's objects, so they
        // go before the base takes those down.
        dropPrinter();
        PrintDispatch::resetNetworkSettings();
        SyncFixture::TearDown();
    }

    // Everything anew, for each case of a table.
    void fresh()
    {
        // The old objects must be gone before resetWorld() replaces the database and services they
        // were built on.
        dropPrinter();
        resetWorld();
        network.kinds = {}; // offline: nothing is pushed
        CatalogSeed::loadInto(*db);
        orders = std::make_unique<OrderService>(*db, *service);
        ledger = std::make_unique<PrintLedger>(*db);
        // Comes after the order service and the ledger because it is handed both.
        printer = std::make_unique<WaiterOrderPrinter>(*api, *db, *ledger, *orders, *diagnostics);
        // New fakes start with no connections. Their ports can differ from the earlier ones, so a
        // HardwareConfig made before fresh() must not be used after it.
        mainPrinter = std::make_unique<FakeRawPrinter>();
        kitchenPrinter = std::make_unique<FakeRawPrinter>();
        barPrinter = std::make_unique<FakeRawPrinter>();
        grillPrinter = std::make_unique<FakeRawPrinter>();
    }
    // Releases in the reverse order of creation, users before what they use. Resetting an empty
    // pointer does nothing, so the first call from SetUp and repeated calls are fine.
    void dropPrinter()
    {
        printer.reset();
        ledger.reset();
        orders.reset();
    }

    static QString targetOf(const FakeRawPrinter &p)
    {
        return QStringLiteral("network:127.0.0.1:%1").arg(p.port());
    }
    // Reads the ports at the moment of the call, so it needs the four fakes that fresh() creates.
    HardwareConfig hardware() const
    {
        HardwareConfig h;
        h.printerMode = PrinterMode::bridge;
        h.printerTarget = targetOf(*mainPrinter);
        h.kitchenPrinterTarget = targetOf(*kitchenPrinter);
        h.stationPrinters = {{QStringLiteral("bar"), targetOf(*barPrinter)},
                             {QStringLiteral("grill"), targetOf(*grillPrinter)}};
        return h;
    }
    static PrintRoutingConfig routing(const QString &mode, QStringList waiterStations = {},
                                      bool cashierCopy = false)
    {
        PrintRoutingConfig r;
        r.stations = {{QStringLiteral("bar"), QStringLiteral("Bar")},
                      {QStringLiteral("grill"), QStringLiteral("Qril")}};
        // One category can name several places, separated by "|": "grill|MAIN" sends a hot dish to
        // the grill's printer and to the main kitchen. "CASHIER_ONLY" keeps desserts off the
        // kitchen and station printers. The station keys must match those in hardware().
        r.categoryStation = {{QStringLiteral("cat_drinks"), QStringLiteral("bar")},
                             {QStringLiteral("cat_hot"), QStringLiteral("grill|MAIN")},
                             {QStringLiteral("cat_desserts"), QStringLiteral("CASHIER_ONLY")}};
        r.waiterOrderPrint = mode;
        r.waiterStations = std::move(waiterStations);
        r.waiterCashierCopy = cashierCopy;
        return r;
    }

    // The server's copy of the order: a hot dish with modifiers (grill and
    // main kitchen), a drink (bar), a salad without client item id (main
    // kitchen) and a dessert (counter only), at table 5 on the terrace.
    static QJsonObject serverOrder()
    {
        // The data is untidy in places: the waiter's name and one modifier have blanks around
        // them, the other modifier is empty, and itm_3 has no client item id.
        return QJsonObject{
                {"id", kOrderId},
                {"orderNumber", 42},
                {"orderType", "DINE_IN"},
                {"notes", "[WOLT] Acı olmasın"},
                {"waiterName", " Orxan "},
                {"table", QJsonObject{{"number", 5}, {"floor", "Terras"}}},
                {"items",
                 QJsonArray{QJsonObject{{"id", "itm_1"},
                                        {"clientItemId", "ci_1"},
                                        {"productId", "prd_plov"},
                                        {"productName", "Şah plov"},
                                        {"quantity", 2},
                                        {"modifiers",
                                         QJsonArray{QJsonObject{{"name", " Əlavə ət "}},
                                                    QJsonObject{{"name", ""}}}}},
                            QJsonObject{{"id", "itm_2"},
                                        {"clientItemId", "ci_2"},
                                        {"productId", "prd_tea"},
                                        {"productName", "Çay"},
                                        {"quantity", 1}},
                            QJsonObject{{"id", "itm_3"},
                                        {"productId", "prd_shepherd"},
                                        {"productName", "Çoban salatı"},
                                        {"quantity", 1}},
                            QJsonObject{{"id", "itm_4"},
                                        {"clientItemId", "ci_4"},
                                        {"productId", "prd_baklava"},
                                        {"productName", "Paxlava"},
                                        {"quantity", 1}}}},
        };
    }
    // Wraps the order in the "data" envelope. Call it before print(); a test can pass a changed
    // copy of serverOrder() for its own case.
    void answerOrder(const QJsonObject &order = serverOrder())
    {
        backend.onJson("GET", kOrderPath, 200, QJsonObject{{"data", order}});
    }
    void failOrder() { backend.onJson("GET", kOrderPath, 500, QJsonObject{{"message", "down"}}); }

    // The same order stored here under another local id, its lines with the
    // server's keys, all unsent.
    void storeLocalOrder()
    {
        waitOrThrow(db->transaction([this](Session &s) {
            // The local id differs from the server's, so serverId is the only link between loc_1
            // and ord_1.
            db->orders().insert(s,
                                OrdersCompanion::insert(
                                        QStringLiteral("loc_1"), QStringLiteral("tnt_demo_0001"),
                                        QStringLiteral("DINE_IN"), {.serverId = kOrderId}));
            const auto line = [&](const char *id, std::optional<QString> clientItemId) {
                db->orderItems().insert(
                        s,
                        OrderItemsCompanion::insert(QLatin1String(id), QStringLiteral("loc_1"),
                                                    QStringLiteral("prd"), QStringLiteral("x"), 1,
                                                    1, 1, {.clientItemId = clientItemId}));
            };
            // The lines cover the ways a local line can correspond to serverOrder(): itm_1 by both
            // keys, loc_line_2 and loc_line_4 by client item id only, itm_3 by the server's line
            // id only. loc_line_5 has a key the server's order does not contain. All carry the
            // same product and name, so those cannot tell them apart.
            line("itm_1", QStringLiteral("ci_1"));
            line("loc_line_2", QStringLiteral("ci_2"));
            line("itm_3", std::nullopt);
            line("loc_line_4", QStringLiteral("ci_4"));
            line("loc_line_5", QStringLiteral("other"));
        }));
    }
    // The local lines that are "SENT", by id.
    QStringList sentLines()
    {
        QStringList ids;
        for (const OrderItemEntity &line : waitOrThrow(db->getOrderItems(QStringLiteral("loc_1"))))
            if (line.status() == QLatin1String("SENT") && line.sentAt())
                ids << line.id();
        // Sorted so that a comparison does not depend on the order in which the store returns the
        // lines.
        ids.sort();
        return ids;
    }

    // `mode` is passed on separately from the mode held inside `routes`; nothing here keeps the
    // two equal.
    bool print(QList<WaiterTicketLine> lines, const QString &mode, const QString &orderNumber,
               PrintRoutingConfig routes, WaiterPrintOptions options = {},
               std::optional<HardwareConfig> config = std::nullopt,
               const QString &orderId = kOrderId)
    {
        // value_or() evaluates hardware() even when a config is given, so the fakes must exist in
        // either case.
        return waitOrThrow(printer->printOrder(std::move(lines), config.value_or(hardware()), mode,
                                               orderId, orderNumber, std::move(routes), true,
                                               std::move(options)));
    }

    // The printer lines of the fixture's diagnostics, oldest first.
    QStringList diagnosticsTexts() const
    {
        QStringList texts;
        for (const DiagEntry &entry : diagnostics->entries())
            if (entry.category == QLatin1String("printer"))
                texts.prepend(entry.level + QLatin1Char(' ') + entry.message);
        return texts;
    }

    static bool has(const QByteArray &ticket, const QString &text)
    {
        // Folds the expected text to ASCII as well, so tests can search for names such as "Çay" as
        // they are written.
        return ticket.contains(PrintText::ascii(text).toLatin1());
    }

    // Members are destroyed from the last to the first, so the printer goes before the ledger and
    // the order service even without dropPrinter().
    std::unique_ptr<OrderService> orders;
    std::unique_ptr<PrintLedger> ledger;
    std::unique_ptr<WaiterOrderPrinter> printer;
    std::unique_ptr<FakeRawPrinter> mainPrinter;
    std::unique_ptr<FakeRawPrinter> kitchenPrinter;
    std::unique_ptr<FakeRawPrinter> barPrinter;
    std::unique_ptr<FakeRawPrinter> grillPrinter;
};
