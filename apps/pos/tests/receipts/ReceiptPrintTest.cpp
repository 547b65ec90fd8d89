// The customer receipt: the wait for the fiscal record, which printer it goes
// to (and the kitchen printers it must not go to), its trailing blank lines
// and its reprint.
#include "fixtures/ReceiptsFixture.h"
#include "fixtures/SteppedClock.h"

#include "printing/PrintJournal.h"
#include "printing/PrintText.h"

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

const QByteArray kDispatchReset("\x1B\x40", 2);
const QByteArray kDirectReset("\x1B\x40\x1C\x2E", 4);

QJsonObject fiscalRecord(const QString &orderId)
{
    return QJsonObject{
            {"id", "rec-1"},
            {"tenantId", "t-1"},
            {"orderId", orderId},
            {"status", "sent"},
            {"fiscalId", "FSC-7781"},
            {"qrUrl", "https://fiscal.example/check/FSC-7781"},
            {"taxpayerId", "1234567891"},
            {"totalAmount", 5},
            {"createdAt", "2026-03-01T10:00:00Z"},
    };
}

using ReceiptPrint = ReceiptsFixture;

TEST_F(ReceiptPrint, APaidSaleWaitsBrieflyForItsFiscalId)
{
    using namespace std::chrono_literals;
    // On a clock that moves only when the wait pauses (400 ms each), so the
    // time waited and the tries are exact however slowly the machine runs.
    enum class Answer { recordAfterOneSecond, notFoundThroughout, serverErrorOnSecondTry };
    struct Case
    {
        const char *name;
        OrderStatus status;
        bool skipWait; // the payment path's choice when offline or fiscal receipts are off
        Answer answer;
        bool fiscalBlock;
        std::chrono::milliseconds waited;
        qsizetype requests;
    };
    const QList<Case> cases = {
            // Tries at 0, 400 and 800 ms find nothing, the one at 1200 ms the record.
            {"fiscal id after one second", OrderStatus::paid, false, Answer::recordAfterOneSecond,
             true, 1200ms, 4},
            // Tries every 400 ms while the 3 s last, then the last one.
            {"no record throughout", OrderStatus::paid, false, Answer::notFoundThroughout, false,
             3200ms, 9},
            {"server error on the second try", OrderStatus::paid, false,
             Answer::serverErrorOnSecondTry, false, 400ms, 2},
            {"partial payment", OrderStatus::served, false, Answer::recordAfterOneSecond, false,
             0ms, 0},
            {"wait skipped", OrderStatus::paid, true, Answer::recordAfterOneSecond, false, 0ms, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        SteppedClock clock;
        useEkassa(std::make_unique<EkassaService>(*api, clock.clock()));
        const OrderEntity sale = storedSale(c.status);
        int tries = 0;
        backend.on("GET", kOrderPath + sale.id(), [&](const RecordedRequest &) {
            ++tries;
            const bool due = (c.answer == Answer::recordAfterOneSecond && clock.now >= 1000ms);
            if (c.answer == Answer::serverErrorOnSecondTry && tries == 2)
                return FakeResponse::json(500, QJsonObject{{"message", "down"}});
            return due ? FakeResponse::json(200, QJsonObject{{"data", fiscalRecord(sale.id())}})
                       : FakeResponse::json(404, QJsonObject{{"message", "not yet"}});
        });
        FakeRawPrinter printer;

        EXPECT_TRUE(printReceipt(usbMode(networkTarget(printer)), sale, c.skipWait));

        EXPECT_EQ(clock.now, c.waited);
        EXPECT_EQ(backend.countOf("GET", kOrderPath + sale.id()), c.requests);
        ASSERT_TRUE(printed(printer));
        const QByteArray receipt = printer.connections().first();
        EXPECT_TRUE(receipt.startsWith(kDispatchReset));
        EXPECT_EQ(receipt.contains("Fiscal ID: FSC-7781"), c.fiscalBlock);
        EXPECT_EQ(receipt.contains("1234567891"), c.fiscalBlock) << "the taxpayer id";
    }
}

TEST_F(ReceiptPrint, AReceiptNeverComesOutOfAStationPrinterThatIsNotTheMainPrinter)
{
    FakeRawPrinter mainPrinter;
    FakeRawPrinter kitchenPrinter;
    FakeRawPrinter grillPrinter;
    const QString main = networkTarget(mainPrinter);
    const QString kitchen = networkTarget(kitchenPrinter);
    const QString grill = networkTarget(grillPrinter);
    const OrderEntity sale = storedSale();

    // The main printer is also the kitchen's: the receipt prints there.
    HardwareConfig shared = usbMode(main);
    shared.kitchenPrinterTarget = main;
    EXPECT_TRUE(printReceipt(shared, sale, true));
    EXPECT_TRUE(printed(mainPrinter));

    // The control copy aimed at a station's or the kitchen's printer (in any
    // spelling of the same queue) is refused, and the server hears of it.
    HardwareConfig routed = usbMode(main);
    routed.kitchenPrinterTarget = QStringLiteral("Kitchen");
    routed.stationPrinters = {{QStringLiteral("grill"), grill}};
    struct Blocked
    {
        const char *name;
        QString target;
    };
    const QList<Blocked> blocked = {
            {"station printer", QStringLiteral(" ") + grill},
            {"kitchen queue by another name", QStringLiteral("printer:Kitchen")},
    };
    for (const Blocked &b : blocked) {
        SCOPED_TRACE(b.name);
        EXPECT_FALSE(printReceipt(routed, sale, true, {.targetOverride = b.target}));
    }
    const QList<QJsonObject> sent = alerts();
    ASSERT_EQ(sent.size(), 1) << "one alert per type in five minutes";
    EXPECT_EQ(sent.first().value("type").toString(), QStringLiteral("blocked"));
    EXPECT_EQ(sent.first().value("details").toString(),
              QStringLiteral("target= ") + grill + QStringLiteral(", main=") + main);
    EXPECT_EQ(grillPrinter.connectionCount(), 0);

    // The control copy on a printer of no station prints.
    EXPECT_TRUE(printReceipt(routed, sale, true, {.targetOverride = kitchen}));
    EXPECT_TRUE(printed(kitchenPrinter));

    // Without a main printer nothing prints, and nothing is reported.
    EXPECT_FALSE(printReceipt(usbMode(QStringLiteral("  ")), sale, true));
    EXPECT_EQ(alerts().size(), 1);
    EXPECT_EQ(mainPrinter.connectionCount(), 1);
}

TEST_F(ReceiptPrint, NetworkModeAndNoConfigurationPrintOnTheDirectNetworkPrinter)
{
    const OrderEntity sale = storedSale();
    struct Case
    {
        const char *name;
        std::optional<HardwareConfig> hardware;
    };
    FakeRawPrinter stationPrinter;
    HardwareConfig network;
    network.printerMode = PrinterMode::network;
    network.printerTarget = QStringLiteral("127.0.0.1");
    network.printerPort = stationPrinter.port();
    network.kitchenPrinterTarget = networkTarget(stationPrinter); // no guard on this road
    const QList<Case> cases = {{"network mode", network}, {"no configuration", std::nullopt}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeRawPrinter direct;
        directPrinter.configure(PrinterConfig{QStringLiteral("127.0.0.1"), direct.port()});
        EXPECT_TRUE(printReceipt(c.hardware, sale, true));
        ASSERT_TRUE(printed(direct));
        EXPECT_TRUE(direct.connections().first().startsWith(kDirectReset));
    }
    EXPECT_EQ(stationPrinter.connectionCount(), 0);
}

TEST_F(ReceiptPrint, TrailingBlankLinesFollowAReceiptTheTerminalPrintsItself)
{
    const OrderEntity sale = storedSale();
    QList<QByteArray> receipts;
    // A stored count beyond the settings' 20 (another version, an edited store)
    // prints 20.
    for (int trailing : {0, 3, 1000000}) {
        FakeRawPrinter printer;
        HardwareConfig config = usbMode(networkTarget(printer));
        config.printerTrailingLines = trailing;
        EXPECT_TRUE(printReceipt(config, sale, true));
        ASSERT_TRUE(printed(printer));
        receipts << printer.connections().first();
    }
    const QByteArray plain = receipts.at(0);
    const QByteArray padded = receipts.at(1);
    ASSERT_FALSE(plain.endsWith('\n'));
    EXPECT_TRUE(padded.endsWith(QByteArray(3, '\n')));
    EXPECT_EQ(padded.size(), plain.size() + 3);
    EXPECT_NE(padded.at(padded.size() - 4), '\n');
    EXPECT_EQ(receipts.at(2).size(), plain.size() + 20);

    // The print bridge gets the content alone.
    QList<QJsonArray> contents;
    for (int trailing : {0, 3}) {
        HardwareConfig config = usbMode(QStringLiteral("usb:XP-80"));
        config.printerTrailingLines = trailing;
        EXPECT_TRUE(printReceipt(config, sale, true));
    }
    const QList<RecordedRequest> prints = bridgeBackend.requestsTo(QStringLiteral("/print"));
    ASSERT_EQ(prints.size(), 2);
    for (const RecordedRequest &print : prints) {
        EXPECT_EQ(print.json().value("target").toString(), QStringLiteral("usb:XP-80"));
        contents << print.json().value("content").toArray();
    }
    EXPECT_EQ(contents.at(0).size(), contents.at(1).size());
    EXPECT_EQ(contents.at(0).last(), contents.at(1).last());
}

// A receipt the terminal prints itself keeps its journal entry and its audit
// line, naming the printer it went to.
TEST_F(ReceiptPrint, AReceiptTheTerminalPrintsItselfIsJournalledAndAudited)
{
    const OrderEntity sale = storedSale();
    FakeRawPrinter printer;
    const QString target = networkTarget(printer);
    programPrintJournal().clear();
    const qsizetype diagnosticsBefore = DiagnosticsLog::instance().entries().size();
    EXPECT_TRUE(printReceipt(usbMode(target), sale, true));
    ASSERT_TRUE(printed(printer));

    const QList<PrintJob> jobs = programPrintJournal().jobs();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.first().target, target);
    EXPECT_EQ(jobs.first().label, QStringLiteral("Ödəniş çeki"));
    EXPECT_TRUE(jobs.first().ok);
    EXPECT_EQ(jobs.first().bytes, printer.connections().first());
    // The log holds its newest entries first.
    const QList<DiagEntry> &all = DiagnosticsLog::instance().entries();
    const QList<DiagEntry> added = all.mid(0, all.size() - diagnosticsBefore);
    EXPECT_TRUE(std::any_of(added.begin(), added.end(), [&](const DiagEntry &entry) {
        return entry.message.contains(QStringLiteral("[RECEIPT] RECEIPT"))
                && entry.message.contains(target);
    }));
}

TEST_F(ReceiptPrint, AReprintNeverWaitsAndSaysItIsACopy)
{
    const OrderEntity sale = storedSale();
    backend.onJson("GET", kOrderPath + sale.id(), 200,
                   QJsonObject{{"data", fiscalRecord(sale.id())}});
    settings = settings.copyWith({.footerMessage = QStringLiteral("Sağ olun")});
    const QString mark = PrintText::ascii(QStringLiteral("*** Təkrar Çap *** Sağ olun"));

    EXPECT_TRUE(waitOrThrow(
            orders->reprintReceipt(usbMode(QStringLiteral("usb:XP-80")), sale.id(), settings)));
    const QList<RecordedRequest> prints = bridgeBackend.requestsTo(QStringLiteral("/print"));
    ASSERT_EQ(prints.size(), 1);
    const QJsonArray content = prints.first().json().value("content").toArray();
    EXPECT_TRUE(std::any_of(content.begin(), content.end(), [&](const QJsonValue &item) {
        return item.toObject().value("text").toString() == mark;
    })) << QJsonDocument(content).toJson().toStdString();
    EXPECT_EQ(backend.countOf("GET", kOrderPath + sale.id()), 0);

    // The history printer may be the kitchen's.
    FakeRawPrinter kitchenPrinter;
    HardwareConfig config = usbMode(QStringLiteral("usb:XP-80"));
    config.kitchenPrinterTarget = networkTarget(kitchenPrinter);
    EXPECT_TRUE(waitOrThrow(
            orders->reprintReceipt(config, sale.id(), settings, networkTarget(kitchenPrinter))));
    ASSERT_TRUE(printed(kitchenPrinter));
    EXPECT_TRUE(alerts().isEmpty());

    // Only a stored order, found by its own id, is reprinted.
    waitOrThrow(db->orders().update(OrdersCompanion{.serverId = QStringLiteral("srv-1")},
                                    db->orders().col("id").eq(sale.id())));
    for (const QString &unknown : {QStringLiteral("srv-1"), QStringLiteral("nope")})
        EXPECT_FALSE(waitOrThrow(orders->reprintReceipt(config, unknown, settings)));
    EXPECT_EQ(bridgeBackend.requestsTo(QStringLiteral("/print")).size(), 1);
}

} // namespace
