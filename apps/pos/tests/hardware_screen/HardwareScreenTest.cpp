// The hardware screen on real widgets: each printer mode's test print and
// drawer test reach a real peer (a raw TCP listener, a queue of a disposable
// print service, a FIFO as the USB printer device, a stand-in print bridge, a
// pty pair as the serial line),
// refused values stop the save and the tests with the message under their
// field, and the NFC test reads through a scripted reader.
#include "FakeBackend.h"
#include "FakeRawPrinter.h"
#include "ProgramCupsd.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "TestPaths.h"

#include "features/hardware/HardwareSettingsScreen.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "core/hardware/nfc/NfcService.h"
#include "core/hardware/nfc/ScriptedNfcReader.h"
#include "printing/PrintBridgeClient.h"
#include "printing/ThermalPrinterService.h"
#include "printing/UsbRawPrinter.h"
#include "platform/storage/InMemorySecureStore.h"
#include "uikit/DataLabel.h"
#include "fixtures/ProgramServices.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;
using namespace velmora::uikit;

namespace {

// Every list of the print service's queues in this program reads this one.
[[maybe_unused]] const bool kHardwareScreenCups = ProgramCupsd::install();

// The length is passed because the third byte is zero: without it QByteArray would end there and
// hold two bytes. Besides the serial line, the USB device and the print service's queue are
// expected to receive this sequence too.
const QByteArray kSerialDrawerKick("\x1B\x70\x00\x19\xFA", 5);
// The sequence expected on a network printer's own connection, different from the one above, so a
// mix-up of the two paths fails the comparison.
const QByteArray kPrinterDrawerKick("\x1B\x70\x30\x33\x30", 5);

// A pty pair from socat: the drawer's end for the program, the peer for the test.
class PtyPair
{
public:
    // Returns false when socat is missing or does not start, when its links do not appear within 5
    // seconds, or when the peer end cannot be opened. The caller then skips its test. read() needs
    // a start() that returned true.
    bool start()
    {
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty())
            return false;
        // Both links lie in this object's own temporary folder, so their names cannot clash with
        // another pair. Raw mode without echo passes the bytes on unchanged and sends none of them
        // back.
        m_process.start(socat,
                        {"pty,raw,echo=0,link=" + drawerEnd(), "pty,raw,echo=0,link=" + peerEnd()});
        if (!m_process.waitForStarted())
            return false;
        // A started process has not necessarily made its links yet, so both must exist before one
        // is opened below.
        if (!QTest::qWaitFor([&] { return QFile::exists(drawerEnd()) && QFile::exists(peerEnd()); },
                             5000))
            return false;
        // Without O_NONBLOCK a read on the quiet line would block the event loop that the screen
        // needs in order to send. O_NOCTTY keeps the pty from becoming the test program's
        // controlling terminal.
        m_fd = ::open(QFile::encodeName(peerEnd()).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
        return m_fd >= 0;
    }
    // The destructor's body runs before the members go, so socat is ended and waited for while the
    // folder with its links still exists.
    ~PtyPair()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    QString drawerEnd() const { return m_dir.filePath(QStringLiteral("drawer")); }
    QString peerEnd() const { return m_dir.filePath(QStringLiteral("peer")); }
    // Polls the peer end until `count` bytes have come or 5 seconds have passed, with the event
    // loop running in between. The result can be shorter after a timeout, or longer when more
    // arrived in one go, so the caller has to check it.
    QByteArray read(int count)
    {
        QByteArray out;
        (void)QTest::qWaitFor(
                [&] {
                    char buffer[64];
                    // With no data waiting the read returns -1 at once; that counts as "not yet"
                    // and the next poll tries again.
                    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                    if (n > 0)
                        out.append(buffer, n);
                    return out.size() >= count;
                },
                5000);
        return out;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_fd = -1;
};

// A USB printer device folder holding "lp0" as a FIFO the test reads.
class FifoUsbPrinter
{
public:
    // The device folders are a setting shared by the whole program, so the previous ones are kept
    // for the destructor to put back. Make this object before the screen, whose scan for printers
    // looks in these folders.
    FifoUsbPrinter()
        : m_previous(UsbRawPrinter::roots())
    {
        UsbRawPrinter::setRoots({m_dir.path(), m_dir.filePath(QStringLiteral("sys"))});
        ::mkfifo(QFile::encodeName(path()).constData(), 0600);
        // Opening a FIFO for reading normally waits for a writer; O_NONBLOCK returns at once.
        // Holding the read end open also means a writer finds a reader there: a non-blocking open
        // for writing fails without one.
        m_fd = ::open(QFile::encodeName(path()).constData(), O_RDONLY | O_NONBLOCK);
    }
    ~FifoUsbPrinter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Puts the earlier folders back, so later tests do not search a temporary folder that is
        // about to be deleted.
        UsbRawPrinter::setRoots(m_previous);
    }
    QString path() const { return m_dir.filePath(QStringLiteral("lp0")); }
    // Collects what has been written until at least `atLeast` bytes are there or 5 seconds have
    // passed. Bytes are consumed: a second call starts where the first stopped, and may first
    // return the rest of an earlier print.
    QByteArray read(int atLeast)
    {
        QByteArray out;
        (void)QTest::qWaitFor(
                [&] {
                    char buffer[4096];
                    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                    // Zero means that no writer has the FIFO open and -1 that there is no data
                    // yet; both simply lead to another poll.
                    if (n > 0)
                        out.append(buffer, n);
                    return out.size() >= atLeast;
                },
                5000);
        return out;
    }

private:
    QTemporaryDir m_dir;
    UsbRawPrinter::Roots m_previous;
    int m_fd = -1;
};

// The ports a test offers, answered later as the library's list is.
QCoro::Task<QStringList> listedPorts(QStringList ports)
{
    // The pause makes the list arrive through the event loop after the call has returned, so the
    // screen must cope with a late answer. `ports` is taken by value because the coroutine still
    // needs it after the pause.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return ports;
}

// Gives each case a screen over real configuration, printer and drawer services, with an in-memory
// store, a fake bridge and a scripted card reader behind them. A case sets up its devices and
// `serialPorts` first, then calls open(), then works the widgets by object name.
class HardwareScreenTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        bridgeUp(true);
        // The service owns the reader; the plain pointer is kept so that a case can queue cards
        // and switch the reader's availability.
        nfcReader = new ScriptedNfcReader;
        nfc = std::make_unique<NfcService>(std::unique_ptr<NfcReader>(nfcReader));
    }

    // A printer scan outlives the screen that asked for it and still uses the
    // fixture's bridge client: the case ends only once its scans have.
    void TearDown() override
    {
        // Waiting here keeps the event loop turning, which the scans need in order to finish, and
        // comes before the members they use are destroyed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return scansRunning == 0; }, 15000));
        TempHomeTest::TearDown();
    }

    QCoro::Task<QList<DiscoveredPrinter>> countedScan()
    {
        // Counted before the scan can suspend, so TearDown sees it from the start. The guard lives
        // in the coroutine's frame and lowers the count on success and on an exception alike.
        ++scansRunning;
        const auto done = qScopeGuard([this] { --scansRunning; });
        co_return co_await listLocalAndBridgePrinters(bridgeClient);
    }

    // When down, the health check and the printer list answer 503, but printing and opening the
    // drawer would still answer 200. A request sent in spite of the failed health check would
    // therefore succeed and be counted, which is what the bridge test relies on.
    void bridgeUp(bool up)
    {
        bridgeIsUp = up;
        bridge.onJson("GET", "/health", up ? 200 : 503,
                      QJsonObject{{"status", up ? "ok" : "down"}});
        bridge.onJson("GET", "/printers", up ? 200 : 503,
                      QJsonObject{{"data",
                                   QJsonArray{QJsonObject{{"type", "usb"},
                                                          {"target", "usb:0x04b8:0x0202"},
                                                          {"label", "Epson TM"}}}}});
        bridge.onJson("POST", "/print", 200, QJsonObject{{"ok", true}});
        bridge.onJson("POST", "/cash-drawer/open", 200, QJsonObject{{"ok", true}});
    }

    // Returns the screen once it has loaded and, with the bridge up, normally once its badge says
    // so. The waits whose result is discarded do not fail here; a missing answer shows in the
    // case's own checks. The screen uses members of the fixture, so the caller must let it go
    // before the fixture ends, as a local variable does.
    std::unique_ptr<HardwareSettingsScreen> open(bool nfcAvailable = true)
    {
        nfcReader->setAvailable(nfcAvailable);
        auto screen = std::make_unique<HardwareSettingsScreen>(HardwareSettingsDeps{
                .services = {config, thermal, drawer, bridgeClient, programPrintDispatch()},
                .nfc = *nfc,
                .usbPrinters = [this] { return countedScan(); },
                .serialPorts = [this] { return listedPorts(serialPorts); },
                .go = [](const QString &) {}});
        screen->resize(1366, 768);
        // Needed for more than looks: a child widget reports isVisible() only while its window is
        // shown, and the checks on the banner and the error labels depend on that.
        screen->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->loaded(); }, 5000));
        // The first health check has answered.
        (void)QTest::qWaitFor([&] { return bridge.countOf("GET", "/health") > 0; }, 5000);
        // A bridge that is up shows so once its answer is read (the badge
        // says "not connected" until then).
        if (bridgeIsUp)
            (void)QTest::qWaitFor(
                    [&] {
                        return screen->findChild<DataLabel *>(QStringLiteral("hwBridgeBadge"))
                                ->text()
                                .contains(QStringLiteral("Bridge aktiv"));
                    },
                    5000);
        QTest::qWait(50);
        return screen;
    }

    // The search goes through all nested widgets and also finds hidden ones, so a case can fetch
    // an error label and then check that it is not visible.
    template<typename T>
    static T *child(QWidget *screen, const char *name)
    {
        T *found = screen->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Picks an entry by its stored value, so neither the order nor the wording of the entries
    // matters. A value the box does not have gives index -1, which clears the selection.
    static void chooseData(QWidget *screen, const char *name, int value)
    {
        auto *box = child<QComboBox>(screen, name);
        box->setCurrentIndex(box->findData(value));
    }
    // setText() does not emit textEdited, which Qt keeps for typing by the user, so the signal is
    // sent by hand to make the change count as an edit.
    static void type(QWidget *screen, const char *name, const QString &text)
    {
        auto *field = child<QLineEdit>(screen, name);
        field->setText(text);
        emit field->textEdited(text);
    }
    // click() does nothing on a disabled button, so a case that needs the press must first have
    // the button enabled.
    static void press(QWidget *screen, const char *name)
    {
        child<QPushButton>(screen, name)->click();
    }
    // A hidden banner counts as empty, so text left in it from an earlier message cannot pass for
    // a new one.
    static QString banner(QWidget *screen)
    {
        auto *text = child<DataLabel>(screen, "hwBannerText");
        return text->isVisible() ? text->text() : QString();
    }
    // Waits up to 8 seconds, since the tests and the drawer answer asynchronously. Part of the
    // message is enough.
    static bool bannerSays(QWidget *screen, const QString &text)
    {
        return QTest::qWaitFor([&] { return banner(screen).contains(text); }, 8000);
    }

    // The order of these members matters: the services are built from the ones above them, and
    // destruction runs the other way, so `config` goes before the storage, printer and drawer it
    // was given.
    AppSecureStorage storage{terminalStoreOver(std::make_unique<InMemorySecureStore>())};
    PrintLayoutHolder printLayout;
    ThermalPrinterService thermal{printLayout};
    CashDrawerService drawer;
    HardwareConfigService config{storage, thermal, printLayout, drawer};
    FakeBackend bridge;
    // Must follow `bridge`, whose address it takes when it is built.
    PrintBridgeClient bridgeClient{bridge.baseUrl()};
    ScriptedNfcReader *nfcReader = nullptr;
    std::unique_ptr<NfcService> nfc;
    QStringList serialPorts;
    int scansRunning = 0;
    bool bridgeIsUp = false;
};

// The save button is never pressed here: the test print itself has to store the values on the
// screen and then use them.
TEST_F(HardwareScreenTest, NetworkModeTestPrintAndDrawerReachTheRawPrinter)
{
    FakeRawPrinter printer;
    const auto screen = open();
    chooseData(screen.get(), "hwMode", int(PrinterMode::network));
    type(screen.get(), "hwAddress", "127.0.0.1");
    type(screen.get(), "hwPort", QString::number(printer.port()));
    press(screen.get(), "hwTestPrint");
    ASSERT_TRUE(bannerSays(screen.get(), "Test çek göndərildi"))
            << banner(screen.get()).toStdString();
    // The banner tells of the sender's side. The listener notices the end of the connection in its
    // own time, so wait for that before reading what it received.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.finishedCount() >= 1; }, 5000));
    EXPECT_TRUE(printer.connections().first().contains("TEST"))
            << printer.connections().first().toStdString();
    // Saved first: the stored record is what the screen showed.
    EXPECT_EQ(config.state().printerMode, PrinterMode::network);
    EXPECT_EQ(config.state().printerPort, printer.port());

    press(screen.get(), "hwOpenDrawer");
    ASSERT_TRUE(bannerSays(screen.get(), "Cash drawer açıldı"))
            << banner(screen.get()).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.finishedCount() >= 2; }, 5000));
    // The drawer gets a connection of its own, and the whole of it must be the kick, with nothing
    // printed along with it.
    EXPECT_EQ(printer.connections().at(1), kPrinterDrawerKick);
}

TEST_F(HardwareScreenTest, RefusedValuesStopSaveAndTestsWithTheMessageUnderTheirField)
{
    // A working printer behind the address: a test print or kick that slipped past a refused value
    // would connect to it and be counted below.
    FakeRawPrinter printer;
    const auto screen = open();
    const HardwareConfig before = config.state();
    struct Case
    {
        const char *what;
        const char *field;
        QString text;
        const char *errorLabel;
        QString inMessage;
    };
    // Each row breaks one field. 70000 is above 65535, "91OO" holds the letter O twice in place of
    // zeros, 21 is above 20 and 41 letters are above 40. An empty `inMessage` is contained in any
    // text, so those rows check only that the label is shown.
    const Case cases[] = {
            {"port beyond 65535", "hwPort", "70000", "hwPortError", "65535"},
            {"port not a number", "hwPort", "91OO", "hwPortError", "65535"},
            {"address with a port", "hwAddress", "10.0.0.5:9100", "hwAddressError", ""},
            {"trailing lines beyond 20", "hwTrailing", "21", "hwTrailingError", "20"},
            {"control printer as a bare address", "hwControl", "10.0.0.5", "hwControlError",
             "network:10.0.0.5:9100"},
            {"control printer with a bad port", "hwControl", "network:10.0.0.5:0", "hwControlError",
             ""},
            {"terminal name too long", "hwTerminalName", QString(41, u'K'), "hwTerminalNameError",
             "40"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Put all the fields back to accepted values first, so that the one typed last is the only
        // wrong one and nothing remains of the row before.
        chooseData(screen.get(), "hwMode", int(PrinterMode::network));
        type(screen.get(), "hwAddress", "127.0.0.1");
        type(screen.get(), "hwPort", QString::number(printer.port()));
        type(screen.get(), "hwTrailing", "0");
        type(screen.get(), "hwControl", "");
        type(screen.get(), "hwTerminalName", "Kassa");
        type(screen.get(), c.field, c.text);
        // The same refusal is expected from all three buttons. The label is checked right after
        // the press, with no waiting, so the values must be checked before anything asynchronous
        // starts.
        for (const char *button : {"hwSaveAll", "hwTestPrint", "hwOpenDrawer"}) {
            press(screen.get(), button);
            auto *error = child<DataLabel>(screen.get(), c.errorLabel);
            EXPECT_TRUE(error->isVisible()) << button;
            EXPECT_TRUE(error->text().contains(c.inMessage)) << error->text().toStdString();
            // As plain text, no character in the message can be taken for markup.
            EXPECT_EQ(error->textFormat(), Qt::PlainText);
        }
        // Leaves time for a save or connection that should not have started to show itself;
        // checked at once, the two lines below would pass too easily.
        QTest::qWait(100);
        EXPECT_EQ(config.state(), before);
        EXPECT_EQ(printer.connectionCount(), 0);
    }
    // Put right, the message goes and the save goes through.
    type(screen.get(), "hwTerminalName", "Kassa");
    // Only the name needed correcting: it was the last row's bad field, and the others already
    // hold accepted values.
    press(screen.get(), "hwSaveAll");
    EXPECT_FALSE(child<DataLabel>(screen.get(), "hwTerminalNameError")->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return config.state().terminalName == "Kassa"; }, 5000));
}

// The counts of requests at the fake bridge tell whether a press went out, independently of what
// the banner says.
TEST_F(HardwareScreenTest, BridgeModeGoesThroughTheBridgeOnlyWhileItIsUp)
{
    const auto screen = open();
    EXPECT_TRUE(child<DataLabel>(screen.get(), "hwBridgeBadge")->text().contains("Bridge aktiv"));
    chooseData(screen.get(), "hwMode", int(PrinterMode::bridge));
    type(screen.get(), "hwBridgeTarget", "usb:0x04b8:0x0202");
    press(screen.get(), "hwTestPrint");
    ASSERT_TRUE(bannerSays(screen.get(), "Test çek göndərildi"))
            << banner(screen.get()).toStdString();
    ASSERT_EQ(bridge.requestsTo("/print").size(), 1);
    EXPECT_EQ(bridge.requestsTo("/print").first().json().value("target").toString(),
              "usb:0x04b8:0x0202");
    press(screen.get(), "hwOpenDrawer");
    ASSERT_TRUE(bannerSays(screen.get(), "Cash drawer açıldı"));
    EXPECT_EQ(bridge.requestsTo("/cash-drawer/open").size(), 1);

    // The bridge goes down: the next check shows it and both tests are refused.
    bridgeUp(false);
    // A second screen over the same configuration: the bridge mode and target stored by the first
    // test print are loaded again, so neither has to be chosen.
    const auto down = open();
    EXPECT_TRUE(
            child<DataLabel>(down.get(), "hwBridgeBadge")->text().contains("Bridge bağlı deyil"));
    press(down.get(), "hwTestPrint");
    EXPECT_TRUE(bannerSays(down.get(), "Print Bridge daemon işləmir (127.0.0.1:9555)"));
    press(down.get(), "hwOpenDrawer");
    EXPECT_TRUE(bannerSays(down.get(), "Print Bridge daemon işləmir"));
    // Still one request each, from the time the bridge was up. The fake would have accepted more,
    // so the refusal came from the program.
    EXPECT_EQ(bridge.requestsTo("/print").size(), 1);
    EXPECT_EQ(bridge.requestsTo("/cash-drawer/open").size(), 1);
}

// With no printer picked, both buttons must stop with the same message and the stored target must
// stay empty.
TEST_F(HardwareScreenTest, UsbModeWithoutAChoiceHasNoTarget)
{
    const auto screen = open();
    chooseData(screen.get(), "hwMode", int(PrinterMode::usb));
    press(screen.get(), "hwTestPrint");
    EXPECT_TRUE(bannerSays(screen.get(), "Printer target seçilməyib"));
    press(screen.get(), "hwOpenDrawer");
    EXPECT_TRUE(bannerSays(screen.get(), "Printer target seçilməyib"));
    EXPECT_EQ(config.state().printerTarget, QString());
}

TEST_F(HardwareScreenTest, AUsbPrinterDeviceIsPrintedToDirectlyNotThroughTheBridge)
{
    // Made before the screen, so that the scan started by the screen already finds the device.
    FifoUsbPrinter device;
    const auto screen = open();
    chooseData(screen.get(), "hwMode", int(PrinterMode::usb));
    auto *list = child<QComboBox>(screen.get(), "hwUsbList");
    // The device folder's printer first, then the bridge's, once each.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 2; }, 5000)) << list->count();
    // The prefix decides the way the data takes: "usbraw:" with a path is written to the device
    // itself, while the bridge's "usb:" target is listed as the bridge gave it.
    EXPECT_EQ(list->itemData(0).toString(), "usbraw:" + device.path());
    EXPECT_EQ(list->itemData(1).toString(), "usb:0x04b8:0x0202");
    list->setCurrentIndex(0);
    // setCurrentIndex() alone does not emit activated, the signal of a pick by the user, so it is
    // sent by hand.
    emit list->activated(0);
    press(screen.get(), "hwTestPrint");
    ASSERT_TRUE(bannerSays(screen.get(), "Test çek göndərildi"))
            << banner(screen.get()).toStdString();
    // Twenty bytes are enough to look for the heading; the rest of the slip may still be waiting
    // in the FIFO.
    EXPECT_TRUE(device.read(20).contains("TEST CAP"));
    EXPECT_EQ(config.state().printerTarget, "usbraw:" + device.path());
    press(screen.get(), "hwOpenDrawer");
    ASSERT_TRUE(bannerSays(screen.get(), "Cash drawer açıldı"))
            << banner(screen.get()).toStdString();
    // Compares only the end, because unread bytes of the test print can come before the kick.
    EXPECT_TRUE(device.read(5).endsWith(kSerialDrawerKick));
    // The bridge is up and would have taken both requests, so two empty lists show that the device
    // was used directly.
    EXPECT_TRUE(bridge.requestsTo("/print").isEmpty());
    EXPECT_TRUE(bridge.requestsTo("/cash-drawer/open").isEmpty());
}

TEST_F(HardwareScreenTest, AQueueOfThePrintServiceIsListedAndPrintedToItself)
{
    // Without a running print service there is nothing to test against, so the case is skipped
    // with the reason.
    DisposableCupsd *cupsd = ProgramCupsd::running();
    if (!cupsd)
        GTEST_SKIP() << ProgramCupsd::whyNot().toStdString();
    FakeRawPrinter printer;
    // The queue passes its jobs to the fake printer's port, so what the listener receives has gone
    // through the print service.
    ASSERT_TRUE(cupsd->addRawQueue(QStringLiteral("Kassa-XP80"), printer.port()))
            << cupsd->lastToolOutput().toStdString();
    const auto screen = open();
    chooseData(screen.get(), "hwMode", int(PrinterMode::usb));
    auto *list = child<QComboBox>(screen.get(), "hwUsbList");
    // Looked up by its value and not by a count, as the bridge's printer is in the same list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->findData("system:Kassa-XP80") >= 0; }, 8000))
            << list->count();
    const int index = list->findData("system:Kassa-XP80");
    list->setCurrentIndex(index);
    emit list->activated(index);

    press(screen.get(), "hwTestPrint");
    ASSERT_TRUE(bannerSays(screen.get(), "Test çek göndərildi"))
            << banner(screen.get()).toStdString();
    // The banner appears once the job is handed over; the print service delivers it later on its
    // own, hence the longer wait and its log in the failure message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.finishedCount() >= 1; }, 10000))
            << cupsd->errorLog().right(2000).toStdString();
    EXPECT_TRUE(printer.connections().first().contains("TEST CAP"));
    EXPECT_EQ(config.state().printerTarget, "system:Kassa-XP80");
    press(screen.get(), "hwOpenDrawer");
    ASSERT_TRUE(bannerSays(screen.get(), "Cash drawer açıldı"))
            << banner(screen.get()).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.finishedCount() >= 2; }, 10000));
    EXPECT_TRUE(printer.connections().at(1).endsWith(kSerialDrawerKick));
    EXPECT_TRUE(bridge.requestsTo("/print").isEmpty());

    // A queue that refuses jobs: the test says so and nothing arrives.
    ASSERT_TRUE(cupsd->runTool(QStringLiteral("cupsreject"), {QStringLiteral("Kassa-XP80")}))
            << cupsd->lastToolOutput().toStdString();
    press(screen.get(), "hwTestPrint");
    EXPECT_TRUE(bannerSays(screen.get(), "Test çap uğursuz")) << banner(screen.get()).toStdString();
    press(screen.get(), "hwOpenDrawer");
    EXPECT_TRUE(bannerSays(screen.get(), "Cash drawer açıla bilmədi"))
            << banner(screen.get()).toStdString();
    // Time for a job that was accepted after all to arrive. Two connections, the earlier print and
    // the earlier kick, must remain the total.
    QTest::qWait(300);
    EXPECT_EQ(printer.connectionCount(), 2);
    // The print service is shared by the whole program, so the queue is removed: the USB device
    // case, for one, expects exactly two entries in its list.
    ASSERT_TRUE(cupsd->runTool(QStringLiteral("lpadmin"),
                               {QStringLiteral("-x"), QStringLiteral("Kassa-XP80")}));
}

TEST_F(HardwareScreenTest, SerialDrawerKickArrivesOnTheLine)
{
    // Declared before the screen so that it is destroyed after it and the line stays there as long
    // as the screen does.
    PtyPair line;
    if (!line.start())
        GTEST_SKIP() << "socat is not installed (scripts/setup installs it)";
    // Set before open(), whose screen asks for the list of ports.
    serialPorts = {line.drawerEnd()};
    const auto screen = open();
    chooseData(screen.get(), "hwDrawerMode", int(CashDrawerMode::serial));
    auto *ports = child<QComboBox>(screen.get(), "hwSerialPort");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ports->count() == 1; }, 5000))
            << ports->count() << " " << ports->itemText(0).toStdString() << " "
            << ports->itemText(1).toStdString();
    ports->setCurrentIndex(0);
    emit ports->activated(0);
    press(screen.get(), "hwOpenDrawer");
    ASSERT_TRUE(bannerSays(screen.get(), "Cash drawer açıldı"))
            << banner(screen.get()).toStdString();
    // The line carries nothing else in this case, so the five bytes are compared whole.
    EXPECT_EQ(line.read(5), kSerialDrawerKick);
    EXPECT_EQ(config.state().cashDrawerSerialPort, line.drawerEnd());

    // Disabled: the button cannot be pressed.
    chooseData(screen.get(), "hwDrawerMode", int(CashDrawerMode::disabled));
    EXPECT_FALSE(child<QPushButton>(screen.get(), "hwOpenDrawer")->isEnabled());
}

TEST_F(HardwareScreenTest, AStoredSerialPortThatIsGoneIsNotShownAndSurvivesASave)
{
    HardwareConfig stored;
    stored.cashDrawerMode = CashDrawerMode::serial;
    stored.cashDrawerSerialPort = "/dev/ttyUSB7";
    // Stored before the screen is opened, so the screen loads a port that the list below does not
    // offer.
    ASSERT_TRUE(waitOrThrow(config.update(stored)).ok());
    serialPorts = {"/dev/ttyS0"};
    const auto screen = open();
    auto *ports = child<QComboBox>(screen.get(), "hwSerialPort");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ports->count() == 1; }, 5000));
    // No entry may be selected in place of the missing port: choosing "/dev/ttyS0" by default
    // would overwrite the stored port at the next save.
    EXPECT_EQ(ports->currentIndex(), -1);
    // Changes an unrelated field only, so the save writes the port without the user having touched
    // it.
    type(screen.get(), "hwTerminalName", "Kassa 2");
    press(screen.get(), "hwSaveAll");
    ASSERT_TRUE(QTest::qWaitFor([&] { return config.state().terminalName == "Kassa 2"; }, 5000));
    EXPECT_EQ(config.state().cashDrawerSerialPort, "/dev/ttyUSB7");
}

TEST_F(HardwareScreenTest, NfcTestScanReadsTheCard)
{
    // Queued in lower case and expected in upper case, which shows that the number is converted
    // before it is displayed.
    nfcReader->queueCard("04a1b2c3");
    const auto screen = open(true);
    // A press on a button that is still disabled would be lost, so wait until the scan can be
    // started.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return child<QPushButton>(screen.get(), "hwTestScan")->isEnabled(); }, 5000));
    press(screen.get(), "hwTestScan");
    ASSERT_TRUE(bannerSays(screen.get(), "Kart UID: 04A1B2C3"))
            << banner(screen.get()).toStdString();
    EXPECT_EQ(child<DataLabel>(screen.get(), "hwLastUid")->text(), "Sonuncu kart UID: 04A1B2C3");
}

TEST_F(HardwareScreenTest, WithoutNfcTheSwitchAndTestAreOff)
{
    const auto screen = open(false);
    // Gives the button time to become enabled by a late answer before it is checked to be off.
    QTest::qWait(100);
    EXPECT_FALSE(child<QPushButton>(screen.get(), "hwTestScan")->isEnabled());
    EXPECT_TRUE(child<DataLabel>(screen.get(), "hwNfcStatus")->text().contains("dəstəklənmir"));
}

TEST_F(HardwareScreenTest, RendersEveryMode)
{
    // Two ports, so that the list on the screen has entries when it is drawn.
    serialPorts = {"/dev/ttyS0", "/dev/ttyUSB0"};
    const auto screen = open();
    const QString out = testOutputPath(QStringLiteral("screens"));
    QDir().mkpath(out);
    const std::pair<PrinterMode, const char *> modes[] = {{PrinterMode::bridge, "bridge"},
                                                          {PrinterMode::usb, "usb"},
                                                          {PrinterMode::network, "network"}};
    // Saves one picture per printer mode, named after it, to be looked at by a person. The check
    // itself covers only that each picture could be written, not what it shows.
    for (const auto &[mode, name] : modes) {
        chooseData(screen.get(), "hwMode", int(mode));
        QTest::qWait(50);
        EXPECT_TRUE(screen->grab().save(out + QStringLiteral("/hardware_%1.png").arg(name)));
    }
}

} // namespace
