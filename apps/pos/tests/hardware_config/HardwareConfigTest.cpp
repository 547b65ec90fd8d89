// The hardware configuration: how the stored keys are read, the targets it
// gives, the keys an update writes, and what a load or update hands to the
// printing services.
#include "RecordingStoreBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "core/hardware/printer/PrintAudit.h"
#include "printing/ThermalPrinterService.h"
#include "platform/storage/SecureStoreKeys.h"
#include "platform/support/DiagnosticsLog.h"
#include "fixtures/ProgramServices.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <ostream>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

// Beside its type, where GoogleTest looks for a printer.
namespace velmora::pos {
void PrintTo(const HardwareConfig &c, std::ostream *os)
{
    QStringList stations;
    for (auto it = c.stationPrinters.begin(); it != c.stationPrinters.end(); ++it)
        stations << it.key() + QLatin1Char('=') + it.value();
    *os << "{mode " << int(c.printerMode) << ", target '" << c.printerTarget.toStdString()
        << "', port " << c.printerPort << ", width " << c.paperWidth << ", drawer "
        << int(c.cashDrawerMode) << ", drawerPort '"
        << c.cashDrawerSerialPort.value_or(QStringLiteral("<none>")).toStdString() << "', nfc "
        << c.nfcEnabled << ", beep " << c.printerBeep << ", control '"
        << c.controlPrinterTarget.toStdString() << "', trailing " << c.printerTrailingLines
        << ", reports '" << c.reportsPrinterTarget.toStdString() << "', raster "
        << c.useRasterPrinting << ", name '" << c.terminalName.toStdString() << "', kitchen '"
        << c.kitchenPrinterTarget.toStdString() << "', stations ["
        << stations.join(u',').toStdString() << "]}";
}
} // namespace velmora::pos

namespace {

namespace Keys = SecureStoreKeys;
using Stored = QMap<QString, QString>;

// Reading is a pure function of the key map, and the cases fix how new and older keys compete. An
// empty new target falls back to the older host, but a new number key hides the older one merely
// by existing: port "91OO", spelt with letters, beside an older "9200" gives the default 9100.
// With no mode stored, an older host alone implies network mode.
TEST(HardwareConfigReadTest, StoredKeysGiveTheRecord)
{
    struct Case
    {
        const char *name;
        // The whole store as the reader sees it; a key not listed is absent, which is not the same
        // as present with an empty value.
        Stored stored;
        // Fields left out of the initializer keep their defaults, and the whole record is
        // compared, so a stored key that leaks into another field fails the case.
        HardwareConfig expected;
    };
    // Switches are on only for the exact text "true", so "TRUE", "1" and "yes" all read as off.
    // Modes are matched by case as well. Station printers must be a JSON object: an array, broken
    // JSON or an empty text gives no stations, while a number inside an object is kept as its
    // text, 12 becoming "12".
    const Case cases[] = {
            {"no keys at all", {}, HardwareConfig{}},
            {"only the older keys",
             {{Keys::kPrinterHost, "192.168.0.50"},
              {Keys::kPrinterPaperWidth, "58"},
              {Keys::kDrawerType, "serial"}},
             HardwareConfig{.printerMode = PrinterMode::network,
                            .printerTarget = "192.168.0.50",
                            .paperWidth = 58,
                            .cashDrawerMode = CashDrawerMode::serial}},
            {"older port used while the new key is absent",
             {{Keys::kPrinterHost, "10.0.0.9"}, {Keys::kPrinterPort, "9101"}},
             HardwareConfig{.printerMode = PrinterMode::network,
                            .printerTarget = "10.0.0.9",
                            .printerPort = 9101}},
            {"an explicit bridge mode beside an older host",
             {{Keys::kHwPrinterMode, "bridge"}, {Keys::kPrinterHost, "192.168.0.50"}},
             HardwareConfig{.printerMode = PrinterMode::bridge, .printerTarget = "192.168.0.50"}},
            {"an empty new target beside an older host",
             {{Keys::kHwPrinterMode, "network"},
              {Keys::kHwPrinterTarget, ""},
              {Keys::kPrinterHost, "192.168.1.100"}},
             HardwareConfig{.printerMode = PrinterMode::network, .printerTarget = "192.168.1.100"}},
            {"an empty new width hides the older one",
             {{Keys::kHwPaperWidth, ""}, {Keys::kPrinterPaperWidth, "58"}},
             HardwareConfig{.paperWidth = 80}},
            {"upper-case USB is no mode", {{Keys::kHwPrinterMode, "USB"}}, HardwareConfig{}},
            {"usb and network as named",
             {{Keys::kHwPrinterMode, "usb"}, {Keys::kHwPrinterTarget, "usb:0x04b8:0x0202"}},
             HardwareConfig{.printerMode = PrinterMode::usb, .printerTarget = "usb:0x04b8:0x0202"}},
            {"station printers stored as an array",
             {{Keys::kHwStationPrinters, R"(["grill","bar"])"}},
             HardwareConfig{}},
            {"station printers as broken JSON",
             {{Keys::kHwStationPrinters, R"({"grill":)"}},
             HardwareConfig{}},
            {"station printers empty", {{Keys::kHwStationPrinters, ""}}, HardwareConfig{}},
            {"station printers with texts and numbers",
             {{Keys::kHwStationPrinters, R"({"grill":"system:XP-80","bar":12})"}},
             HardwareConfig{.stationPrinters = {{"grill", "system:XP-80"}, {"bar", "12"}}}},
            {"broken numbers and switches give the defaults",
             {{Keys::kHwPrinterPort, "91OO"},
              {Keys::kPrinterPort, "9200"},
              {Keys::kHwPaperWidth, "wide"},
              {Keys::kHwTrailingLines, "three"},
              {Keys::kHwNfcEnabled, "TRUE"},
              {Keys::kHwPrinterBeep, "1"},
              {Keys::kHwRasterPrinting, "yes"},
              {Keys::kHwCashDrawerMode, "drawer"},
              {Keys::kDrawerType, "serial"}},
             HardwareConfig{}},
            {"every new key set",
             {{Keys::kHwPrinterMode, "network"},
              {Keys::kHwPrinterTarget, "192.168.0.7"},
              {Keys::kHwPrinterPort, "9200"},
              {Keys::kHwPaperWidth, "58"},
              {Keys::kHwCashDrawerMode, "disabled"},
              {Keys::kHwCashDrawerPort, "/dev/ttyS0"},
              {Keys::kHwNfcEnabled, "true"},
              {Keys::kHwKitchenPrinter, "system:Kitchen"},
              {Keys::kHwStationPrinters, R"({"bar":"usb:bar"})"},
              {Keys::kHwTerminalName, "Kassa 2"},
              {Keys::kHwPrinterBeep, "true"},
              {Keys::kHwControlPrinter, "system:Control"},
              {Keys::kHwTrailingLines, "4"},
              {Keys::kHwReportsPrinter, "system:A|system:B"},
              {Keys::kHwRasterPrinting, "true"},
              {Keys::kDrawerType, "serial"}},
             HardwareConfig{.printerMode = PrinterMode::network,
                            .printerTarget = "192.168.0.7",
                            .printerPort = 9200,
                            .paperWidth = 58,
                            .cashDrawerMode = CashDrawerMode::disabled,
                            .cashDrawerSerialPort = "/dev/ttyS0",
                            .nfcEnabled = true,
                            .printerBeep = true,
                            .controlPrinterTarget = "system:Control",
                            .printerTrailingLines = 4,
                            .reportsPrinterTarget = "system:A|system:B",
                            .useRasterPrinting = true,
                            .terminalName = "Kassa 2",
                            .kitchenPrinterTarget = "system:Kitchen",
                            .stationPrinters = {{"bar", "usb:bar"}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HardwareConfig::fromStored(c.stored), c.expected);
    }
}

// The target is trimmed first, and a blank one gives no value in any of the modes. Bridge mode
// passes the rest on as it stands, and network mode builds "network:host:port". USB mode puts
// "usb:" in front only when the target does not already carry a prefix such as "system:",
// "usbraw:", "printer:", "usb:" or "network:".
TEST(HardwareConfigTargetTest, MainPrinterTarget)
{
    struct Case
    {
        PrinterMode mode;
        const char *target;
        // Shows up in the result only in network mode, where "printer.local" with 9200 becomes
        // "network:printer.local:9200".
        int port;
        // Empty optional for "no printer", which is kept apart from an empty text.
        std::optional<QString> expected;
    };
    const Case cases[] = {
            {PrinterMode::bridge, "", 9100, std::nullopt},
            {PrinterMode::network, "   ", 9100, std::nullopt},
            {PrinterMode::usb, "", 9100, std::nullopt},
            {PrinterMode::bridge, " system:XP-80 ", 9100, "system:XP-80"},
            {PrinterMode::bridge, "0x04b8:0x0202", 9100, "0x04b8:0x0202"},
            {PrinterMode::network, " 192.168.0.50 ", 9100, "network:192.168.0.50:9100"},
            {PrinterMode::network, "printer.local", 9200, "network:printer.local:9200"},
            // A host that looks like a format marker stays as written.
            {PrinterMode::network, "%2", 9100, "network:%2:9100"},
            {PrinterMode::usb, "0x04b8:0x0202", 9100, "usb:0x04b8:0x0202"},
            {PrinterMode::usb, " system:XP-80 ", 9100, "system:XP-80"},
            {PrinterMode::usb, "usbraw:/dev/usb/lp0", 9100, "usbraw:/dev/usb/lp0"},
            {PrinterMode::usb, "printer:Star_TSP143", 9100, "printer:Star_TSP143"},
            {PrinterMode::usb, "usb:0x0416:0x5011", 9100, "usb:0x0416:0x5011"},
            {PrinterMode::usb, "network:10.0.0.5:9100", 9100, "network:10.0.0.5:9100"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.target) + " mode " + std::to_string(int(c.mode)));
        const HardwareConfig config{
                .printerMode = c.mode, .printerTarget = c.target, .printerPort = c.port};
        EXPECT_EQ(config.bridgeTarget(), c.expected);
    }
}

// The search goes from the station's own entry to the kitchen printer, then to the main printer,
// then to none. An entry that is blank after trimming counts as missing, so "bar" with two spaces
// moves on to the kitchen printer and gives "system:XP-80".
TEST(HardwareConfigTargetTest, StationPrinter)
{
    // Holds every step of the search at once. The entry under the empty id is a decoy that the
    // main kitchen must not pick up.
    const HardwareConfig withMain{
            .printerMode = PrinterMode::network,
            .printerTarget = "192.168.0.50",
            .kitchenPrinterTarget = " system:XP-80 ",
            .stationPrinters = {{"grill", " usb:grill "}, {"bar", "  "}, {"", "usb:empty"}}};
    // The next two records each take one step away from the one before, so a case shows which
    // fallback answered.
    HardwareConfig noKitchen = withMain;
    noKitchen.kitchenPrinterTarget = "  ";
    HardwareConfig nothing = noKitchen;
    nothing.printerTarget = QString();

    struct Case
    {
        const char *name;
        // Refers to one of the three records above, which live until the end of the test.
        const HardwareConfig &config;
        // No value stands for the main kitchen. Looking that up as an empty id would find
        // "usb:empty" in place of the kitchen printer.
        std::optional<QString> station;
        std::optional<QString> expected;
    };
    const Case cases[] = {
            {"own printer, trimmed", withMain, "grill", "usb:grill"},
            {"blank entry: the kitchen printer", withMain, "bar", "system:XP-80"},
            {"unknown station: the kitchen printer", withMain, "pizza", "system:XP-80"},
            {"main kitchen: the kitchen printer", withMain, std::nullopt, "system:XP-80"},
            {"main kitchen skips a station keyed by the empty id", withMain, std::nullopt,
             "system:XP-80"},
            {"no kitchen printer: the main printer", noKitchen, "bar", "network:192.168.0.50:9100"},
            {"everything blank: none", nothing, "bar", std::nullopt},
            {"everything blank but the station", nothing, "grill", "usb:grill"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.config.printerForStation(c.station), c.expected);
    }
}

// A service over its own store, printer and drawer services.
class HardwareConfigServiceTest : public TempHomeTest
{
protected:
    // The base class prepares the temporary home first. The storage is made anew for each test, so
    // written keys and simulated failures do not carry over.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        auto backend = std::make_unique<RecordingStoreBackend>();
        // Taken before the backend is moved away. The storage owns the backend from then on, so
        // this pointer is valid as long as the storage is.
        store = backend.get();
        storage = std::make_unique<AppSecureStorage>(AppSecureStorage::kTerminalServiceName,
                                                     std::move(backend), &programBackup());
    }

    // Call it after the store has been filled, because the constructed service reads the store and
    // ready() waits for that load to end. The service works on the fixture's members and has to go
    // before them, which holds for a local variable of a test.
    std::unique_ptr<HardwareConfigService> loaded()
    {
        auto service =
                std::make_unique<HardwareConfigService>(*storage, printer, printLayout, drawer);
        QCoro::waitFor(service->ready());
        return service;
    }

    RecordingStoreBackend *store = nullptr;
    std::unique_ptr<AppSecureStorage> storage;
    // Declared before the printer service, which is constructed from it.
    PrintLayoutHolder printLayout;
    ThermalPrinterService printer{printLayout};
    CashDrawerService drawer;
};

// The store has only an older host and width beside two new keys, so the load has to infer network
// mode and the default port 9100. The result must then reach three places: the print layout, the
// direct printer and the drawer.
TEST_F(HardwareConfigServiceTest, LoadReadsTheStoreAndAppliesIt)
{
    store->values = {{Keys::kPrinterHost, "192.168.0.50"},
                     {Keys::kPrinterPaperWidth, "58"},
                     {Keys::kHwTerminalName, "Bar kassa"},
                     {Keys::kHwRasterPrinting, "true"}};
    const auto service = loaded();

    EXPECT_EQ(service->state().printerMode, PrinterMode::network);
    EXPECT_EQ(service->state().bridgeTarget(), QStringLiteral("network:192.168.0.50:9100"));
    EXPECT_EQ(PrintAudit::terminalNameOf(service->state().terminalName),
              QStringLiteral("Bar kassa"));
    EXPECT_TRUE(printLayout.current().raster);
    EXPECT_EQ(printer.config(), (PrinterConfig{"192.168.0.50", 9100, 58}));
    // The drawer may have no configuration at all, so this is asserted before it is dereferenced.
    ASSERT_TRUE(drawer.config());
    // With no drawer setting stored, the drawer hangs on the printer and takes over the printer's
    // host and port.
    EXPECT_EQ(drawer.config()->type, CashDrawerType::printerVia);
    EXPECT_EQ(drawer.config()->host, QStringLiteral("192.168.0.50"));
    EXPECT_EQ(drawer.config()->port, 9100);
}

// The stored values differ from the defaults in name and raster, so a read that got through in
// spite of the failure would show.
TEST_F(HardwareConfigServiceTest, UnreadableStoreKeepsTheDefaultsAndAppliesNothing)
{
    store->values = {{Keys::kHwTerminalName, "Bar kassa"}, {Keys::kHwRasterPrinting, "true"}};
    store->failReads = true;
    // Set before the load, so that the later check can tell a printer left alone from one reset to
    // defaults.
    printer.configure(PrinterConfig{"10.0.0.1", 9100, 80});
    const auto service = loaded();

    EXPECT_EQ(service->state(), HardwareConfig{});
    // With no terminal name set, the print audit falls back to "POS".
    EXPECT_EQ(PrintAudit::terminalNameOf(service->state().terminalName), QStringLiteral("POS"));
    EXPECT_FALSE(printLayout.current().raster);
    EXPECT_EQ(printer.config(), (PrinterConfig{"10.0.0.1", 9100, 80}));
    EXPECT_FALSE(drawer.config());
}

// The direct printer changes only in network mode with a host that is not blank. A serial drawer
// is configured in bridge mode as well as in network mode, a drawer on the printer follows the
// network host, and in the remaining cases the drawer keeps what it had.
TEST_F(HardwareConfigServiceTest, ApplyConfiguresPrinterAndDrawerByMode)
{
    // An address that no case uses as its target, so finding it afterwards means that the printer
    // was left alone.
    const PrinterConfig before{"10.0.0.1", 9100, 80};
    // Only the host is filled in; type and port stay at their defaults, which the cases that keep
    // the drawer expect as printerVia and 9100.
    CashDrawerConfig beforeDrawer;
    beforeDrawer.host = QStringLiteral("10.0.0.1");

    struct Case
    {
        const char *name;
        HardwareConfig config;
        PrinterConfig printer;
        CashDrawerType drawerType;
        // Empty for a serial drawer, whose configuration replaces the earlier one and does not
        // keep its host.
        QString drawerHost;
        int drawerPort;
        QString drawerSerial;
    };
    const Case cases[] = {
            {"network with a drawer on the printer",
             {.printerMode = PrinterMode::network,
              .printerTarget = " 192.168.0.9 ",
              .printerPort = 9200,
              .paperWidth = 58},
             {"192.168.0.9", 9200, 58},
             CashDrawerType::printerVia,
             "192.168.0.9",
             9200,
             ""},
            {"network with a serial drawer",
             {.printerMode = PrinterMode::network,
              .printerTarget = "192.168.0.9",
              .cashDrawerMode = CashDrawerMode::serial,
              .cashDrawerSerialPort = "/dev/ttyUSB0"},
             {"192.168.0.9", 9100, 80},
             CashDrawerType::serial,
             "",
             9100,
             "/dev/ttyUSB0"},
            {"network with a disabled drawer",
             {.printerMode = PrinterMode::network,
              .printerTarget = "192.168.0.9",
              .cashDrawerMode = CashDrawerMode::disabled},
             {"192.168.0.9", 9100, 80},
             CashDrawerType::printerVia,
             "10.0.0.1",
             9100,
             ""},
            {"usb mode keeps the direct printer and drawer",
             {.printerMode = PrinterMode::usb, .printerTarget = "0x04b8:0x0202"},
             before,
             CashDrawerType::printerVia,
             "10.0.0.1",
             9100,
             ""},
            {"a blank network host keeps them too",
             {.printerMode = PrinterMode::network, .printerTarget = "  "},
             before,
             CashDrawerType::printerVia,
             "10.0.0.1",
             9100,
             ""},
            {"bridge mode with a serial drawer",
             {.printerMode = PrinterMode::bridge,
              .printerTarget = "system:XP-80",
              .cashDrawerMode = CashDrawerMode::serial,
              .cashDrawerSerialPort = "COM3"},
             before,
             CashDrawerType::serial,
             "",
             9100,
             "COM3"},
    };
    // One service goes through all the cases, so each update starts from the state the last one
    // left.
    const auto service = loaded();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Printer and drawer are put back by hand before each case; otherwise a case that expects
        // them untouched would find the previous case's values.
        printer.configure(before);
        drawer.configure(beforeDrawer);
        HardwareConfig config = c.config;
        // A different name for each case, so the name check below cannot pass on a leftover.
        config.terminalName = QString::fromLatin1(c.name);
        // On for the network cases and off for the others, so the sequence shows the layout being
        // switched off again as well as on.
        config.useRasterPrinting = config.printerMode == PrinterMode::network;
        ASSERT_TRUE(waitOrThrow(service->update(config)).ok());

        EXPECT_EQ(PrintAudit::terminalNameOf(service->state().terminalName),
                  QString::fromLatin1(c.name));
        EXPECT_EQ(printLayout.current().raster, config.useRasterPrinting);
        EXPECT_EQ(printer.config(), c.printer);
        ASSERT_TRUE(drawer.config());
        EXPECT_EQ(drawer.config()->type, c.drawerType);
        EXPECT_EQ(drawer.config()->host, c.drawerHost);
        EXPECT_EQ(drawer.config()->port, c.drawerPort);
        EXPECT_EQ(drawer.config()->serialPort, c.drawerSerial);
    }
}

// The order in which an update writes the new keys, which the tests compare exactly. The drawer's
// serial port is not in the list because it is written only when the record has one; the USB test
// inserts it at its place.
const QList<QString> kNewKeysInOrder = {
        Keys::kHwPrinterMode,    Keys::kHwPrinterTarget,   Keys::kHwPrinterPort,
        Keys::kHwPaperWidth,     Keys::kHwCashDrawerMode,  Keys::kHwNfcEnabled,
        Keys::kHwKitchenPrinter, Keys::kHwStationPrinters, Keys::kHwTerminalName,
        Keys::kHwPrinterBeep,    Keys::kHwControlPrinter,  Keys::kHwTrailingLines,
        Keys::kHwReportsPrinter, Keys::kHwRasterPrinting,
};

// In network mode an update also keeps the older keys in step. The writes must be the journal, the
// new keys and then the four older ones, in exactly that order.
TEST_F(HardwareConfigServiceTest, NetworkUpdateAlsoWritesTheOlderKeys)
{
    const auto service = loaded();
    const HardwareConfig config{.printerMode = PrinterMode::network,
                                .printerTarget = "192.168.0.50",
                                .printerPort = 9101,
                                .paperWidth = 58,
                                .cashDrawerMode = CashDrawerMode::disabled,
                                .stationPrinters = {{"grill", "usb:g"}}};
    ASSERT_TRUE(waitOrThrow(service->update(config)).ok());

    // The journal first: the commit point of the whole record.
    QList<QString> expectedOrder = QList<QString>{Keys::kBatchJournal} + kNewKeysInOrder;
    expectedOrder << Keys::kPrinterHost << Keys::kPrinterPort << Keys::kPrinterPaperWidth
                  << Keys::kDrawerType;
    // The list ends with the older drawer type: removing the journal afterwards does not count as
    // a write.
    EXPECT_EQ(store->writes, expectedOrder);
    // Once every key is written the journal has to go, since one left behind marks a save still to
    // be finished.
    EXPECT_FALSE(store->values.contains(Keys::kBatchJournal));
    // The new key records the disabled drawer while the older one gets "printer". Reading is not
    // confused by this, because the new key hides the older, and the round trip below gives back
    // the disabled mode.
    EXPECT_EQ(store->values.value(Keys::kHwCashDrawerMode), QStringLiteral("disabled"));
    EXPECT_EQ(store->values.value(Keys::kDrawerType), QStringLiteral("printer"));
    EXPECT_EQ(store->values.value(Keys::kPrinterHost), QStringLiteral("192.168.0.50"));
    EXPECT_EQ(store->values.value(Keys::kPrinterPort), QStringLiteral("9101"));
    EXPECT_EQ(store->values.value(Keys::kPrinterPaperWidth), QStringLiteral("58"));
    // A switch left at its default is still written out, as "false".
    EXPECT_EQ(store->values.value(Keys::kHwNfcEnabled), QStringLiteral("false"));
    // What was written reads back as the same record.
    EXPECT_EQ(HardwareConfig::fromStored(store->values), config);
}

TEST_F(HardwareConfigServiceTest, UsbUpdateLeavesTheOlderKeysAlone)
{
    store->values = {{Keys::kPrinterHost, "192.168.0.50"},
                     {Keys::kPrinterPort, "9100"},
                     {Keys::kPrinterPaperWidth, "80"},
                     {Keys::kDrawerType, "serial"}};
    // A copy taken before the service exists, so it holds what was stored ahead of both the load
    // and the update.
    const Stored older = store->values;
    const auto service = loaded();
    const HardwareConfig config{.printerMode = PrinterMode::usb,
                                .printerTarget = "0x04b8:0x0202",
                                .cashDrawerMode = CashDrawerMode::serial,
                                .cashDrawerSerialPort = "/dev/ttyS1",
                                .terminalName = "Kassa"};
    ASSERT_TRUE(waitOrThrow(service->update(config)).ok());

    QList<QString> expectedOrder = QList<QString>{Keys::kBatchJournal} + kNewKeysInOrder;
    // This record has a serial port, so its key is expected directly after the drawer mode, which
    // is just before the NFC switch.
    expectedOrder.insert(expectedOrder.indexOf(Keys::kHwNfcEnabled), Keys::kHwCashDrawerPort);
    EXPECT_EQ(store->writes, expectedOrder);
    for (auto it = older.begin(); it != older.end(); ++it)
        EXPECT_EQ(store->values.value(it.key()), it.value()) << it.key().toStdString();
    // The older host and drawer type are still in the store, yet the new keys win and the same USB
    // record comes back.
    EXPECT_EQ(HardwareConfig::fromStored(store->values), config);
}

// The journal is the first write of an update. If the store refuses it nothing else may happen: no
// key written, no change of state, no signal, and no service configured.
TEST_F(HardwareConfigServiceTest, RefusedJournalChangesNothing)
{
    store->values = {{Keys::kHwTerminalName, "Köhnə"}};
    const Stored older = store->values;
    const auto service = loaded();
    const HardwareConfig before = service->state();
    // Set after the load, so only the update meets the refusal.
    store->failWriteOf = Keys::kBatchJournal;
    int changes = 0;
    // Connected after the load has finished, so a signal from loading is not counted.
    QObject::connect(service.get(), &Observable::changed, [&] { ++changes; });
    const HardwareConfig config{.printerMode = PrinterMode::network,
                                .printerTarget = "192.168.0.50",
                                .useRasterPrinting = true,
                                .terminalName = "Kassa"};
    const Result<> updated = waitOrThrow(service->update(config));

    ASSERT_FALSE(updated.ok());
    EXPECT_EQ(service->state(), before);
    EXPECT_EQ(changes, 0);
    // A refused write is not recorded by the backend, so an empty list means that no other key was
    // tried with success.
    EXPECT_TRUE(store->writes.isEmpty());
    EXPECT_EQ(store->values, older);
    // Nothing was applied.
    EXPECT_EQ(PrintAudit::terminalNameOf(service->state().terminalName), QStringLiteral("Köhnə"));
    EXPECT_FALSE(printLayout.current().raster);
    // The stored record held only a name, so the load configured no printer; one found here could
    // only come from the failed update.
    EXPECT_FALSE(printer.config());
}

// Once the journal is stored the save counts as done, even if a later key is refused. The update
// reports success and applies the record, the journal stays behind, and the next start completes
// the missing key from it.
TEST_F(HardwareConfigServiceTest, KeyRefusedAfterTheCommitIsFinishedAtTheNextStart)
{
    const auto service = loaded();
    // A key from the middle of the list, so there are writes before it as well as after it.
    store->failWriteOf = Keys::kHwKitchenPrinter;
    // The log is shared by the whole process, so the test measures how much it grows and not its
    // size.
    const int entriesBefore = int(DiagnosticsLog::instance().entries().size());
    const HardwareConfig config{.printerMode = PrinterMode::network,
                                .printerTarget = "192.168.0.50",
                                .useRasterPrinting = true,
                                .terminalName = "Kassa",
                                .kitchenPrinterTarget = "network:10.0.0.9"};
    const Result<> updated = waitOrThrow(service->update(config));

    // The save stands: the state holds it and the services have it.
    ASSERT_TRUE(updated.ok());
    EXPECT_EQ(service->state(), config);
    EXPECT_EQ(PrintAudit::terminalNameOf(service->state().terminalName), QStringLiteral("Kassa"));
    EXPECT_TRUE(printLayout.current().raster);
    // The journal must still be there, since it is now the only place in the store that holds the
    // kitchen printer.
    ASSERT_TRUE(store->values.contains(Keys::kBatchJournal));
    EXPECT_FALSE(store->values.contains(Keys::kHwKitchenPrinter));
    ASSERT_EQ(DiagnosticsLog::instance().entries().size(), entriesBefore + 1);
    EXPECT_EQ(DiagnosticsLog::instance().entries().first().category, QStringLiteral("system"));

    // The next start: a store that takes the key again.
    auto reopened = std::make_unique<RecordingStoreBackend>();
    // Only the stored values are carried over, not the simulated refusal, so the new backend
    // accepts every key.
    reopened->values = store->values;
    // Kept before ownership moves to the storage, so that the store can be inspected after the
    // load.
    RecordingStoreBackend *reopenedStore = reopened.get();
    AppSecureStorage nextStorage = terminalStoreOver(std::move(reopened));
    PrintLayoutHolder nextLayout;
    ThermalPrinterService nextPrinter(nextLayout);
    CashDrawerService nextDrawer;
    // Declared after the storage, layout, printer and drawer it is given, so it is destroyed
    // before them.
    HardwareConfigService next(nextStorage, nextPrinter, nextLayout, nextDrawer);
    QCoro::waitFor(next.ready());
    // The copied store lacked the kitchen printer's key, so a complete record here proves that the
    // value was recovered from the journal.
    EXPECT_EQ(next.state(), config);
    // Recovery has to finish the job: the journal is removed, and the plain keys alone, read on
    // the next line, give the full record.
    EXPECT_FALSE(reopenedStore->values.contains(Keys::kBatchJournal));
    EXPECT_EQ(HardwareConfig::fromStored(reopenedStore->values), config);
}

} // namespace
