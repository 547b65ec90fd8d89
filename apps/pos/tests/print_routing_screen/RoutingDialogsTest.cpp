// The routing screen's dialogs and what they lead to: a printer found on the
// network installed into a disposable print service and printed to through
// its new queue, the dialog after a save, the waiter choices as stored, and
// the renders (every theme, and each dialog).
#include "RoutingScreenFixture.h"

#include "FakeRawPrinter.h"
#include "ProgramCupsd.h"
#include "TaskWait.h"
#include "TestPaths.h"

#include "core/hardware/HardwareActions.h"
#include "printing/PrinterDiscovery.h"
#include "theme/AppTheme.h"
#include "theme/ThemeVariant.h"
#include "uikit/AppDialog.h"
#include "uikit/DataLabel.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/ThemeApplication.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QDir>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVariantAnimation>

using namespace velmora::pos;
using namespace velmora::printing;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Queues made by the screen's install go to this program's own print service.
[[maybe_unused]] const bool kRoutingScreenCups = ProgramCupsd::install();

// The printer that foundOnLoopback() reports and the scan table lists. Its address gives the
// suggested queue name, and the install gets that address without the port.
const DiscoveredPrinter kFoundOnLoopback{QStringLiteral("network"),
                                         QStringLiteral("network:127.0.0.1:9100"),
                                         QStringLiteral("Şəbəkə: 127.0.0.1")};

QCoro::Task<QList<DiscoveredPrinter>> foundOnLoopback()
{
    co_return QList<DiscoveredPrinter>{kFoundOnLoopback};
}

// Waits until the dialog's opening fade has ended, so a render shows it whole.
void waitForDialogShown(QWidget *screen)
{
    (void)QTest::qWaitFor(
            [&] {
                // A dialog that is not there yet, or has no animation yet, keeps the wait going.
                // The result is dropped: after five seconds the caller goes on, and its own checks
                // decide.
                auto *dialog = screen->window()->findChild<AppDialog *>();
                auto *fade = dialog ? dialog->findChild<QVariantAnimation *>() : nullptr;
                return fade && fade->state() == QAbstractAnimation::Stopped;
            },
            5000);
    QTest::qWait(50);
}

using RoutingDialogsTest = PrintRoutingScreenTest;

// Runs the whole way from scan to paper: the scan is faked, but the install, the queue and the
// test print go through a real print service to a listener that keeps the bytes.
TEST_F(RoutingDialogsTest, AFoundPrinterIsInstalledIntoThePrintServiceAndPrintedTo)
{
    DisposableCupsd *cupsd = ProgramCupsd::running();
    // Without a print service of its own the test is skipped with the reason, not failed.
    if (!cupsd)
        GTEST_SKIP() << ProgramCupsd::whyNot().toStdString();
    // The queue is made for the printer's own address and port, as on a real
    // network; the print service's device sends that address to the listener.
    FakeRawPrinter printer;
    ASSERT_TRUE(cupsd->redirect(QStringLiteral("127.0.0.1:9100"), printer.port()));
    // These three replace the rig's empty defaults and must be set before open(), which passes
    // them to the screen.
    rig.scanNetwork = [] { return foundOnLoopback(); };
    rig.installPrinter = [](QString address, QString name) {
        return PrinterDiscovery().installNetworkPrinter(address, name);
    };
    // The bridge asked here is the fake server, which answers 503 to /health and /printers, so the
    // new queue has to come from the local print service.
    rig.printers = [this] { return listLocalAndBridgePrinters(rig.bridge); };
    const auto screen = open();

    screen->findChild<QPushButton *>(QStringLiteral("routeScan"))->click();
    ASSERT_TRUE(toastSays(QStringLiteral("1 şəbəkə printeri tapıldı")));
    QPushButton *install = inWindow<QPushButton>(screen.get(), QStringLiteral("routeInstall"));
    ASSERT_TRUE(install);
    install->click();
    auto *name = inWindow<QLineEdit>(screen.get(), QStringLiteral("routeInstallName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "Velmora-127-0-0-1");

    // A name the print service refuses stays in the dialog with its message.
    name->setText(QStringLiteral("Velmora 1"));
    // CUPS allows no space in a queue name, so "Velmora 1" is turned down.
    inWindow<QPushButton>(screen.get(), QStringLiteral("routeInstallGo"))->click();
    auto *error = inWindow<DataLabel>(screen.get(), QStringLiteral("routeInstallNameError"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_FALSE(error->text().isEmpty());
    // The tool's own result is left unchecked, unlike the call after the install; only the absence
    // of the queue in its output counts.
    cupsd->runTool(QStringLiteral("lpstat"), {QStringLiteral("-v")});
    EXPECT_FALSE(cupsd->lastToolOutput().contains("Velmora"))
            << cupsd->lastToolOutput().toStdString();

    // The same line edit is used again, which works only because the refused name left the dialog
    // open.
    name->setText(QStringLiteral("Velmora-127-0-0-1"));
    inWindow<QPushButton>(screen.get(), QStringLiteral("routeInstallGo"))->click();
    ASSERT_TRUE(dialogGone(screen.get(), "routeInstallDialog"));
    ASSERT_TRUE(
            toastSays(QStringLiteral("\"Velmora-127-0-0-1\" çap xidmətinə (CUPS) quraşdırıldı")))
            << toast().toStdString() << "\n"
            << cupsd->errorLog().right(2000).toStdString();
    ASSERT_TRUE(cupsd->runTool(QStringLiteral("lpstat"), {QStringLiteral("-v")}));
    // The queue must carry the printer's own port 9100, not the listener's, because the redirect
    // happens below the queue.
    EXPECT_TRUE(cupsd->lastToolOutput().contains("Velmora-127-0-0-1: socket://127.0.0.1:9100"))
            << cupsd->lastToolOutput().toStdString();

    // The new queue is a printer like any other: the kitchen field prints to it.
    RoutingTargetField *kitchen = field(screen.get(), QStringLiteral("KITCHEN"));
    // A queue is addressed as system: plus its name, where a printer reached directly is network:
    // plus its address.
    kitchen->addTarget(QStringLiteral("system:Velmora-127-0-0-1"));
    kitchen->findChild<QAbstractButton *>(QStringLiteral("routeFieldTest"))->click();
    ASSERT_TRUE(toastSays(QStringLiteral("Test çap göndərildi"))) << toast().toStdString();
    // The message only tells that the job was handed over; the print service delivers it later, so
    // the listener is given up to ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.finishedCount() >= 1; }, 10000))
            << cupsd->errorLog().right(2000).toStdString();
    EXPECT_TRUE(printer.connections().first().contains("TEST CAP"));
    // The print service is shared by the whole program, so the queue is taken away again.
    EXPECT_TRUE(cupsd->runTool(QStringLiteral("lpadmin"),
                               {QStringLiteral("-x"), QStringLiteral("Velmora-127-0-0-1")}));
}

// What a scan adds to the list and says; a printer listed already is not
// listed twice but counts among those found.
TEST_F(RoutingDialogsTest, AScanAddsWhatItFoundOnceAndSaysHowMany)
{
    const DiscoveredPrinter second{QStringLiteral("network"),
                                   QStringLiteral("network:127.0.0.2:9100"),
                                   QStringLiteral("Şəbəkə: 127.0.0.2")};
    // A system queue counts in the total but gets no install row.
    const DiscoveredPrinter queue{QStringLiteral("system"), QStringLiteral("system:Kassa"),
                                  QStringLiteral("Kassa")};
    struct Case
    {
        const char *what;
        QList<DiscoveredPrinter> listed;
        QList<DiscoveredPrinter> found;
        QString message;
        QString count;
        int installRows;
    };
    // In the second case two printers are listed and two are found, one of them in both lists: the
    // message says 2 found, the count says 2 + 1 = 3, and the two network printers get an install
    // row each.
    const Case cases[] = {
            {"nothing answers",
             {queue},
             {},
             "Şəbəkədə printer tapılmadı (port 9100).",
             "1 printer tapıldı (sistem + şəbəkə)",
             0},
            {"one listed already and one new",
             {queue, kFoundOnLoopback},
             {kFoundOnLoopback, second},
             "2 şəbəkə printeri tapıldı ✓",
             "3 printer tapıldı (sistem + şəbəkə)",
             2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The coroutine reads its list from the lambda's captures, so the lambda must outlive the
        // task. It stays in rig.printers until the next round, when this round's screen is gone.
        rig.printers = [listed = c.listed]() -> QCoro::Task<QList<DiscoveredPrinter>> {
            co_return listed;
        };
        rig.scanNetwork = [found = c.found]() -> QCoro::Task<QList<DiscoveredPrinter>> {
            co_return found;
        };
        const auto screen = open();
        auto *count = screen->findChild<DataLabel *>(QStringLiteral("routeFoundCount"));
        // The first listing must be in before the scan, or the count could mix the two. The space
        // after the number keeps 1 from matching 10.
        ASSERT_TRUE(QTest::qWaitFor(
                [&] { return count->text().startsWith(QString::number(c.listed.size()) + ' '); },
                3000));
        screen->findChild<QPushButton *>(QStringLiteral("routeScan"))->click();
        ASSERT_TRUE(toastSays(c.message)) << toast().toStdString();
        EXPECT_EQ(count->text(), c.count);
        ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return screen->findChildren<QPushButton *>(QStringLiteral("routeInstall"))
                                   .size()
                            == c.installRows;
                },
                3000));
    }
}

// The install dialog's ways out: cancelled or cleared, nothing is installed;
// refused by the print service, the row is offered again with the message.
TEST_F(RoutingDialogsTest, AnInstallNotDoneLeavesThePrinterOffered)
{
    // Declared before the screen, since the install function holds a reference to it.
    QStringList installs;
    rig.scanNetwork = [] { return foundOnLoopback(); };
    // Each call is recorded and answered with false, which the screen takes as a refusal.
    rig.installPrinter = [&installs](QString address, QString name) -> QCoro::Task<bool> {
        installs.append(address + ' ' + name);
        co_return false;
    };
    const auto screen = open();
    screen->findChild<QPushButton *>(QStringLiteral("routeScan"))->click();
    ASSERT_TRUE(toastSays(QStringLiteral("1 şəbəkə printeri tapıldı")));
    // Opens the dialog from the row and returns its name field. It also checks that the row can be
    // pressed, so each use proves that the way out before it left the printer on offer.
    const auto install = [&] {
        QPushButton *button = inWindow<QPushButton>(screen.get(), QStringLiteral("routeInstall"));
        EXPECT_TRUE(button && button->isEnabled());
        if (button)
            button->click();
        return inWindow<QLineEdit>(screen.get(), QStringLiteral("routeInstallName"));
    };

    ASSERT_TRUE(install());
    inWindow<QPushButton>(screen.get(), QStringLiteral("routeInstallCancel"))->click();
    ASSERT_TRUE(dialogGone(screen.get(), "routeInstallDialog"));

    QLineEdit *name = install();
    ASSERT_TRUE(name);
    // A name of nothing but spaces counts as no name: the dialog closes and the install is not
    // called.
    name->setText(QStringLiteral("   "));
    inWindow<QPushButton>(screen.get(), QStringLiteral("routeInstallGo"))->click();
    ASSERT_TRUE(dialogGone(screen.get(), "routeInstallDialog"));
    EXPECT_TRUE(installs.isEmpty());

    name = install();
    ASSERT_TRUE(name);
    name->setText(QStringLiteral("  Mətbəx-1 "));
    inWindow<QPushButton>(screen.get(), QStringLiteral("routeInstallGo"))->click();
    ASSERT_TRUE(toastSays(QStringLiteral(
            "Quraşdırma alınmadı. lpadmin icazəsi lazımdır? Test çap ilə yoxlayın.")))
            << toast().toStdString();
    EXPECT_EQ(installs, QStringList{QStringLiteral("127.0.0.1 Mətbəx-1")});
    QPushButton *again = inWindow<QPushButton>(screen.get(), QStringLiteral("routeInstall"));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Looked up anew on each try, as the row's button may have been replaced since the
                // press.
                again = inWindow<QPushButton>(screen.get(), QStringLiteral("routeInstall"));
                return again && again->isEnabled() && again->text() == "Quraşdır";
            },
            3000));
}

// Each case saves one layout through the same rig, so what one case stored is what the next screen
// opens with.
TEST_F(RoutingDialogsTest, TheDialogAfterASaveNamesDestinationsThatReachNoPrinter)
{
    struct Case
    {
        const char *what;
        QString grillPrinter;
        QString kitchenPrinter;
        QStringList lines;
    };
    const QString none = QStringLiteral(" → heç bir printerə çatmır");
    const Case cases[] = {
            // In the categories' order: hot dishes to the grill, salads (no entry)
            // and desserts to the main kitchen.
            {"nothing to print on at all", "", "", {"• Grill" + none, "• Mətbəx (əsas)" + none}},
            {"the main kitchen without a printer",
             "network:10.0.0.8",
             "",
             {"• Mətbəx (əsas)" + none}},
            {"a station without a printer of its own prints in the kitchen",
             "",
             "network:10.0.0.7",
             {}},
            {"every destination with a printer", "network:10.0.0.8", "network:10.0.0.7", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto screen = open();
        // Clears the station that the case before has saved; the kitchen's printers are cleared
        // the same way below.
        for (QToolButton *remove : screen->findChildren<QToolButton *>("routeStationDelete"))
            remove->click();
        const QString grill = addStation(screen.get(), "Grill", c.grillPrinter);
        RoutingTargetField *kitchen = field(screen.get(), QStringLiteral("KITCHEN"));
        for (QAbstractButton *remove : kitchen->findChildren<QAbstractButton *>("routeFieldRemove"))
            remove->click();
        if (!c.kitchenPrinter.isEmpty())
            kitchen->addTarget(c.kitchenPrinter);
        pick(screen.get(), "cat_hot", {"routePick_" + grill});
        pick(screen.get(), "cat_desserts", {"routePick_" + grill, "routePickMain"});
        // The counter runs on over all cases, so the wait is for one upload more than before,
        // which also shows that the save got that far.
        const int savesBefore = backend.countOf("PUT", "/print-configs/mine");
        save(screen.get());
        ASSERT_TRUE(QTest::qWaitFor(
                [&] { return backend.countOf("PUT", "/print-configs/mine") == savesBefore + 1; },
                5000));
        QStringList shown;
        // A dialog that should not come cannot be waited for, so it gets 300 ms to show up; an
        // expected one is awaited by name.
        if (c.lines.isEmpty()) {
            QTest::qWait(300);
        } else {
            ASSERT_TRUE(inWindow<QWidget>(screen.get(), QStringLiteral("routeConflictDialog")));
        }
        for (DataLabel *line : screen->window()->findChildren<DataLabel *>("routeConflictLine")) {
            shown.append(line->text());
            // Station names are typed in by users, so a line must show them literally and not as
            // rich text.
            EXPECT_EQ(line->textFormat(), Qt::PlainText);
        }
        EXPECT_EQ(shown, c.lines);
        // Uses findChild and not inWindow, which would wait its full three seconds in the cases
        // without a dialog.
        if (QPushButton *ok = screen->window()->findChild<QPushButton *>("routeConflictOk"))
            ok->click();
        ASSERT_TRUE(dialogGone(screen.get(), "routeConflictDialog"));
    }
}

TEST_F(RoutingDialogsTest, WaiterChoicesAreStoredAsTheTableSaysAndReadBack)
{
    PrintRoutingConfig withBar;
    withBar.stations = {{QStringLiteral("101"), QStringLiteral("Bar")}};
    // Stored before any screen opens, so that each one offers station 101 for ticking.
    ASSERT_TRUE(waitOrThrow(routing.update(withBar)).ok());
    struct Case
    {
        const char *what;
        bool cashierCopy;
        int mode; // off, all, custom
        QStringList ticked;
        QString waiterOrderPrint;
        QStringList waiterStations;
    };
    // The copy alone gives "cashier", a mode other than off alone gives "kitchen", and the two
    // together give "both". Mode 1 stores "*" in place of ids; mode 2 stores the ticked ids, so a
    // copy with 101 ticked ends as "both" and 101.
    const Case cases[] = {
            {"nothing", false, 0, {}, "off", {}},
            {"the cashier copy alone", true, 0, {}, "cashier", {}},
            {"every station", false, 1, {}, "kitchen", {"*"}},
            {"chosen stations", false, 2, {"101", ""}, "kitchen", {"101", ""}},
            {"copy and every station", true, 1, {}, "both", {"*"}},
            {"copy and chosen stations", true, 2, {"101"}, "both", {"101"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The block ends this screen's life before the next one opens, so the second can only
            // show what was stored.
            const auto screen = open();
            auto *copy = screen->findChild<ToggleSwitch *>(QStringLiteral("routeCashierCopy"));
            // A click toggles, and the switch still holds the case before, so it is pressed only
            // when it differs.
            if (copy->isChecked() != c.cashierCopy)
                copy->click();
            // Start from nothing ticked: pick "off" first, then the case's mode.
            screen->findChild<QRadioButton *>(QStringLiteral("routeWaiterMode0"))->click();
            QTest::qWait(20);
            QRadioButton *mode = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        mode = screen->findChild<QRadioButton *>(
                                QStringLiteral("routeWaiterMode%1").arg(c.mode));
                        return mode && mode->isVisible();
                    },
                    3000));
            mode->click();
            for (const QString &id : c.ticked)
                inWindow<QCheckBox>(screen.get(), "routeWaiterStation_" + id)->click();
            save(screen.get());
            // Saving goes on after the click, so the stored state is polled; the order of the
            // station ids counts too.
            ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        return routing.state().waiterOrderPrint == c.waiterOrderPrint
                                && routing.state().waiterStations == c.waiterStations;
                    },
                    5000))
                    << routing.state().waiterOrderPrint.toStdString() << " "
                    << routing.state().waiterStations.join(',').toStdString();
            (void)dialogGone(screen.get(), "routeConflictDialog");
        }
        // Opened again, the screen shows the same choices.
        const auto again = open();
        EXPECT_EQ(again->findChild<ToggleSwitch *>(QStringLiteral("routeCashierCopy"))->isChecked(),
                  c.cashierCopy);
        ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    auto *mode = again->findChild<QRadioButton *>(
                            QStringLiteral("routeWaiterMode%1").arg(c.mode));
                    return mode && mode->isChecked();
                },
                3000));
        for (const QString &id : c.ticked)
            EXPECT_TRUE(inWindow<QCheckBox>(again.get(), "routeWaiterStation_" + id)->isChecked());
    }
}

TEST_F(RoutingDialogsTest, RendersInEveryThemeWithItsDialogs)
{
    rig.scanNetwork = [] { return foundOnLoopback(); };
    // The pictures are not compared with anything; the test checks only that each could be saved.
    const QString out = testOutputPath(QStringLiteral("screens"));
    QDir().mkpath(out);
    // Stations, categories, found printers and the custom waiter choice.
    struct Filled
    {
        std::unique_ptr<PrintRoutingSettingsScreen> screen;
        QString grill;
    };
    // Does not press save, so each call starts from the same stored setup. The grill gets no
    // printer, which the last dialog depends on.
    const auto filled = [&] {
        auto screen = open();
        const QString bar = addStation(screen.get(), "Bar", "network:10.0.0.8:9100");
        const QString grill = addStation(screen.get(), "Grill", "");
        field(screen.get(), "KITCHEN")->addTarget("network:10.0.0.7:9100");
        pick(screen.get(), "cat_desserts", {"routePick_" + bar, "routePickMain"});
        pick(screen.get(), "cat_drinks", {"routePick_" + bar});
        screen->findChild<QPushButton *>(QStringLiteral("routeScan"))->click();
        EXPECT_TRUE(inWindow<QPushButton>(screen.get(), QStringLiteral("routeInstall")));
        screen->findChild<QRadioButton *>("routeWaiterMode2")->click();
        EXPECT_TRUE(inWindow<QCheckBox>(screen.get(), "routeWaiterStation_" + bar));
        QTest::qWait(100);
        return Filled{std::move(screen), grill};
    };
    const ThemeVariant before = AppTheme::variant();
    for (ThemeVariant variant : kAllThemeVariants) {
        SCOPED_TRACE(themeVariantId(variant).toStdString());
        // The variant is set for the whole program, before the screen is built, and put back after
        // the loop so that the dialogs and later tests see the starting one.
        AppTheme::setVariant(variant);
        applyThemeToApplication(AppTheme::current());
        const Filled page = filled();
        const QString id = themeVariantId(variant);
        EXPECT_TRUE(
                page.screen->grab().save(out + QStringLiteral("/print_routing_%1.png").arg(id)));
        // The stations and categories further down.
        auto *scroll = page.screen->findChild<QScrollArea *>(QStringLiteral("routeScroll"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(50);
        EXPECT_TRUE(page.screen->grab().save(
                out + QStringLiteral("/print_routing_%1_lower.png").arg(id)));
    }
    AppTheme::setVariant(before);
    applyThemeToApplication(AppTheme::current());

    // The three dialogs: a category's stations, the install name, after a save.
    const Filled page = filled();
    QWidget *screen = page.screen.get();
    categoryButton(screen, "cat_hot")->click();
    ASSERT_TRUE(inWindow<QWidget>(screen, QStringLiteral("routePickDialog")));
    waitForDialogShown(screen);
    EXPECT_TRUE(screen->window()->grab().save(out + "/print_routing_dialog_pick.png"));
    inWindow<QPushButton>(screen, QStringLiteral("routePickCancel"))->click();
    ASSERT_TRUE(dialogGone(screen, "routePickDialog"));

    inWindow<QPushButton>(screen, QStringLiteral("routeInstall"))->click();
    ASSERT_TRUE(inWindow<QWidget>(screen, QStringLiteral("routeInstallDialog")));
    waitForDialogShown(screen);
    EXPECT_TRUE(screen->window()->grab().save(out + "/print_routing_dialog_install.png"));
    inWindow<QPushButton>(screen, QStringLiteral("routeInstallCancel"))->click();
    ASSERT_TRUE(dialogGone(screen, "routeInstallDialog"));

    // Nothing left to print the kitchen's and the grill's lines on.
    RoutingTargetField *kitchen = field(screen, QStringLiteral("KITCHEN"));
    for (QAbstractButton *remove : kitchen->findChildren<QAbstractButton *>("routeFieldRemove"))
        remove->click();
    // Sends hot dishes to the grill, which has no printer and now no kitchen printer to fall back
    // on, so the save must bring up the dialog.
    pick(screen, "cat_hot", {"routePick_" + page.grill});
    save(screen);
    ASSERT_TRUE(inWindow<QWidget>(screen, QStringLiteral("routeConflictDialog")));
    waitForDialogShown(screen);
    EXPECT_TRUE(screen->window()->grab().save(out + "/print_routing_dialog_after_save.png"));
    inWindow<QPushButton>(screen, QStringLiteral("routeConflictOk"))->click();
    ASSERT_TRUE(dialogGone(screen, "routeConflictDialog"));
}

} // namespace
