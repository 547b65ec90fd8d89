// The status screen's rows: the connection states, the count of changes not
// yet sent (read from a real store), the printer list built from the hardware
// and routing records, the printer checks against real listeners and device
// nodes, and the screen itself ending every row with an answer.
#include "fixtures/StoreFixture.h"
#include "core/app/TerminalServices.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/FakeLanSync.h"

#include "FakeRawPrinter.h"
#include "ProgramCupsd.h"
#include "platform/api/ApiClient.h"
#include "platform/connectivity/ConnectionStatusNotifier.h"
#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "printing/UsbRawPrinter.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/realtime/RealtimeListeners.h"
#include "core/realtime/SocketStatusNotifier.h"
#include "core/status/SystemStatus.h"
#include "platform/storage/AppSecureStorage.h"
#include "core/sync/ParkedEntries.h"
#include "features/status/StatusScreen.h"
#include "platform/i18n/keys/st.h"
#include "platform/i18n/keys/svcm.h"
#include "uikit/DataLabel.h"

#include "FakeBackend.h"
#include "fixtures/ProgramServices.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;
using namespace velmora::uikit;

namespace {

// The print service's queues are checked against a disposable one.
const bool kStatusCupsForProgram = ProgramCupsd::install();

// Gives the address of a port that takes no connection. The printer object is destroyed on return
// and only its port number leaves the function, inside the target text.
QString closedPortTarget()
{
    FakeRawPrinter closed({.mode = FakeRawPrinterMode::refuse});
    return QStringLiteral("network:127.0.0.1:%1").arg(closed.port());
}

QString targetOf(const FakeRawPrinter &printer)
{
    return QStringLiteral("network:127.0.0.1:%1").arg(printer.port());
}

// Both rows are worked out from one connection state, so no network or screen is needed here. The
// serverDown case tells them apart: the internet row stays good while the server row turns bad.
TEST(SystemStatusLines, ConnectionRowsFollowTheState)
{
    struct Case
    {
        ConnectionStatus status;
        StatusLine internet;
        StatusLine server;
    };
    const Case cases[] = {
            {ConnectionStatus::online,
             {StatusLevel::good, t(tr::stConnected)},
             {StatusLevel::good, t(tr::stWorking)}},
            {ConnectionStatus::serverDown,
             {StatusLevel::good, t(tr::stConnected)},
             {StatusLevel::bad, t(tr::stServerDown)}},
            // Without a network nothing is known about the server.
            {ConnectionStatus::offline,
             {StatusLevel::bad, t(tr::stNoConnection)},
             {StatusLevel::unknown, t(tr::stNoInternet)}},
    };
    for (const Case &c : cases) {
        // Names the state in a failure message, since the cases share the same two expectations.
        SCOPED_TRACE(toString(c.status).toStdString());
        EXPECT_EQ(SystemStatus::internetLine(c.status), c.internet);
        EXPECT_EQ(SystemStatus::serverLine(c.status), c.server);
    }
    EXPECT_EQ(SystemStatus::realtimeLine(true),
              (StatusLine{StatusLevel::good, t(tr::stConnected)}));
    EXPECT_EQ(SystemStatus::realtimeLine(false),
              (StatusLine{StatusLevel::bad, t(tr::stNotConnected)}));
    // A check that never answered is not left looking as if it still runs.
    EXPECT_EQ(SystemStatus::printerLine(PrinterCheck::notCheckable).level, StatusLevel::unknown);
    EXPECT_NE(SystemStatus::printerLine(PrinterCheck::notCheckable).detail, t(tr::stChecking));
}

using SystemStatusQueue = StoreTest;

// Each case fills the queue table of a real store, counts it and checks the level the count leads
// to. Whatever is not processed counts: pending, failed after 3 tries, failed after 15 and
// processed give 3.
TEST_F(SystemStatusQueue, CountsEveryChangeTheServerHasNotTaken)
{
    struct Case
    {
        const char *name;
        QList<std::pair<QString, qint64>> rows; // status, retries
        // Optional because that is what unsentCount() returns; an empty value would mean the queue
        // could not be read, which is a different answer from 0.
        std::optional<qint64> unsent;
        StatusLevel level;
    };
    const Case cases[] = {
            {"nothing queued", {}, 0, StatusLevel::good},
            {"only processed rows", {{"processed", 0}, {"processed", 2}}, 0, StatusLevel::good},
            // Refused rows, retried or parked, are not synced either.
            {"pending, failed, parked and processed",
             {{"pending", 0}, {"failed", 3}, {"failed", 15}, {"processed", 0}},
             3,
             StatusLevel::warn},
            {"a lone failed row", {{"failed", 1}}, 1, StatusLevel::warn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing and filling share one transaction, so the count that follows sees the rows of
        // this case and no half-filled table.
        wait(db().transaction([&](Session &s) {
            // The cases share one database. Without this the lone failed row would be counted
            // together with the three unsent rows of the case before it, giving 4 instead of 1.
            db().syncQueue().deleteAll(s);
            // Numbers the rows within a case, so that their ids differ: c1, c2 and so on.
            int n = 0;
            for (const auto &[status, retries] : c.rows)
                db().syncQueue().insert(s,
                                        SyncQueueCompanion::insert(
                                                QStringLiteral("c%1").arg(++n), "order", "create",
                                                "{}", {.status = status, .retryCount = retries}));
        }));
        const std::optional<qint64> unsent = wait(SystemStatus::unsentCount(db()));
        EXPECT_EQ(unsent, c.unsent);
        EXPECT_EQ(SystemStatus::queueLine(unsent).level, c.level);
    }
    // Called with the count alone, the row speaks of waiting entries and mentions no refused ones.
    EXPECT_EQ(SystemStatus::queueLine(3).detail,
              QStringLiteral("3 ") + t(tr::stQueuePendingSuffix));
    EXPECT_EQ(SystemStatus::queueLine(0).detail, t(tr::stQueueEmpty));
}

// A failed read must stay distinguishable from an empty queue. Were it turned into 0, the row
// would claim that everything had been sent.
TEST_F(SystemStatusQueue, AnUnreadableQueueIsUnknownNotEmpty)
{
    // Uses the queue once before the store is reopened: the DROP TABLE below has no IF EXISTS and
    // needs the table to be there.
    wait(db().syncQueue().count());
    reopen();
    // With the table gone the count query cannot succeed, which forces the failure path in
    // unsentCount().
    rawExec(QStringLiteral("DROP TABLE sync_queue"));
    const std::optional<qint64> unsent = wait(SystemStatus::unsentCount(db()));
    EXPECT_FALSE(unsent.has_value());
    EXPECT_EQ(SystemStatus::queueLine(unsent),
              (StatusLine{StatusLevel::unknown, t(tr::stQueueUnknown)}));
}

// The refused entries are part of the unsent total, so the waiting number is the difference: 5
// unsent with 2 refused reads as 3 waiting and 2 refused. A refused entry makes the row bad,
// waiting ones alone make it a warning, and an unreadable total makes it unknown whatever the
// refused count says.
TEST(SystemStatusQueueWords, RefusedRowsAreCountedBesideTheWaitingOnesAndASlaveClaimsNoSend)
{
    // The space belongs to the suffix, so the cases below can put a bare number in front of it.
    const QString waiting = QLatin1Char(' ') + t(tr::stQueuePendingSuffix);
    const QString failed = QLatin1Char(' ') + t(tr::stQueueFailedSuffix);
    struct Case
    {
        const char *name;
        std::optional<qint64> unsent;
        // Counted within unsent, not on top of it. When it is empty the row falls back to the
        // total alone, so 4 unsent reads as 4 waiting.
        std::optional<qint64> failed;
        // In these cases the role changes the words only for an empty queue: a slave's entries may
        // have gone no further than the master, so its row does not say they were sent. With 3
        // waiting and 2 refused a slave reads like any other terminal.
        LanRole role;
        StatusLine line;
    };
    const Case cases[] = {
            {"empty", 0, 0, LanRole::standalone, {StatusLevel::good, t(tr::stQueueEmpty)}},
            {"empty on a master", 0, 0, LanRole::master, {StatusLevel::good, t(tr::stQueueEmpty)}},
            {"empty on a slave: maybe only handed on",
             0,
             0,
             LanRole::slave,
             {StatusLevel::good, t(tr::stQueueHandedToMaster)}},
            {"waiting only", 4, 0, LanRole::standalone, {StatusLevel::warn, "4" + waiting}},
            {"waiting and refused",
             5,
             2,
             LanRole::slave,
             {StatusLevel::bad, "3" + waiting + " · 2" + failed}},
            {"refused only", 2, 2, LanRole::standalone, {StatusLevel::bad, "2" + failed}},
            {"refused rows unreadable",
             4,
             std::nullopt,
             LanRole::standalone,
             {StatusLevel::warn, "4" + waiting}},
            {"nothing readable",
             std::nullopt,
             1,
             LanRole::slave,
             {StatusLevel::unknown, t(tr::stQueueUnknown)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemStatus::queueLine(c.unsent, c.failed, c.role), c.line);
    }
}

// The list starts with the main printer, then the kitchen one, then the stations in routing order.
// A station uses its own target, else the kitchen's, else the main one, and a printer whose target
// is blank is left out.
TEST(SystemStatusPrinters, ListFollowsTheConfiguredTargets)
{
    const QString main = t(tr::stMainPrinter);
    const QString kitchen = t(tr::stKitchenPrinter);
    // Station names come from the routing record, so the label is the name followed by the
    // translated suffix.
    const auto station = [](const char *name) {
        return QString::fromUtf8(name) + QLatin1Char(' ') + t(tr::stStationSuffix);
    };
    // Sets just the three fields the list is built from; the station map goes from station id to
    // target.
    const auto hardware = [](QString mainTarget, QString kitchenTarget,
                             QMap<QString, QString> stations) {
        HardwareConfig config;
        config.printerTarget = mainTarget;
        config.kitchenPrinterTarget = kitchenTarget;
        config.stationPrinters = stations;
        return config;
    };
    // Stations are given as id and name: the id finds the target in the hardware record and the
    // name makes the label.
    const auto routing = [](QList<PrintStation> stations) {
        PrintRoutingConfig config;
        config.stations = stations;
        return config;
    };
    struct Case
    {
        const char *name;
        HardwareConfig hardware;
        PrintRoutingConfig routing;
        // Compared as a list, so the order of the printers counts as much as their labels and
        // targets.
        QList<StatusPrinter> expected;
    };
    // The last case shows how labels merge. The first Bar takes the second place with network:a,
    // Grill has no printer of its own and no kitchen to borrow from and so gets usb:EPSON, then
    // the second Bar replaces the target in the second place with network:c. Three entries remain
    // out of four.
    const Case cases[] = {
            {"nothing configured", hardware("", "", {}), routing({}), {}},
            {"blank targets are left out",
             hardware("  ", " ", {{"s1", " "}}),
             routing({{"s1", "Bar"}}),
             {}},
            {"main and kitchen",
             hardware("usb:EPSON", "network:10.0.0.7", {}),
             routing({}),
             {{main, "usb:EPSON"}, {kitchen, "network:10.0.0.7"}}},
            {"a station without its own printer takes the kitchen's",
             hardware("usb:EPSON", "network:10.0.0.7", {}),
             routing({{"s1", "Bar"}}),
             {{main, "usb:EPSON"},
              {kitchen, "network:10.0.0.7"},
              {station("Bar"), "network:10.0.0.7"}}},
            {"then the main one",
             hardware("usb:EPSON", "", {}),
             routing({{"s1", "Bar"}}),
             {{main, "usb:EPSON"}, {station("Bar"), "usb:EPSON"}}},
            {"two stations of one name share the first place with the later target",
             hardware("usb:EPSON", "", {{"s1", "network:a"}, {"s3", "network:c"}}),
             routing({{"s1", "Bar"}, {"s2", "Grill"}, {"s3", "Bar"}}),
             {{main, "usb:EPSON"}, {station("Bar"), "network:c"}, {station("Grill"), "usb:EPSON"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemStatus::printers(c.hardware, c.routing), c.expected);
    }
}

// Points the USB printer code at a temporary directory, so the checks see only the device nodes a
// test makes and not those of the machine. The roots are shared by the whole process, which is why
// they are put back after each test.
class SystemStatusChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // Has to be read before setRoots() below replaces it, or TearDown() would restore the
        // temporary paths.
        m_previous = UsbRawPrinter::roots();
        // mkpath() also makes the parent "dev", which a plain mkdir() would require to exist.
        ASSERT_TRUE(QDir().mkpath(devices()));
        // The first root is the directory of device nodes, the second the system tree; that second
        // directory is named here but not created.
        UsbRawPrinter::setRoots({devices(), m_root.filePath(QStringLiteral("sys"))});
    }
    void TearDown() override { UsbRawPrinter::setRoots(m_previous); }

    // Used both for the root and for the targets in the test, so that the two agree on the path.
    QString devices() const { return m_root.filePath(QStringLiteral("dev/usb")); }

    // Removes its directory when the fixture is destroyed, which is after TearDown() has put the
    // old roots back.
    QTemporaryDir m_root;
    UsbRawPrinter::Roots m_previous;
};

// A target may name several printers joined by "|". It is reachable when they all answer and
// unreachable when one is down, in either position; if one answers and the other cannot be judged,
// the whole has no verdict.
TEST_F(SystemStatusChecks, EachTargetGetsItsAnswer)
{
    // Kept for the whole test, because several cases expect its port to answer.
    FakeRawPrinter listening;
    const QString node = QDir(devices()).filePath(QStringLiteral("lp0"));
    // A named pipe takes the place of the printer's device node: it is a special file and not a
    // regular one, and unlike a real device node it can be made without root rights.
    ASSERT_EQ(::mkfifo(QFile::encodeName(node).constData(), 0600), 0);
    struct Case
    {
        const char *name;
        QString target;
        // True and false are verdicts; an empty value means that no check is possible, as for a
        // bare name like EPSON.
        std::optional<bool> reachable;
    };
    // Spelling is forgiven: outer spaces, a doubled slash in the path and empty pieces between
    // bars do not change the answer. A listening target followed by "||" is still one printer.
    const Case cases[] = {
            {"a listening network printer", targetOf(listening), true},
            {"a closed port", closedPortTarget(), false},
            {"a driverless USB node that is present", QStringLiteral("usbraw:") + node, true},
            {"the same node spelt loosely",
             QStringLiteral(" usbraw:") + devices() + QStringLiteral("//lp0 "), true},
            {"a driverless USB node that is absent",
             QStringLiteral("usbraw:") + QDir(devices()).filePath(QStringLiteral("lp1")), false},
            {"a regular file is no printer node",
             QStringLiteral("usbraw:") + m_root.filePath(QStringLiteral("lp0")), false},
            {"a bare name cannot be judged", QStringLiteral("EPSON"), std::nullopt},
            {"two printers that both answer",
             targetOf(listening) + QStringLiteral(" | usbraw:") + node, true},
            {"two printers, the second down",
             targetOf(listening) + QStringLiteral("|") + closedPortTarget(), false},
            {"two printers, the first down",
             QStringLiteral("usbraw:") + QDir(devices()).filePath(QStringLiteral("lp1"))
                     + QStringLiteral("|") + targetOf(listening),
             false},
            {"one that answers and one that cannot be judged",
             targetOf(listening) + QStringLiteral("|EPSON"), std::nullopt},
            {"an empty piece is no printer", targetOf(listening) + QStringLiteral("||"), true},
    };
    // The cases hold only paths, so the file can be made after them, but it must exist before the
    // loop runs. Otherwise its case would pass because the file is missing and not because it is a
    // regular one.
    QFile plain(m_root.filePath(QStringLiteral("lp0")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(waitOrThrow(SystemStatus::checkPrinter(programPrinterReachability(), c.target)),
                  c.reachable);
    }
}

// A realtime client whose connected flag the test sets.
class StatusTestSocket final : public RealtimeListeners
{
public:
    Handle addOrderListener(OrderCallback) override { return 1; }
    void removeOrderListener(Handle) override { }
    Handle addItemsAddedListener(ItemsAddedCallback) override { return 1; }
    void removeItemsAddedListener(Handle) override { }
    Handle addItemDeletedListener(ItemDeletedCallback) override { return 1; }
    void removeItemDeletedListener(Handle) override { }
    Handle addLowStockListener(LowStockCallback) override { return 1; }
    void removeLowStockListener(Handle) override { }
    // Keeps one callback, the latest, since a single notifier listens in these tests. The other
    // listener kinds are accepted and dropped.
    Handle addStatusListener(StatusCallback callback) override
    {
        m_status = std::move(callback);
        return 1;
    }
    // Forgets the callback, so a later setConnected() calls nobody.
    void removeStatusListener(Handle) override { m_status = {}; }
    bool isConnected() const override { return connected; }

    // Sets the flag before telling the listener: the callback is given no value, so the new state
    // has to be readable through isConnected() by then.
    void setConnected(bool on)
    {
        connected = on;
        // Empty before a listener is added and after it is removed; in those cases only the flag
        // changes.
        if (m_status)
            m_status();
    }

    bool connected = false;

private:
    StatusCallback m_status;
};

// Reports "none" as the only network kind, with which the connection settles on offline without
// needing an answer from the backend.
class StatusTestNoNetwork : public NetworkMonitor
{
public:
    QCoro::Task<QStringList> activeKinds() override { co_return QStringList{"none"}; }
};

class StatusScreenTest : public TempHomeTest
{
protected:
    // The memory store must be in place before a test builds its API client on
    // programSecureStorage().
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
    }

    // Reads a row's text by object name. The row must exist by then: printer rows depend on the
    // configuration and may appear only during a refresh.
    QString detail(const QString &row) const
    {
        return screen->findChild<DataLabel *>(row + QStringLiteral("_detail"))->text();
    }

    FakeBackend backend;
    StatusTestNoNetwork monitor;
    StatusTestSocket socket;
    std::unique_ptr<StatusScreen> screen;
};

// Four printers cover the four outcomes: the main one answers, the kitchen's port is closed, the
// first station has a name that cannot be judged and the second never answers. They appear as rows
// 0 to 3 in that order.
TEST_F(StatusScreenTest, EveryRowEndsWithAnAnswerAndASecondRefreshWaits)
{
    FakeRawPrinter main;
    // Never accepting keeps the refresh running until its time limit, long
    // enough to press refresh again meanwhile.
    FakeRawPrinter silent({.mode = FakeRawPrinterMode::neverAccept});
    // Both records are saved before the screen is built, so that its first refresh already finds
    // all four printers.
    HardwareConfig hardware;
    hardware.printerTarget = targetOf(main);
    hardware.kitchenPrinterTarget = closedPortTarget();
    hardware.stationPrinters = {{QStringLiteral("s1"), QStringLiteral("EPSON")},
                                {QStringLiteral("s2"), targetOf(silent)}};
    ASSERT_TRUE(waitOrThrow(TerminalServices::current().hardwareConfig().update(hardware)));
    PrintRoutingConfig routing;
    routing.stations = {{QStringLiteral("s1"), QStringLiteral("Bar")},
                        {QStringLiteral("s2"), QStringLiteral("Grill")}};
    ASSERT_TRUE(waitOrThrow(TerminalServices::current().printRouting().update(routing)));

    ApiClient api(backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage());
    // The long interval keeps a second connection check out of the test.
    ConnectionStatusNotifier connection(api, monitor,
                                        {.checkIntervalMs = 60'000, .healthTimeoutMs = 100});
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return connection.state() == ConnectionStatus::offline; }, 2000));
    SocketStatusNotifier realtime(socket);
    // Count the calls of the two sources below, which shows whether a refresh really ran: one full
    // refresh adds 4 to checks and 1 to counts.
    int checks = 0;
    int counts = 0;
    screen = std::make_unique<StatusScreen>(StatusScreenSources{
            .connection = connection,
            .socket = realtime,
            .hardware = TerminalServices::current().hardwareConfig(),
            .routing = TerminalServices::current().printRouting(),
            .lan = TerminalServices::current().lanSync(),
            .version = QStringLiteral("1.0.0"),
            .unsentCount = [&counts]() -> QCoro::Task<std::optional<qint64>> {
                // The count then reports that it could not be read, so the queue row has to end as
                // unknown and not stay at checking.
                ++counts;
                co_return std::nullopt;
            },
            .checkPrinter =
                    [&checks](QString target) {
                        // Counted before the check itself begins, so the number tells how many
                        // checks were started and not how many have finished.
                        ++checks;
                        return SystemStatus::checkPrinter(programPrinterReachability(),
                                                          std::move(target));
                    },
            .back = {}});
    screen->resize(1366, 768);
    screen->show();

    // Four started checks mean the last station's is under way too, which is the row read next.
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks == 4; }, 5000));
    // The station still being checked shows so; the others answer meanwhile.
    EXPECT_EQ(detail(QStringLiteral("statusPrinter3")), t(tr::stChecking));
    // The main printer's answer has to show while the refresh is still running, as the assertion
    // after it confirms.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return detail(QStringLiteral("statusPrinter0")) == t(tr::stOnline); }, 5000));
    // Without a running refresh the next call would start a new one, and the counts of 4 and 1
    // expected below would become 8 and 2.
    ASSERT_TRUE(screen->isRefreshing());
    screen->refresh(); // ignored while the first one runs
    EXPECT_FALSE(screen->findChild<QToolButton *>(QStringLiteral("statusRefresh"))->isEnabled());
    // The wait has to be longer than the time limit of the check on the silent printer, since the
    // refresh ends only after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isRefreshing(); }, 10000));
    // Still the numbers of a single refresh: the second request was dropped and not queued for
    // later.
    EXPECT_EQ(checks, 4);
    EXPECT_EQ(counts, 1);
    EXPECT_TRUE(screen->findChild<QToolButton *>(QStringLiteral("statusRefresh"))->isEnabled());

    EXPECT_EQ(detail(QStringLiteral("statusPrinter0")), t(tr::stOnline));
    EXPECT_EQ(detail(QStringLiteral("statusPrinter1")), t(tr::stOfflineUnreachable));
    EXPECT_EQ(detail(QStringLiteral("statusPrinter2")), t(tr::stNotCheckable));
    // A printer that runs into the time limit is shown with the same words as one whose port is
    // closed.
    EXPECT_EQ(detail(QStringLiteral("statusPrinter3")), t(tr::stOfflineUnreachable));
    EXPECT_EQ(detail(QStringLiteral("statusQueue")), t(tr::stQueueUnknown));
    EXPECT_EQ(detail(QStringLiteral("statusInternet")), t(tr::stNoConnection));
    // Offline, the server row gives the missing internet as its reason instead of calling the
    // server down.
    EXPECT_EQ(detail(QStringLiteral("statusServer")), t(tr::stNoInternet));
    EXPECT_EQ(detail(QStringLiteral("statusRealtime")), t(tr::stNotConnected));
    // The row is read straight after this call, so it has to follow the socket directly and
    // without a refresh.
    socket.setConnected(true);
    EXPECT_EQ(detail(QStringLiteral("statusRealtime")), t(tr::stConnected));

    // Refreshing again asks every printer again.
    screen->findChild<QToolButton *>(QStringLiteral("statusRefresh"))->click();
    // Four more checks bring the total to 8. Waiting for the end of the refresh as well keeps it
    // from running on into the end of the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks == 8 && !screen->isRefreshing(); }, 10000));
    EXPECT_EQ(counts, 2);
}

// With no printer to list, the printer part must show its notice and no rows, and the refresh must
// still come to an end.
TEST_F(StatusScreenTest, NothingConfiguredShowsOnlyTheNotice)
{
    // Empty records are saved on purpose, so the result does not hang on what the services held
    // before.
    ASSERT_TRUE(waitOrThrow(TerminalServices::current().hardwareConfig().update(HardwareConfig{})));
    ASSERT_TRUE(
            waitOrThrow(TerminalServices::current().printRouting().update(PrintRoutingConfig{})));
    ApiClient api(backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage());
    ConnectionStatusNotifier connection(api, monitor,
                                        {.checkIntervalMs = 60'000, .healthTimeoutMs = 100});
    SocketStatusNotifier realtime(socket);
    screen = std::make_unique<StatusScreen>(StatusScreenSources{
            .connection = connection,
            .socket = realtime,
            .hardware = TerminalServices::current().hardwareConfig(),
            .routing = TerminalServices::current().printRouting(),
            .lan = TerminalServices::current().lanSync(),
            .version = QStringLiteral("1.0.0"),
            .unsentCount = []() -> QCoro::Task<std::optional<qint64>> { co_return 0; },
            .checkPrinter =
                    [](QString target) {
                        return SystemStatus::checkPrinter(programPrinterReachability(),
                                                          std::move(target));
                    },
            .back = {}});
    screen->show();
    // A count of 0 is a readable answer, so the row must say that the queue is empty and not that
    // it is unknown.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return detail(QStringLiteral("statusQueue")) == t(tr::stQueueEmpty); }, 5000));
    // Checked without another wait: with no printers to ask, the refresh has to be over once the
    // queue row has its answer.
    EXPECT_FALSE(screen->isRefreshing());
    EXPECT_TRUE(screen->findChild<DataLabel *>(QStringLiteral("statusNoPrinters")));
    // The name belongs to the first printer row, so its absence means there are no printer rows at
    // all.
    EXPECT_FALSE(screen->findChild<DataLabel *>(QStringLiteral("statusPrinter0_detail")));
}

// The program's version and the LAN role are shown as the service mode says
// them, and the role row follows every role event without a refresh.
TEST_F(StatusScreenTest, VersionAndLanRoleFollowTheirSources)
{
    ASSERT_TRUE(waitOrThrow(TerminalServices::current().hardwareConfig().update(HardwareConfig{})));
    ASSERT_TRUE(
            waitOrThrow(TerminalServices::current().printRouting().update(PrintRoutingConfig{})));
    ApiClient api(backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage());
    ConnectionStatusNotifier connection(api, monitor,
                                        {.checkIntervalMs = 60'000, .healthTimeoutMs = 100});
    SocketStatusNotifier realtime(socket);
    // A LAN service whose role the test sets and whose event it raises by hand. The role is set
    // before the screen is built, so the first text already has to be that of a slave.
    FakeLanSync lan;
    lan.currentRole = LanRole::slave;
    int counts = 0;
    screen = std::make_unique<StatusScreen>(StatusScreenSources{
            .connection = connection,
            .socket = realtime,
            .hardware = TerminalServices::current().hardwareConfig(),
            .routing = TerminalServices::current().printRouting(),
            .lan = lan,
            .version = QStringLiteral("2.8.0"),
            .unsentCount = [&counts]() -> QCoro::Task<std::optional<qint64>> {
                // Counts refreshes through their queue count, to show later that the role row
                // changes without one.
                ++counts;
                co_return 0;
            },
            .checkPrinter =
                    [](QString target) {
                        return SystemStatus::checkPrinter(programPrinterReachability(),
                                                          std::move(target));
                    },
            .back = {}});
    screen->show();
    // Read right after show() without waiting: the version and the role do not depend on the
    // refresh.
    EXPECT_EQ(detail(QStringLiteral("statusVersion")), QStringLiteral("2.8.0"));
    // The badge exists but stays hidden. The check means something only after show(), because
    // isVisible() is false for all children of a window that is not shown.
    EXPECT_FALSE(
            screen->findChild<DataLabel *>(QStringLiteral("statusVersion_badge"))->isVisible());
    EXPECT_EQ(detail(QStringLiteral("statusLanRole")), t(tr::svcmLanSlave));
    // The first refresh has to be finished here; one still under way could change the role row and
    // hide a missing update.
    ASSERT_TRUE(QTest::qWaitFor([&] { return counts == 1 && !screen->isRefreshing(); }, 5000));

    // The screen starts as a slave, so each step changes the role: master, standalone, slave
    // again. A row that kept its old text would fail at every step.
    const QList<QPair<LanRole, const char *>> roles = {{LanRole::master, tr::svcmLanMaster},
                                                       {LanRole::standalone, tr::svcmLanStandalone},
                                                       {LanRole::slave, tr::svcmLanSlave}};
    for (const auto &[role, key] : roles) {
        // The role is changed first, since the announcement carries no role and the screen has to
        // read it from the service.
        lan.currentRole = role;
        lan.announceRoleEvent();
        EXPECT_EQ(detail(QStringLiteral("statusLanRole")), t(key));
    }
    EXPECT_EQ(counts, 1); // followed without a refresh

    // A screen gone is no longer told.
    screen.reset();
    // Nothing is compared after this. The event is raised once the screen is destroyed, and a
    // listener left behind would be called on a dead object.
    lan.currentRole = LanRole::master;
    lan.announceRoleEvent();
}

// The entries the server refused for good are listed under the queue row with
// what they are and why; a manager sends them back into the queue from
// there, a waiter is not offered it.
TEST_F(StatusScreenTest, ParkedEntriesAreListedAndOnlyAManagerMaySendThemAgain)
{
    ASSERT_TRUE(waitOrThrow(TerminalServices::current().hardwareConfig().update(HardwareConfig{})));
    ASSERT_TRUE(
            waitOrThrow(TerminalServices::current().printRouting().update(PrintRoutingConfig{})));
    ApiClient api(backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage());
    ConnectionStatusNotifier connection(api, monitor,
                                        {.checkIntervalMs = 60'000, .healthTimeoutMs = 100});
    SocketStatusNotifier realtime(socket);
    // A fixed time, so that the date text of the first entry can be compared exactly.
    const QDateTime madeAt(QDate(2025, 3, 7), QTime(14, 5));
    // The waiter comes first and changes nothing; the manager's pass then sends the entries back.
    // Each pass has its own store file, so neither sees the other's rows.
    for (const bool manager : {false, true}) {
        SCOPED_TRACE(manager ? "manager" : "waiter");
        // Declared before the scope guard below, so it is destroyed after the guard has closed the
        // screen. That order also holds when the waiter's pass leaves through continue or an
        // assertion returns early.
        AppDatabase store(documentsPath() + QStringLiteral("/parked-%1.sqlite").arg(manager));
        // One entry waits normally and two were refused after 15 tries. Only the two belong in the
        // list, with the payment expected in the first place and the voucher, made a minute later,
        // in the second.
        waitOrThrow(store.transaction([&](Session &s) {
            store.syncQueue().insert(s, SyncQueueCompanion::insert("o-1", "order", "create", "{}"));
            store.syncQueue().insert(
                    s,
                    SyncQueueCompanion::insert(
                            "pay-1", "payment", "create", "{}",
                            {.status = QStringLiteral("failed"),
                             .retryCount = 15,
                             .errorMessage = QStringLiteral("HTTP 400: <b>order</b> not found"),
                             .createdAt = madeAt}));
            store.syncQueue().insert(
                    s,
                    SyncQueueCompanion::insert("x-1", "voucher", "create", "{}",
                                               {.status = QStringLiteral("failed"),
                                                .retryCount = 15,
                                                .errorMessage = QStringLiteral("unknown kind"),
                                                .createdAt = madeAt.addSecs(60)}));
        }));
        // Tells whether the button reached the source, separately from what happens to the
        // entries.
        int sendAgainAsked = 0;
        // The screen goes before the store it reads.
        const auto closed = qScopeGuard([this] { screen.reset(); });
        screen = std::make_unique<StatusScreen>(StatusScreenSources{
                .connection = connection,
                .socket = realtime,
                .hardware = TerminalServices::current().hardwareConfig(),
                .routing = TerminalServices::current().printRouting(),
                .lan = TerminalServices::current().lanSync(),
                .version = QStringLiteral("1.0.0"),
                .unsentCount = [&store] { return SystemStatus::unsentCount(store); },
                .checkPrinter =
                        [](QString target) {
                            return SystemStatus::checkPrinter(programPrinterReachability(),
                                                              std::move(target));
                        },
                .back = {},
                .parked = {.load = [&store] { return ParkedEntries::list(store); },
                           .mayManage = [manager] { return manager; },
                           .sendAgain = [&]() -> QCoro::Task<Result<int>> {
                               // Counted before the requeue, so a failing requeue would still show
                               // that it was asked for.
                               ++sendAgainAsked;
                               co_return co_await ParkedEntries::requeue(store);
                           }}});
        screen->show();
        const auto *panel = screen->findChild<QWidget *>(QStringLiteral("statusParked"));
        ASSERT_TRUE(panel);
        // The panel is found at once but becomes visible only when the entries have been loaded,
        // so its texts are read after this wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 5000));
        const auto text = [&](const QString &name) {
            return screen->findChild<DataLabel *>(name)->text();
        };
        // The title counts the refused entries alone; the waiting order in the same store would
        // make it 3.
        EXPECT_EQ(text(QStringLiteral("statusParked_title")),
                  t(tr::stParkedTitle) + QStringLiteral(" (2)"));
        EXPECT_EQ(text(QStringLiteral("statusParkedEntry0_what")),
                  t(tr::stEntryPayment) + QStringLiteral(" · ")
                          + madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
        // The server's words are shown as they are, never as markup.
        EXPECT_EQ(text(QStringLiteral("statusParkedEntry0_reason")),
                  QStringLiteral("HTTP 400: <b>order</b> not found"));
        // Comparing the text is not enough: text() returns the raw string under any format, while
        // a label left to detect the format could show the tags as bold type.
        EXPECT_EQ(screen->findChild<DataLabel *>(QStringLiteral("statusParkedEntry0_reason"))
                          ->textFormat(),
                  Qt::PlainText);
        // A kind this terminal does not know is named as stored.
        EXPECT_TRUE(text(QStringLiteral("statusParkedEntry1_what")).startsWith("voucher · "));
        EXPECT_EQ(text(QStringLiteral("statusParkedEntry1_reason")),
                  QStringLiteral("unknown kind"));

        // The button exists for both roles and is merely hidden from the waiter, so the difference
        // lies in its visibility.
        auto *sendAgain = screen->findChild<QPushButton *>(QStringLiteral("statusParkedSendAgain"));
        ASSERT_TRUE(sendAgain);
        if (!manager) {
            // The panel around it is visible by now, so a false here concerns the button and not a
            // parent that is still hidden.
            EXPECT_FALSE(sendAgain->isVisible());
            EXPECT_EQ(sendAgainAsked, 0);
            continue;
        }
        ASSERT_TRUE(sendAgain->isVisible());
        sendAgain->click();
        // The panel hides once no refused entry is left to show, which needs the requeue and a new
        // load to finish.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
        EXPECT_EQ(sendAgainAsked, 1);
        // The number in the note is that of the entries sent back, not of those now waiting.
        EXPECT_EQ(text(QStringLiteral("statusParked_note")), t(tr::stParkedSentAgain).arg(2));
        // Back in the queue: counted with the entries waiting to go.
        ASSERT_TRUE(QTest::qWaitFor(
                [&] { return detail(QStringLiteral("statusQueue")).startsWith("3 "); }, 5000));
        // Confirms it in the store itself: the panel is not just hidden, the entries are no longer
        // listed as parked.
        EXPECT_TRUE(waitOrThrow(ParkedEntries::list(store))->isEmpty());
    }
}

// Print-service queues: a ready queue is online, a paused one and a missing
// one are not, in the check and on the screen's rows.
TEST_F(StatusScreenTest, PrintServiceQueuesAnswerByTheirState)
{
    // Needs a running print service of its own; where that could not be started the test is
    // skipped with the reason and does not fail.
    DisposableCupsd *cupsd = ProgramCupsd::running();
    if (!cupsd)
        GTEST_SKIP() << ProgramCupsd::whyNot().toStdString();
    FakeRawPrinter printer;
    // Both queues lead to the same listening printer, so a difference in their answers can come
    // only from the state of the queue.
    ASSERT_TRUE(cupsd->addRawQueue(QStringLiteral("Kitchen"), printer.port()))
            << cupsd->lastToolOutput().toStdString();
    ASSERT_TRUE(cupsd->addRawQueue(QStringLiteral("Bar"), printer.port()))
            << cupsd->lastToolOutput().toStdString();
    ASSERT_TRUE(cupsd->runTool(QStringLiteral("cupsdisable"), {QStringLiteral("Bar")}))
            << cupsd->lastToolOutput().toStdString();
    // Both prefixes, "system:" and "printer:", name a print-service queue. The paused queue counts
    // as unreachable although its printer listens, and so does a name for which no queue was
    // added.
    const QList<QPair<QString, std::optional<bool>>> targets = {
            {QStringLiteral("system:Kitchen"), true},
            {QStringLiteral("printer:Bar"), false},
            {QStringLiteral("system:Nowhere"), false},
    };
    for (const auto &[target, reachable] : targets)
        EXPECT_EQ(waitOrThrow(SystemStatus::checkPrinter(programPrinterReachability(), target)),
                  reachable)
                << target.toStdString();

    // The same two queues are now configured as main and kitchen printer, which makes them rows 0
    // and 1 on the screen.
    HardwareConfig hardware;
    hardware.printerTarget = QStringLiteral("system:Kitchen");
    hardware.kitchenPrinterTarget = QStringLiteral("printer:Bar");
    ASSERT_TRUE(waitOrThrow(TerminalServices::current().hardwareConfig().update(hardware)));
    ASSERT_TRUE(
            waitOrThrow(TerminalServices::current().printRouting().update(PrintRoutingConfig{})));
    ApiClient api(backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage());
    ConnectionStatusNotifier connection(api, monitor,
                                        {.checkIntervalMs = 60'000, .healthTimeoutMs = 100});
    SocketStatusNotifier realtime(socket);
    screen = std::make_unique<StatusScreen>(StatusScreenSources{
            .connection = connection,
            .socket = realtime,
            .hardware = TerminalServices::current().hardwareConfig(),
            .routing = TerminalServices::current().printRouting(),
            .lan = TerminalServices::current().lanSync(),
            .version = QStringLiteral("1.0.0"),
            .unsentCount = []() -> QCoro::Task<std::optional<qint64>> { co_return 0; },
            .checkPrinter =
                    [](QString target) {
                        return SystemStatus::checkPrinter(programPrinterReachability(),
                                                          std::move(target));
                    },
            .back = {}});
    screen->show();
    // True once both rows exist, neither shows the checking text and the refresh is over.
    const auto answered = [&] {
        for (const char *row : {"statusPrinter0_detail", "statusPrinter1_detail"}) {
            auto *label = screen->findChild<DataLabel *>(QLatin1String(row));
            // The rows are built during the refresh, so a label not found yet counts as
            // unanswered.
            if (!label || label->text() == t(tr::stChecking))
                return false;
        }
        return !screen->isRefreshing();
    };
    ASSERT_TRUE(QTest::qWaitFor(answered, 10000));
    // The rows must agree with the direct checks above: the ready queue online, the paused one
    // offline.
    EXPECT_EQ(detail(QStringLiteral("statusPrinter0")), t(tr::stOnline));
    EXPECT_EQ(detail(QStringLiteral("statusPrinter1")), t(tr::stOfflineUnreachable));

    // Resumed, the queue is online at the next refresh.
    ASSERT_TRUE(cupsd->runTool(QStringLiteral("cupsenable"), {QStringLiteral("Bar")}));
    // A refresh asked for while another runs is ignored; the wait above has made sure that the
    // first one is over.
    screen->refresh();
    ASSERT_TRUE(QTest::qWaitFor(answered, 10000));
    // The target and the printer behind it are unchanged, so only the resumed queue can have
    // turned the answer around.
    EXPECT_EQ(detail(QStringLiteral("statusPrinter1")), t(tr::stOnline));
}

} // namespace
