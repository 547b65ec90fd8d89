// The unlocked panel: the drawing's heights and where it puts each
// destination and its colour, the problem log's filters and clearing, the
// system facts, and renders of the gate and of each tab for people to look at.
#include "fixtures/FakeLanSync.h"
#include "fixtures/PullDrag.h"
#include "fixtures/RecordingSecureStore.h"
#include "FakeRawPrinter.h"
#include "RenderFile.h"
#include "TaskWait.h"
#include "TestPaths.h"

#include "core/app/TerminalServices.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/diagnostics/ServiceModePassword.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/support/DiagnosticsLog.h"
#include "printing/PrintJournal.h"
#include "theme/AppTheme.h"
#include "features/servicemode/ServiceErrorLogTab.h"
#include "features/servicemode/ServiceModeScreen.h"
#include "features/servicemode/ServicePanel.h"
#include "features/servicemode/ServicePrinterTab.h"
#include "features/servicemode/ServiceSystemTab.h"
#include "features/servicemode/TopologyPainter.h"
#include "uikit/PullToReload.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;
using namespace velmora::uikit;

namespace {

// Reads the literal's bytes as UTF-8, which the Azerbaijani letters in the expected texts need.
QString az(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(TopologyDrawing, HeightFollowsTheDestinationsWithinItsBounds)
{
    // Each destination takes 52 pixels, held between 160 and 640: three would need 156 and get
    // 160, four get 208, twelve get 624, and thirteen would need 676 but get 640.
    const QList<std::pair<int, int>> cases{{0, 160}, {2, 160},  {3, 160},  {4, 208},
                                           {8, 416}, {12, 624}, {13, 640}, {15, 640}};
    for (const auto &[nodes, height] : cases)
        EXPECT_EQ(TopologyPainter::heightFor(nodes), height) << nodes << " nodes";
}

// Each destination's box sits in its slot of the right-hand column, its dot
// and curve end in its state's colour; this terminal's box is on the left.
TEST(TopologyDrawing, EachDestinationIsDrawnInItsSlotInItsStateColour)
{
    struct Case
    {
        const char *name;
        // True is drawn as ready, false as failed, and an empty value as a state not known; the
        // colours below follow these three.
        QList<std::optional<bool>> states;
        QSize size;
    };
    // The sizes reach each side of the box height's limits. One destination has a slot of 152 and
    // its box is cut to 46; eight have slots of 51 and boxes of 41; fifteen have slots of about
    // 42, where the box is raised to 34.
    const QList<Case> cases{
            {"one ready", {true}, {600, TopologyPainter::heightFor(1)}},
            {"eight mixed",
             {true, false, std::nullopt, true, false, std::nullopt, true, true},
             {700, TopologyPainter::heightFor(8)}},
            {"fifteen crowded", QList<std::optional<bool>>(15, false), {640, 640}},
    };
    const auto colourOf = [](const std::optional<bool> &state) {
        // The empty state is handled first, because reading the value of an empty optional is
        // undefined.
        if (!state)
            return QColor(0x94, 0xA3, 0xB8);
        return *state ? QColor(0x16, 0xA3, 0x4A) : QColor(0xDC, 0x26, 0x26);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TopologyScene scene{.title = QStringLiteral("BU TERMİNAL"),
                            .roleLine = QStringLiteral("Rol: MASTER"),
                            .peerCount = 2,
                            .peerLine = QStringLiteral("+2 terminal")};
        for (const auto &state : c.states)
            scene.nodes.append({QStringLiteral("Mətbəx"), state, QStringLiteral("Hazır")});
        QImage image(c.size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The painter lives in a block of its own so that it has finished with the image
            // before the pixels are read.
            QPainter painter(&image);
            TopologyPainter::paint(painter, QSizeF(c.size), scene);
        }
        const int n = int(c.states.size());
        // The slots share the height left after 4 pixels at the top and 4 at the bottom. Eight
        // destinations in 416 pixels get (416 - 8) / 8 = 51 each.
        const qreal a = (c.size.height() - 8.0) / n;
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const QRectF box = TopologyPainter::nodeBox(i, n, QSizeF(c.size));
            EXPECT_DOUBLE_EQ(box.left(), c.size.width() - 194.0);
            // Boxes are centred in their slots: with slots of 51, the first centre lies at 4 +
            // 25.5 = 29.5 and the second at 80.5.
            EXPECT_DOUBLE_EQ(box.center().y(), i * a + 4 + a / 2);
            EXPECT_DOUBLE_EQ(box.height(), std::clamp(a - 10, 34.0, 46.0));
            // Samples the middle of the dot, 12 pixels inside the box's left edge, because
            // smoothed edge pixels would not have the exact colour.
            const QPoint dot(qRound(box.left() + 12), qRound(box.center().y()));
            EXPECT_EQ(image.pixelColor(dot).rgb(), colourOf(c.states[i]).rgb());
        }
        // A point 28 pixels above the middle on the left, which has to lie on the terminal's own
        // box and clear of its texts.
        EXPECT_EQ(image.pixelColor(72, c.size.height() / 2 - 28).rgb(),
                  QColor(0x0F, 0x17, 0x2A).rgb());
    }
}

// Log, storage and network neighbours are new for each test, but hardware, routing and dispatch
// come from the shared TerminalServices. A test that changes the configuration therefore puts the
// earlier one back at its end.
class ServicePanelTest : public ::testing::Test
{
protected:
    ServicePanelTest()
        : storage(QStringLiteral("velmora_test"), std::make_unique<RecordingSecureStore>(), nullptr)
    {
        // Removes the delay before saving, so no test has to wait for it.
        log.setSaveDelayMs(0);
    }

    // Passes the fixture's own log and neighbours, so a test can change them and see the panel
    // follow. The way back does nothing, as no test here leaves the panel.
    ServicePanelDeps deps()
    {
        return ServicePanelDeps{.log = log,
                                .lan = lan,
                                .hardware = TerminalServices::current().hardwareConfig(),
                                .routing = TerminalServices::current().printRouting(),
                                .dispatch = TerminalServices::current().printDispatch(),
                                .version = QStringLiteral("2.8.0"),
                                .back = [] {}};
    }

    // The printer tab needs only part of what the panel takes, so it can be tested without the
    // panel around it.
    ServicePrinterTabDeps printerTabDeps()
    {
        return {.hardware = TerminalServices::current().hardwareConfig(),
                .routing = TerminalServices::current().printRouting(),
                .lan = lan,
                .dispatch = TerminalServices::current().printDispatch()};
    }

    AppSecureStorage storage;
    DiagnosticsLog log{storage};
    FakeLanSync lan;
};

TEST_F(ServicePanelTest, TheLogFiltersByCategoryFollowsNewEntriesAndClearsEverything)
{
    log.add(QStringLiteral("sync"), QStringLiteral("warn"), QStringLiteral("Növbə gecikir"));
    // Added second, so it stands above the sync entry. Its category has no name of its own on
    // screen, which the cases below use.
    log.add(QStringLiteral("loyalty"), QStringLiteral("error"), QStringLiteral("Bal yazılmadı"),
            QStringLiteral("HTTP 500"));
    ServiceErrorLogTab tab(log);
    tab.resize(900, 600);
    tab.show();

    struct Case
    {
        QString filter;
        // Only the category part of each subtitle, newest entry first; an empty list also means
        // that the tab must show its empty state.
        QStringList subtitlesEndWith;
    };
    const QList<Case> cases{
            {QStringLiteral("all"), {az("Sistem"), az("Sinxronizasiya")}},
            {QStringLiteral("sync"), {az("Sinxronizasiya")}},
            {QStringLiteral("system"), {}}, // "loyalty" is shown as "Sistem" but filtered by key
            {QStringLiteral("printer"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        tab.chip(c.filter)->click();
        EXPECT_EQ(tab.filter(), c.filter);
        QStringList endings;
        // Drops what stands before the first separator and keeps the rest, so the comparison does
        // not depend on that leading part.
        for (LogEntryTile *tile : tab.tiles())
            endings.append(tile->subtitle().section(QStringLiteral("  ·  "), 1));
        EXPECT_EQ(endings, c.subtitlesEndWith);
        EXPECT_EQ(tab.showsEmpty(), c.subtitlesEndWith.isEmpty());
        // The whole log decides, not what the filter leaves.
        EXPECT_TRUE(tab.clearButton()->isEnabled());
    }

    tab.chip(QStringLiteral("printer"))->click();
    // Added while the printer filter is already chosen: the tile must appear without another click
    // on the chip.
    log.add(QStringLiteral("printer"), QStringLiteral("error"),
            QStringLiteral("Mətbəx cavab vermir"));
    ASSERT_EQ(tab.tiles().size(), 1);
    // A new tile starts closed, so the click below has to open it rather than close it.
    EXPECT_FALSE(tab.tiles().first()->isExpanded());
    QTest::mouseClick(tab.tiles().first(), Qt::LeftButton);
    EXPECT_TRUE(tab.tiles().first()->isExpanded());

    tab.chip(QStringLiteral("all"))->click();
    ASSERT_EQ(tab.tiles().size(), 3);
    EXPECT_TRUE(tab.tiles().first()->subtitle().endsWith(az("Printer"))); // newest on top

    tab.clearButton()->click();
    // Waits, because the list may empty only after the click has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.showsEmpty(); }, 5000));
    EXPECT_TRUE(log.entries().isEmpty());
    // With no entries left there is nothing to clear, so the button is disabled; above it stayed
    // enabled even under filters that showed nothing.
    EXPECT_FALSE(tab.clearButton()->isEnabled());
}

// The printer tab, pulled down, asks every destination again, as its refresh
// button does; the pull's ring goes once every answer is in.
TEST_F(ServicePanelTest, PullingThePrinterTabDownProbesTheDestinationsAgain)
{
    FakeRawPrinter printer;
    HardwareConfigService &hardware = TerminalServices::current().hardwareConfig();
    // A copy of the shared configuration, put back at the end so that later tests do not find this
    // test's printer in it.
    const HardwareConfig before = hardware.state();
    HardwareConfig config = before;
    config.printerMode = PrinterMode::network;
    config.printerTarget = QStringLiteral("127.0.0.1");
    // The port comes from the fake printer itself, so each probe of this configuration ends at a
    // listener that counts connections.
    config.printerPort = printer.port();
    ASSERT_TRUE(waitOrThrow(hardware.update(config)).ok());
    {
        // The block ends the tab before the earlier configuration returns, so the tab never reacts
        // to that change.
        ServicePrinterTab tab(printerTabDeps());
        tab.resize(1000, 700);
        tab.show();
        // Opening the tab probes by itself. That first round has to be over, or its late
        // connections would be counted as part of the pull's round.
        ASSERT_TRUE(QTest::qWaitFor([&] { return printer.connectionCount() > 0 && !tab.isBusy(); },
                                    10000));
        // The size of one round is measured rather than assumed, since it depends on how many
        // destinations lead to this printer.
        const int asked = printer.connectionCount();
        auto *pull = tab.findChild<PullToReload *>();
        ASSERT_NE(pull, nullptr);
        // The pull is made on the scroll area that the reload object belongs to, and goes three
        // times as far as the threshold so that it surely sets off a reload.
        ASSERT_TRUE(pullDown(qobject_cast<QAbstractScrollArea *>(pull->parent()),
                             3 * PullToReload::kThreshold));
        EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    // Exactly twice the first count: every destination is asked once more. Extra
                    // probes would overshoot and the wait would fail.
                    return printer.connectionCount() == 2 * asked && !tab.isBusy()
                            && !pull->isRunning();
                },
                10000));
        ASSERT_FALSE(tab.rows().isEmpty());
        EXPECT_TRUE(tab.rows().first().probe.has_value());
    }
    ASSERT_TRUE(waitOrThrow(hardware.update(before)).ok());
}

// A destination's test print goes the terminal's print road: the page reaches
// the printer and the journal keeps its entry.
TEST_F(ServicePanelTest, ATestPrintReachesThePrinterAndTheJournal)
{
    FakeRawPrinter printer;
    HardwareConfigService &hardware = TerminalServices::current().hardwareConfig();
    const HardwareConfig before = hardware.state();
    HardwareConfig config = before;
    config.printerMode = PrinterMode::network;
    config.printerTarget = QStringLiteral("127.0.0.1");
    config.printerPort = printer.port();
    // Fixed because the test page depends on the paper's width, and the expected bytes below are
    // made for 80.
    config.paperWidth = 80;
    ASSERT_TRUE(waitOrThrow(hardware.update(config)).ok());
    PrintJournal &journal = TerminalServices::current().printJournal();
    // The journal is shared between tests; emptied first, its first entry can only be this test's
    // print.
    journal.clear();
    {
        ServicePrinterTab tab(printerTabDeps());
        tab.resize(1000, 700);
        tab.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tab.rows().isEmpty() && !tab.isBusy(); }, 10000));
        // The form in which a network target is written: kind, host and port, joined by colons.
        // The journal must show the same text as the row.
        const QString target = QStringLiteral("network:127.0.0.1:%1").arg(printer.port());
        ASSERT_EQ(tab.rows().first().resolvedTarget, target);
        auto *test = tab.findChild<QPushButton *>(QStringLiteral("svcTestPrint"));
        ASSERT_NE(test, nullptr);
        test->click();
        // The print runs on after the click returns, and an entry in the journal is the sign that
        // it was tried; whether it succeeded is checked separately.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !journal.jobs().isEmpty(); }, 10000));
        const PrintJob entry = journal.jobs().first();
        EXPECT_EQ(entry.target, target);
        EXPECT_TRUE(entry.ok);
        // The job begins with ESC @, which resets an ESC/POS printer, followed by the test page.
        // The length 2 is given so that just these two bytes are taken.
        EXPECT_EQ(entry.bytes, QByteArray("\x1B\x40", 2) + PrintDispatch::testBytes(80));
    }
    ASSERT_TRUE(waitOrThrow(hardware.update(before)).ok());
}

// Builds the tab once and changes the configuration under it, so the second group of checks shows
// that it refreshes without being made anew.
TEST_F(ServicePanelTest, SystemFactsFollowTheConfiguration)
{
    HardwareConfigService &hardware = TerminalServices::current().hardwareConfig();
    const HardwareConfig before = hardware.state();
    HardwareConfig config = before;
    // Name, kitchen and control targets are emptied on purpose, to show the dash for a missing
    // name and a count of one destination.
    config.terminalName = QString();
    config.paperWidth = 58;
    config.printerMode = PrinterMode::network;
    config.printerTarget = QStringLiteral("10.0.0.5");
    config.kitchenPrinterTarget = QString();
    config.controlPrinterTarget = QString();
    ASSERT_TRUE(waitOrThrow(hardware.update(config)).ok());

    ServiceSystemTab tab(ServiceSystemTabDeps{.hardware = hardware,
                                              .routing = TerminalServices::current().printRouting(),
                                              .lan = lan,
                                              .version = QStringLiteral("2.8.0")});
    // The order is part of the check: version, name, role, neighbours, address, destinations,
    // paper width and printer mode. The later checks by position rely on it.
    EXPECT_EQ(tab.values(),
              (QStringList{QStringLiteral("2.8.0"), az("—"), az("Tək (standalone)"), az("0 qonşu"),
                           QStringLiteral("192.168.1.20"), az("1 təyinat"), az("58 mm"),
                           QStringLiteral("network")}));

    // The neighbours are set before the update, so a refresh caused by the configuration change
    // already finds the new role and count.
    lan.currentRole = LanRole::master;
    lan.peerList = {FakeLanSync::peer(QStringLiteral("pos-2"), QStringLiteral("192.168.1.31"), 60)};
    config.terminalName = QStringLiteral("Kassa 1");
    config.kitchenPrinterTarget = QStringLiteral("system:Kitchen");
    ASSERT_TRUE(waitOrThrow(hardware.update(config)).ok());
    // Takes the three values from position 1: name, role and neighbours.
    EXPECT_EQ(tab.values().mid(1, 3),
              (QStringList{QStringLiteral("Kassa 1"), QStringLiteral("Master"), az("1 qonşu")}));
    // Position 5 counts the destinations: the kitchen now has a target of its own, so one becomes
    // two.
    EXPECT_EQ(tab.values().at(5), az("2 təyinat"));
    ASSERT_TRUE(waitOrThrow(hardware.update(before)).ok());
}

// Renders kept for people to look at: the gate's two stages and each tab.
TEST_F(ServicePanelTest, RendersOfTheGateAndEachTab)
{
    // The pictures go to the tests' output folder; mkpath() also succeeds when the folder is
    // already there, so repeated runs work.
    const QString folder = testOutputPath(QStringLiteral("service_mode"));
    ASSERT_TRUE(QDir().mkpath(folder));
    log.add(QStringLiteral("printer"), QStringLiteral("error"),
            QStringLiteral("Mətbəx printeri cavab vermir (network:192.168.1.50:9100)"));
    log.add(QStringLiteral("sync"), QStringLiteral("warn"),
            QStringLiteral("Sinxronizasiya gecikir"));
    lan.currentRole = LanRole::master;
    lan.peerList = {FakeLanSync::peer(QStringLiteral("pos-2"), QStringLiteral("192.168.1.31"), 60)};

    ServiceModePassword password(storage);
    // Brings each widget to one size and lets waiting layout and paint events run before grabbing,
    // or the picture could show an unfinished state.
    const auto shoot = [&](QWidget &widget, const QString &name) {
        widget.resize(1366, 768);
        widget.show();
        QCoreApplication::processEvents();
        const QImage shot = widget.grab().toImage();
        // Holds only where one logical pixel is one image pixel: at a scale of 2 the grab would
        // measure 2732 by 1536 and fail here.
        EXPECT_EQ(shot.size(), QSize(1366, 768));
        EXPECT_TRUE(saveRender(shot, folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    };
    {
        ServiceModeScreen gate(
                ServiceModeDeps{.password = password,
                                .log = log,
                                .lan = lan,
                                .hardware = TerminalServices::current().hardwareConfig(),
                                .routing = TerminalServices::current().printRouting(),
                                .dispatch = TerminalServices::current().printDispatch(),
                                .version = QStringLiteral("2.8.0"),
                                .back = [] {}});
        gate.show();
        // The store is empty in a new fixture, so the gate must arrive at choosing a password; a
        // picture taken earlier could show the loading stage.
        ASSERT_TRUE(QTest::qWaitFor(
                [&] { return gate.stage() == ServiceModeScreen::Stage::setPassword; }, 5000));
        shoot(gate, QStringLiteral("gate_set"));
        // Two characters are below the minimum, so submitting brings up the error text that the
        // second picture is meant to show.
        gate.findChild<QLineEdit *>(QStringLiteral("svcPassword"))->setText(QStringLiteral("12"));
        gate.findChild<QPushButton *>(QStringLiteral("svcGateSubmit"))->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !gate.errorText().isEmpty(); }, 5000));
        shoot(gate, QStringLiteral("gate_set_error"));
    }
    // The panel is built directly, without passing through the gate.
    ServicePanel panel(deps());
    // Waits until the printer tab has its rows and no probe is running, so that its picture shows
    // results rather than progress.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !panel.printerTab()->isBusy() && !panel.printerTab()->rows().isEmpty(); },
            10000));
    // The names follow the order of the tabs, since each is paired with the tab at the same index;
    // moving a tab means moving its name here.
    const QStringList names{QStringLiteral("panel_printer"), QStringLiteral("panel_errors"),
                            QStringLiteral("panel_system")};
    for (int i = 0; i < names.size(); ++i) {
        panel.tabs()->setCurrentIndex(i);
        shoot(panel, names[i]);
    }
}

} // namespace
