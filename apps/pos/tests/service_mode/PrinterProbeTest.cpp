// Where each print role goes and whether it can get there: the roles read from
// the configuration, the channel of each target, and probes against real
// peers: a listening and a closed TCP port, print-service queues that are
// ready, paused or missing, and USB printer nodes that are pipes with and
// without a reader.
#include "FakeRawPrinter.h"
#include "ProgramCupsd.h"
#include "TaskWait.h"

#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "core/hardware/diagnostics/PrinterDiagnostics.h"
#include "printing/UsbRawPrinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora::pos;
using namespace velmora::printing;

namespace {

// The initialiser is there for its call, which runs during static initialisation, ahead of the
// test bodies that ask for ProgramCupsd::running().
const bool kCupsForProgram = ProgramCupsd::install();

// Expected texts hold Azerbaijani letters outside ASCII, so they are decoded explicitly as UTF-8
// and compare equal to the QStrings the diagnostics return.
QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString network(quint16 port)
{
    return QStringLiteral("network:127.0.0.1:%1").arg(port);
}

// Works on configuration values alone: each case goes through PrinterDiagnostics::enumerate() and
// its rows are compared by position, so the order of roles is checked along with their content.
TEST(PrintDestinations, RolesInTheirOrderWithTheTargetsPrintingWouldUse)
{
    // One expected destination. raw is the target as configured and resolved is its normalised
    // form: " Kassa " stays as it is in raw but becomes "system:Kassa" in resolved.
    struct Row
    {
        QString role;
        QString raw;
        QString resolved;
        QString method;
    };
    struct Case
    {
        const char *name;
        HardwareConfig hardware;
        PrintRoutingConfig routing;
        QList<Row> rows;
    };
    const QString cups = s("CUPS (birbaşa)");
    const QString tcp = s("Şəbəkə (TCP)");
    const QString none = s("Təyin olunmayıb");
    // Both history rows come last and are listed even when unset. The second case borrows only
    // their role texts, because it configures targets for both.
    const Row historyReceipt{s("Tarixçə — Çek çap düyməsi"), {}, {}, none};
    const Row historyKot{s("Tarixçə — Mətbəx çeki düyməsi"), {}, {}, none};

    HardwareConfig networkMain;
    networkMain.printerMode = PrinterMode::network;
    networkMain.printerTarget = QStringLiteral("10.0.0.5");
    networkMain.printerPort = 9101;
    networkMain.controlPrinterTarget = QStringLiteral("printer:Audit");
    // Only "bar" gets a printer of its own. "grill" is left out so that its row has to come from
    // the fallback.
    networkMain.stationPrinters.insert(QStringLiteral("bar"),
                                       QStringLiteral("usbraw:/dev/usb/lp0"));
    PrintRoutingConfig stations;
    stations.stations = {{QStringLiteral("bar"), QStringLiteral("Bar")},
                         {QStringLiteral("grill"), QStringLiteral("Qril")}};
    // The surrounding spaces are deliberate: they must survive in the raw target and be gone from
    // the resolved one, where a bare name also gains the "system:" prefix.
    stations.historyReceiptPrinter = QStringLiteral(" Kassa ");
    stations.historyKotPrinter = QStringLiteral("usb:EPSON");

    // The main printer stays unset, so the station's two targets can only have come from the
    // kitchen setting.
    HardwareConfig kitchenOnly;
    kitchenOnly.kitchenPrinterTarget = QStringLiteral("network:10.0.0.9|system:Kitchen");

    // Rows run main, kitchen, control, stations, then the two history buttons. An unset control
    // printer gets no row, while an unset main or kitchen printer gets an empty one. That makes
    // four rows for the first case, seven for the second (2 + 1 + 2 + 2) and five for the third.
    const QList<Case> cases{
            {"nothing configured",
             {},
             {},
             {{s("Əsas kassa (ödəniş çeki)"), {}, {}, none},
              {s("Mətbəx (KOT)"), {}, {}, none},
              historyReceipt,
              historyKot}},
            {"network main, control, stations and history printers",
             networkMain,
             stations,
             {{s("Əsas kassa (ödəniş çeki)"), QStringLiteral("network:10.0.0.5:9101"),
               QStringLiteral("network:10.0.0.5:9101"), tcp},
              {s("Mətbəx (KOT)"), {}, {}, none},
              {s("Kontrol printer"), QStringLiteral("printer:Audit"),
               QStringLiteral("system:Audit"), cups},
              {s("Stansiya: Bar"), QStringLiteral("usbraw:/dev/usb/lp0"),
               QStringLiteral("usbraw:/dev/usb/lp0"), s("USB (birbaşa)")},
              // A station without a printer of its own: no kitchen printer, so the main one.
              {s("Stansiya: Qril"), QStringLiteral("network:10.0.0.5:9101"),
               QStringLiteral("network:10.0.0.5:9101"), tcp},
              {historyReceipt.role, QStringLiteral(" Kassa "), QStringLiteral("system:Kassa"),
               cups},
              {historyKot.role, QStringLiteral("usb:EPSON"), QStringLiteral("usb:EPSON"),
               s("Bridge — DEAKTIV")}}},
            {"a station falls back to the kitchen printer of two targets",
             kitchenOnly,
             PrintRoutingConfig{.stations = {{QStringLiteral("bar"), QStringLiteral("Bar")}}},
             {{s("Əsas kassa (ödəniş çeki)"), {}, {}, none},
              {s("Mətbəx (KOT)"), kitchenOnly.kitchenPrinterTarget,
               QStringLiteral("network:10.0.0.9|system:Kitchen"),
               tcp + QStringLiteral(" + ") + cups},
              {s("Stansiya: Bar"), kitchenOnly.kitchenPrinterTarget,
               QStringLiteral("network:10.0.0.9|system:Kitchen"),
               tcp + QStringLiteral(" + ") + cups},
              historyReceipt,
              historyKot}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<PrintDestination> rows = PrinterDiagnostics::enumerate(c.hardware, c.routing);
        // Must be fatal: the loop below indexes both lists with the same i, and a shorter expected
        // list would be read past its end.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i].role, c.rows[i].role);
            EXPECT_EQ(rows[i].rawTarget, c.rows[i].raw);
            EXPECT_EQ(rows[i].resolvedTarget, c.rows[i].resolved);
            EXPECT_EQ(rows[i].method, c.rows[i].method);
            // Emptiness follows the trimmed raw target, so a target of spaces alone would count as
            // unset.
            EXPECT_EQ(rows[i].isEmpty(), c.rows[i].raw.trimmed().isEmpty());
            // Enumerating only lists destinations; a probe result appears once probed() has been
            // asked for it.
            EXPECT_FALSE(rows[i].probe.has_value());
        }
    }
}

// Gives each test a running CUPS daemon and an empty temporary folder that stands in for the USB
// device and sysfs roots.
class PrinterProbeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so the bodies can use cupsd without
        // a null check.
        if (!ProgramCupsd::running())
            GTEST_SKIP() << ProgramCupsd::whyNot().toStdString();
        cupsd = ProgramCupsd::running();
        ASSERT_TRUE(usbFolder.isValid());
        UsbRawPrinter::setRoots({.deviceFolder = usbFolder.path(), .sysfsRoot = usbFolder.path()});
    }
    // The roots are set by a static call and would outlast this fixture, still naming a folder
    // that usbFolder deletes on destruction. GoogleTest calls TearDown after a skipped SetUp too.
    void TearDown() override { UsbRawPrinter::setRoots({}); }

    // A failed ASSERT here returns from this helper only; the calling test is marked failed but
    // carries on.
    void addQueue(const QString &name, quint16 port)
    {
        ASSERT_TRUE(cupsd->addRawQueue(name, port)) << cupsd->lastToolOutput().toStdString();
    }

    static PrinterProbe probe(const QString &target)
    {
        return waitOrThrow(PrinterDiagnostics::probe(target));
    }

    DisposableCupsd *cupsd = nullptr;
    QTemporaryDir usbFolder;
};

TEST_F(PrinterProbeTest, EachKindOfTargetGetsItsVerdict)
{
    FakeRawPrinter listening;
    FakeRawPrinter closed{{.mode = FakeRawPrinter::Mode::refuse}};
    // Both queues lead to the same listening printer, so the pause is the only thing that can set
    // Bar's verdict apart from Kitchen's.
    addQueue(QStringLiteral("Kitchen"), listening.port());
    addQueue(QStringLiteral("Bar"), listening.port());
    ASSERT_TRUE(cupsd->runTool(QStringLiteral("cupsdisable"), {QStringLiteral("Bar")}));
    const QString pipe = usbFolder.filePath(QStringLiteral("lp0"));
    // A FIFO stands in for the printer node: a non-blocking open for writing fails while nobody
    // has it open for reading, which is how a present but unwritable printer is imitated.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Opening for writing creates the file, so lp1 exists on disk and the "not found" verdict must
    // come from its being a regular file.
    QFile plain(usbFolder.filePath(QStringLiteral("lp1")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    const QString closedAt = QStringLiteral("127.0.0.1:%1").arg(closed.port());
    struct Case
    {
        const char *name;
        QString target;
        PrinterProbe expected;
    };
    // Expected values are whole probes compared with ==, so the summary and the longer explanation
    // must match to the letter, including the address, queue name or path filled in.
    const QList<Case> cases{
            {"nothing", QStringLiteral("   "), {false, s("Təyin olunmayıb"), {}, 0}},
            {"a listener",
             network(listening.port()),
             {true, s("Onlayn (127.0.0.1:%1)").arg(listening.port()), {}, 0}},
            {"a closed port",
             QStringLiteral("network:") + closedAt,
             {false, s("Əlçatmaz"),
              s("Şəbəkə printerinə qoşulmaq olmur (%1). Printer açıqdır? Eyni şəbəkədədir? IP və "
                "port doğrudur? Kabel qoşulub?")
                      .arg(closedAt),
              0}},
            {"a ready queue by its bare name",
             QStringLiteral("Kitchen"),
             {true, s("Hazır"), {}, 0}},
            {"a paused queue",
             QStringLiteral("printer:Bar"),
             {false, s("Dayandırılıb (paused)"), s("Dayandırılıb (paused)"), 0}},
            {"a missing queue",
             QStringLiteral("system:Nowhere"),
             {false, s("Tapılmadı"),
              s("\"Nowhere\" adlı printer CUPS-da yoxdur. Ad dəqiq uyğun gəlməlidir "
                "(Tənzimləmələr → Printer və Cihaz-da siyahıdan seç)."),
              0}},
            {"a printer pipe nobody reads",
             QStringLiteral("usbraw:") + pipe,
             {false, s("Yazmaq olmur"),
              s("\"%1\" cihazını yazmaq üçün açmaq olmur. Printer qoşulub, açıqdır və icazə var?")
                      .arg(pipe),
              0}},
            {"a plain file is no printer",
             QStringLiteral("usbraw:") + plain.fileName(),
             {false, s("Tapılmadı"),
              s("\"%1\" USB printeri tapılmadı. Printer qoşulub və açıqdır?").arg(plain.fileName()),
              0}},
            {"a print-bridge device is never asked",
             QStringLiteral("usb:EPSON"),
             {false, s("Bridge deaktiv"),
              s("Bu target Print Bridge tələb edir, o isə deaktivdir. USB printeri "
                "\"system:<CUPS printer adı>\" kimi seç (Printer və Cihaz → USB)."),
              0}},
    };
    // These cases must run before the reader below opens the pipe, or the "nobody reads" case
    // would find it writable.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(probe(c.target), c.expected);
    }
    // Asked, never printed to.
    for (const QByteArray &bytes : listening.connections())
        EXPECT_TRUE(bytes.isEmpty());

    // With a reader on the pipe the same printer is ready.
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    // O_NONBLOCK lets this open return at once although no writer exists yet. The descriptor has
    // to stay open until the probe below has finished.
    ASSERT_GE(reader, 0);
    EXPECT_EQ(probe(QStringLiteral("usbraw:") + pipe), (PrinterProbe{true, s("Hazır"), {}, 0}));
    ::close(reader);
}

TEST_F(PrinterProbeTest, AJoinedTargetIsReadyOnlyWhenEveryPrinterIs)
{
    // This printer is reached twice, directly over TCP and through the queue Hot, so two kinds of
    // target share one peer.
    FakeRawPrinter first;
    FakeRawPrinter second;
    FakeRawPrinter closed{{.mode = FakeRawPrinter::Mode::refuse}};
    addQueue(QStringLiteral("Hot"), first.port());

    // Spaces around the first separator check that parts are trimmed: the string must still split
    // into three usable targets.
    const PrintDestination allUp = waitOrThrow(PrinterDiagnostics::probed(PrintDestination(
            network(first.port()) + QStringLiteral(" | system:Hot|") + network(second.port()),
            s("Mətbəx (KOT)"))));
    ASSERT_EQ(allUp.parts.size(), 3);
    for (const DestinationPart &part : allUp.parts) {
        SCOPED_TRACE(part.target.toStdString());
        ASSERT_TRUE(part.probe.has_value());
        EXPECT_TRUE(part.probe->ok);
    }
    ASSERT_TRUE(allUp.probe.has_value());
    EXPECT_TRUE(allUp.probe->ok);
    // The joined verdict has its own wording: a single network target reports "Onlayn
    // (address:port)", but the whole reports "Hazır".
    EXPECT_EQ(allUp.probe->summary, s("Hazır"));

    // The two failing parts fail differently, a missing queue and then a closed port, so the
    // joined summary shows which of them was picked.
    const PrintDestination oneDown = waitOrThrow(PrinterDiagnostics::probed(PrintDestination(
            network(first.port()) + QStringLiteral("|system:Gone|") + network(closed.port()),
            s("Mətbəx (KOT)"))));
    ASSERT_EQ(oneDown.parts.size(), 3);
    EXPECT_TRUE(oneDown.parts[0].probe->ok);
    EXPECT_EQ(oneDown.parts[1].probe->summary, s("Tapılmadı"));
    EXPECT_EQ(oneDown.parts[2].probe->summary, s("Əlçatmaz"));
    ASSERT_TRUE(oneDown.probe.has_value());
    EXPECT_FALSE(oneDown.probe->ok);
    EXPECT_EQ(oneDown.probe->summary, s("Tapılmadı")); // the first that is not ready
    // Probing the joined string directly must give the same verdict, field for field, as probing
    // the destination built from it.
    EXPECT_EQ(waitOrThrow(PrinterDiagnostics::probe(oneDown.rawTarget)), *oneDown.probe);
}

} // namespace
