// The printer service: which form each document takes, the day report, and
// the direct network printer against a fake port-9100 printer.
#include "EscPosDecoder.h"
#include "FakeRawPrinter.h"
#include "Fixtures.h"
#include "QtPrinters.h"

#include "printing/PrintLabels.h"
#include "printing/RawTcpSender.h"
#include "printing/RasterReceiptBuilder.h"
#include "printing/ReceiptBuilder.h"
#include "printing/ThermalPrinterService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include "TestPaths.h"

using namespace velmora::printing;

namespace {

using namespace std::chrono_literals;

// ESC @, which sets the printer back to its starting state.
const QByteArray kReset("\x1B\x40", 2);
// GS v 0, the command that prints a raster picture. Its presence in the bytes is how the tests
// tell the picture form from the text form.
const QByteArray kRasterCommand("\x1D\x76\x30", 3);

class ServiceTest : public ::testing::Test
{
};

// Leaves all other settings at their defaults, so two layouts from here differ in the raster
// switch alone.
PrintLayout rasterLayout(bool on)
{
    PrintLayout layout;
    layout.raster = on;
    return layout;
}

// The name and quantity give the "Qutab x3" that the fall-back test looks for.
KotTicket waiterTicket()
{
    KotTicket t;
    TicketLine l;
    l.name = QStringLiteral("Qutab");
    l.qty = 3;
    t.lines = {l};
    t.stationName = QStringLiteral("Mətbəx");
    t.referenceText = QStringLiteral("KOT #1050");
    t.orderTypeLabel = QStringLiteral("RESTORANDA");
    return t;
}

CancelChit serviceChit()
{
    CancelChit c;
    c.lines = waiterTicket().lines;
    c.referenceText = QStringLiteral("KOT #1050");
    c.stationName = QStringLiteral("Bar");
    return c;
}

// Puts the different build calls behind one signature, so that the same checks run on each kind of
// document.
struct DocumentCase
{
    const char *name;
    std::function<QCoro::Task<QByteArray>(PrintLayout layout, int paperWidth)> build;
    // Spelt as the text form prints it, in plain Latin letters. It is searched for in that form
    // only, because a picture holds no readable text.
    const char *printedText; // something the text form prints
};

std::ostream &operator<<(std::ostream &os, const DocumentCase &c)
{
    return os << c.name;
}

std::vector<DocumentCase> documentCases()
{
    return {
            {"receipt",
             [](PrintLayout l, int w) {
                 return ThermalPrinterService::buildReceiptBytes(l, fixtures::dineIn(), w);
             },
             "DADLI EV"},
            {"kitchen ticket",
             [](PrintLayout l, int w) {
                 const ReceiptInput in = fixtures::dineIn();
                 return ThermalPrinterService::buildKotBytes(l, in.lines, QStringLiteral("Bar"),
                                                             in.order, w, true, in.tableLabel,
                                                             in.waiterName);
             },
             "== Bar =="},
            {"waiter ticket",
             [](PrintLayout l, int w) {
                 return ThermalPrinterService::buildKotBytesRaw(l, waiterTicket(), w, true);
             },
             "Proqrami ile"},
            {"cancellation chit",
             [](PrintLayout l, int w) {
                 return ThermalPrinterService::buildCancelChitBytes(l, serviceChit(), w);
             },
             "LEGV"},
    };
}

// Joins the plain fixture with GoogleTest's parameter interface, which is how an existing fixture
// is given parameters.
class DocumentFormTest : public ServiceTest, public ::testing::WithParamInterface<DocumentCase>
{
};

// Builds the same document twice with only the switch changed. The picture form must be the
// buzzer, then a reset, then the picture; the text form also starts with the buzzer but holds no
// picture command.
TEST_P(DocumentFormTest, RasterSwitchChoosesThePictureWithTheBuzzerInFront)
{
    const QByteArray raster = QCoro::waitFor(GetParam().build(rasterLayout(true), 72));
    EXPECT_TRUE(raster.startsWith(xprinterBeep() + kReset));
    EXPECT_TRUE(raster.contains(kRasterCommand));
    // 72 mm paper: 576-dot pictures.
    EXPECT_TRUE(decodeEscPosText(raster).contains(QStringLiteral("{raster 576x")));

    const QByteArray text = QCoro::waitFor(GetParam().build(rasterLayout(false), 72));
    EXPECT_TRUE(text.startsWith(xprinterBeep()));
    EXPECT_FALSE(text.contains(kRasterCommand));
    EXPECT_TRUE(decodeEscPosText(text).contains(QLatin1String(GetParam().printedText)))
            << decodeEscPosText(text).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentFormTest, ::testing::ValuesIn(documentCases()));

TEST_F(ServiceTest, FailingRasterFormFallsBackToTheTextForm)
{
    // A ticket so long that its picture is taller than the printer command
    // allows: the raster form fails, the text form prints.
    KotTicket huge = waiterTicket();
    // Adds 1200 copies to the one line already there, 1201 in all.
    for (int i = 0; i < 1200; ++i)
        huge.lines.append(huge.lines.first());
    const QByteArray bytes = QCoro::waitFor(
            ThermalPrinterService::buildKotBytesRaw(rasterLayout(true), huge, 80, true));
    EXPECT_TRUE(bytes.startsWith(xprinterBeep()));
    // No picture command may be left over from the failed attempt, or the printer would get part
    // of a picture ahead of the text.
    EXPECT_FALSE(bytes.contains(kRasterCommand));
    EXPECT_TRUE(decodeEscPosText(bytes).contains(QStringLiteral("Qutab x3")));

    // An order line the raster form can draw still gives the picture.
    EXPECT_TRUE(QCoro::waitFor(ThermalPrinterService::buildKotBytesRaw(rasterLayout(true),
                                                                       waiterTicket(), 80, true))
                        .contains(kRasterCommand));
}

// The row with neither label nor value is a spacer. The last label, 40 characters long, is wider
// than a 58 mm line of 32 characters but fits the 48 of the wider papers.
QList<DayReportRow> dayRows()
{
    return {
            {QStringLiteral("Sifariş sayı"), QStringLiteral("12")},
            {QStringLiteral("Satış"), QStringLiteral("1 250.00 AZN")},
            {QString(), QString()},
            {QString(40, QLatin1Char('L')), QStringLiteral("7")},
    };
}

TEST_F(ServiceTest, DayReportTextMatchesItsGoldenFiles)
{
    // A fixed moment, since the report is built for the time it is given and the golden files must
    // not change from run to run.
    const QDateTime at(QDate(2024, 6, 1), QTime(23, 5));
    for (int width : {58, 72, 80}) {
        const QByteArray bytes = QCoro::waitFor(ThermalPrinterService::buildDayReportBytes(
                rasterLayout(false), at, width, dayRows()));
        const QString name = QStringLiteral("day_report_%1").arg(width);
        const QString base = testsPath(QStringLiteral("printer/golden/")) + name;
        // Here any value of the variable, even 0, rewrites the files, while the raster golden test
        // asks for 1.
        if (qEnvironmentVariableIsSet("VELMORA_UPDATE_GOLDENS")) {
            QFile bin(base + QStringLiteral(".bin"));
            ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
            bin.write(bytes);
            QFile txt(base + QStringLiteral(".txt"));
            ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
            txt.write(decodeEscPosText(bytes).toUtf8());
            // Goes on to the next width, so one run writes the files of all three and compares
            // none.
            continue;
        }
        QFile golden(base + QStringLiteral(".bin"));
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << name.toStdString();
        // Both sides are decoded so that a difference shows as readable text.
        EXPECT_EQ(decodeEscPosText(bytes), decodeEscPosText(golden.readAll()))
                << name.toStdString();
    }
}

// Dots fill what the label, the value and one space on either side of the dots leave free. On 80
// mm that is 48 - 12 - 2 - 2 = 32 dots, on 58 mm 32 - 12 - 2 - 2 = 16.
TEST_F(ServiceTest, DayReportRowsFollowTheLineWidth)
{
    const QDateTime at(QDate(2024, 6, 1), QTime(23, 5));
    struct Case
    {
        int width;
        QString expected;
    };
    const Case cases[] = {
            // 12 + 2 characters of 32: 16 dots between.
            {58, QStringLiteral("Sifaris sayi ................ 12")},
            // 72 mm paper takes the 48-character line.
            {72, QStringLiteral("Sifaris sayi ................................ 12")},
            {80, QStringLiteral("Sifaris sayi ................................ 12")},
    };
    for (const Case &c : cases) {
        const QStringList lines =
                printedLines(QCoro::waitFor(ThermalPrinterService::buildDayReportBytes(
                        rasterLayout(false), at, c.width, dayRows())));
        // The whole line must match, so one dot too many or too few fails.
        EXPECT_TRUE(lines.contains(c.expected)) << c.width << "\n"
                                                << lines.join('\n').toStdString();
        // A 40-character label leaves no room for dots on 58 mm.
        if (c.width == 58)
            EXPECT_TRUE(lines.join('\n').contains(QString(32, QLatin1Char('L'))))
                    << lines.join('\n').toStdString();
        // The spacer row comes out as a paper feed, not as an empty text line.
        EXPECT_TRUE(lines.contains(QStringLiteral("{feed 1}"))) << "the spacer row";
    }

    // The raster form: a rule of 32 "=" on 72 mm, and an empty line for the spacer.
    const QByteArray raster = QCoro::waitFor(
            ThermalPrinterService::buildDayReportBytes(rasterLayout(true), at, 72, dayRows()));
    // The picture form of the other documents starts with the buzzer; the report must start with
    // the reset itself.
    EXPECT_TRUE(raster.startsWith(kReset)) << "no buzzer in front of the day report";
    EXPECT_TRUE(decodeEscPosText(raster).contains(QStringLiteral("{raster 576x")));
}

// The direct network printer against a fake one.

RawTcpSender quickSender(std::chrono::milliseconds flush = 5000ms)
{
    // Short time-outs keep the failure tests quick. The first, 300 ms, limits the connecting; the
    // flush limit is left to the caller, because a slow printer needs a long one and a stalled
    // printer a short one.
    return RawTcpSender(RawTcpSender::Timeouts{300ms, flush, 1000ms});
}

// The waiter's name is set on purpose: the tests build their expected receipt without it, so they
// fail if it ever gets printed.
ReceiptInput receiptForDirectPrint()
{
    ReceiptInput in = fixtures::takeaway();
    in.waiterName = QStringLiteral("not on the direct receipt");
    return in;
}

// The document must arrive byte for byte as reset (ESC @), cancel of Kanji mode (FS .), buzzer and
// receipt.
TEST_F(ServiceTest, DirectPrinterGetsResetCancelAndTheDocument)
{
    FakeRawPrinter printer;
    const PrintLayoutHolder layout;
    ThermalPrinterService service(layout, quickSender());
    // The port comes from the fake printer. The paper width of 58 here has to go with
    // PaperSize::Mm58 in the expected receipt.
    service.configure(PrinterConfig{QStringLiteral("127.0.0.1"), printer.port(), 58});
    ASSERT_TRUE(QCoro::waitFor(service.printReceipt(receiptForDirectPrint())));

    ReceiptInput expectedInput = receiptForDirectPrint();
    expectedInput.waiterName.reset();
    // Not unified and with emphasis, which is what the untouched layout holder stands for.
    ReceiptBuilder builder(PaperSize::Mm58, false, true);
    const QByteArray expected = QByteArray("\x1B\x40\x1C\x2E", 4) + xprinterBeep()
            + builder.build(expectedInput, ReceiptLayout{});
    // Checked before the connection is read, because first() must not be called on an empty list.
    ASSERT_EQ(printer.connectionCount(), 1);
    // The decoded form is compared first for a readable message, then the exact bytes.
    EXPECT_EQ(decodeEscPosText(printer.connections().first()), decodeEscPosText(expected));
    EXPECT_EQ(printer.connections().first(), expected);

    ASSERT_TRUE(QCoro::waitFor(service.testPrint()));
    // Each print opens a connection of its own, so the test page is found in the second one.
    ASSERT_EQ(printer.connectionCount(), 2);
    const QStringList page = printedLines(printer.connections().at(1));
    EXPECT_TRUE(page.contains(QStringLiteral("Velmora - TEST CEK")))
            << page.join('\n').toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Printer isleyir!")));
}

// A print that cannot be completed must come back as false within a bounded time, whether the
// printer was never configured, refuses, hangs up halfway or does not answer.
TEST_F(ServiceTest, DirectPrinterFailuresReportFalse)
{
    // Not configured: false, and nothing reaches any printer.
    {
        FakeRawPrinter printer;
        const PrintLayoutHolder layout;
        ThermalPrinterService service(layout, quickSender());
        EXPECT_FALSE(QCoro::waitFor(service.printReceipt(receiptForDirectPrint())));
        EXPECT_FALSE(QCoro::waitFor(service.testPrint()));
        const ReceiptInput in = fixtures::dineIn();
        EXPECT_FALSE(QCoro::waitFor(service.printKot(in.lines, QStringLiteral("Bar"), in.order,
                                                     true, in.tableLabel, in.waiterName)));
        // Lets a connection that is still waiting in the event loop be counted before the test
        // claims there was none.
        QCoreApplication::processEvents();
        EXPECT_EQ(printer.connectionCount(), 0);
    }
    struct Case
    {
        const char *name;
        FakeRawPrinter::Options options;
    };
    const Case cases[] = {
            {"refused", {.mode = FakeRawPrinter::Mode::refuse}},
            {"closed mid-document",
             {.mode = FakeRawPrinter::Mode::closeAfter, .closeAfterBytes = 100}},
            {"never accepts", {.mode = FakeRawPrinter::Mode::neverAccept}},
    };
    for (const Case &c : cases) {
        FakeRawPrinter printer(c.options);
        const PrintLayoutHolder layout;
        ThermalPrinterService service(layout, quickSender());
        service.configure(PrinterConfig{QStringLiteral("127.0.0.1"), printer.port(), 80});
        // The ticket has to be longer than the 100 bytes after which the second fake printer hangs
        // up, or that case would not break off inside the document.
        const ReceiptInput in = fixtures::letters();
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(QCoro::waitFor(service.printKot(in.lines, QStringLiteral("Bar"), in.order,
                                                     true, in.tableLabel, in.waiterName)))
                << c.name;
        // The limit lies under the 5000 ms flush time-out, so a failure that is noticed only when
        // that runs out does not pass.
        EXPECT_LT(timer.elapsed(), 4000) << c.name;
        // Only this case has to wait for the 300 ms connect time-out; the bound of 250 leaves room
        // for timer inaccuracy.
        if (c.options.mode == FakeRawPrinter::Mode::neverAccept)
            EXPECT_GE(timer.elapsed(), 250) << "waits for the connect time-out";
    }
}

// Forty more copies of the first line make the picture tall, and so the document large enough to
// outgrow the socket buffer of a slow printer.
QByteArray largeRasterDocument()
{
    ReceiptInput in = fixtures::dineIn();
    for (int i = 0; i < 40; ++i)
        in.lines.append(in.lines.first());
    return QCoro::waitFor(RasterReceiptBuilder(80).buildReceiptBytes(in, QString(), std::nullopt));
}

TEST(RawTcpSenderTest, SlowPrinterGetsEveryByteBeforeSuccess)
{
    const QByteArray document = largeRasterDocument();
    // Guards the premise of the test: a small document could be handed over in one go and would
    // prove nothing about waiting.
    ASSERT_GT(document.size(), 200'000);
    // Reading 8192 bytes every 2 ms, the printer needs at least 25 reads for 200,000 bytes, so the
    // sender has to wait for it repeatedly.
    FakeRawPrinter printer({.mode = FakeRawPrinter::Mode::slow,
                            .receiveBufferBytes = 4096,
                            .readChunkBytes = 8192,
                            .readIntervalMs = 2});
    const RawTcpSender::Result result = QCoro::waitFor(
            quickSender(20'000ms).send(QStringLiteral("127.0.0.1"), printer.port(), document));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // Before the sender said so, the printer had read it all.
    ASSERT_EQ(printer.connectionCount(), 1);
    // The sizes are compared first, so a document cut short shows up as two numbers.
    EXPECT_EQ(printer.connections().first().size(), document.size());
    EXPECT_EQ(printer.connections().first(), document);
}

// Connecting succeeds here, so it is the flush limit of 400 ms that has to end the attempt. The
// lower bound of 380 allows for timer inaccuracy; the upper one catches a sender that hangs.
TEST(RawTcpSenderTest, PrinterThatStopsReadingFailsAfterTheFlushTimeout)
{
    FakeRawPrinter printer({.mode = FakeRawPrinter::Mode::stopReading, .receiveBufferBytes = 4096});
    // 16 MiB, far more than the 4096-byte receive buffer asked for, so that the data cannot all
    // disappear into buffers and look delivered.
    const QByteArray document(16 * 1024 * 1024, 'x');
    QElapsedTimer timer;
    timer.start();
    const RawTcpSender::Result result = QCoro::waitFor(
            quickSender(400ms).send(QStringLiteral("127.0.0.1"), printer.port(), document));
    EXPECT_FALSE(result.ok);
    EXPECT_GE(timer.elapsed(), 380);
    EXPECT_LT(timer.elapsed(), 5000);
}

} // namespace

// The direct printer reads its holder at every print: a layout change reaches
// the very next document, and the raster switch never turns its text form into
// a picture.
TEST_F(ServiceTest, DirectPrinterPrintsInTheLayoutCurrentAtEachPrint)
{
    FakeRawPrinter printer;
    PrintLayoutHolder layout;
    // Created once and kept for all cases: the layout changes made below must reach it through the
    // holder, without configuring it again.
    ThermalPrinterService service(layout, quickSender());
    service.configure(PrinterConfig{QStringLiteral("127.0.0.1"), printer.port(), 80});
    ReceiptInput expectedInput = receiptForDirectPrint();
    expectedInput.waiterName.reset();
    const QByteArray front = QByteArray("\x1B\x40\x1C\x2E", 4) + xprinterBeep();

    struct Case
    {
        const char *name;
        bool emphasis;
        bool unified;
        bool raster;
    };
    // The last case switches raster on, yet the expected bytes still come from the text builder.
    // The first two differ in emphasis alone.
    const Case cases[] = {
            {"defaults", true, false, false},
            {"normal weight", false, false, false},
            {"unified, with the raster switch on", true, true, true},
    };
    QList<QByteArray> printed;
    for (const Case &c : cases) {
        PrintLayoutSettings settings;
        settings.receiptEmphasis = c.emphasis;
        settings.receiptUnifiedMode = c.unified;
        layout.setSettings(settings);
        layout.setRaster(c.raster);
        const int before = printer.connectionCount();
        ASSERT_TRUE(QCoro::waitFor(service.printReceipt(receiptForDirectPrint()))) << c.name;
        // Makes sure that last() below is the document of this case and not the one before it.
        ASSERT_EQ(printer.connectionCount(), before + 1) << c.name;
        EXPECT_EQ(service.layout(), layout.current()) << c.name;
        // Built from the case's own flags rather than from the holder, so a layout the service
        // failed to pick up shows as a difference.
        const QByteArray expected = front
                + ReceiptBuilder(PaperSize::Mm80, c.unified, c.emphasis)
                          .build(expectedInput, ReceiptLayout{});
        EXPECT_EQ(printer.connections().last(), expected) << c.name;
        // If two cases gave the same bytes, a service still using the earlier layout would go
        // unnoticed.
        EXPECT_FALSE(printed.contains(expected)) << c.name << ": the layouts must differ";
        printed.append(expected);
    }
}
