// The print routing screen on real widgets over the demo catalog: category
// routing through the station dialog and its summaries, deleting stations,
// the kitchen printer warning, the waiter choices, refused values, and the
// save of routing and printers together.
#include "RoutingScreenFixture.h"

#include "TaskWait.h"
#include "TestPaths.h"

#include "core/hardware/config/PrintRoutingConfig.h"
#include "core/lan/LanPeer.h"
#include "theme/AppTheme.h"
#include "uikit/DataLabel.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

TEST_F(PrintRoutingScreenTest, NothingStoredShowsEveryCategoryOnTheMainKitchen)
{
    const auto screen = open();
    for (const char *id : {"cat_hot", "cat_salads", "cat_drinks", "cat_desserts"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(categoryButton(screen.get(), id));
        // A category with no stored entry reads as the main kitchen, so an empty configuration
        // still sends every dish somewhere.
        EXPECT_EQ(categoryButton(screen.get(), id)->text(), "Mətbəx (əsas)");
    }
    EXPECT_TRUE(screen->findChildren<QLineEdit *>("routeStationName").isEmpty());
    EXPECT_TRUE(field(screen.get(), "KITCHEN")->text().isEmpty());
}

TEST_F(PrintRoutingScreenTest, RoutingIsChosenSummarisedAndSavedWithThePrinters)
{
    const auto screen = open();
    const QString bar = addStation(screen.get(), "Bar", "network:127.0.0.1:9101");
    // Grill gets no printer on purpose: it is saved as a station, yet must not appear among the
    // station printers checked below.
    const QString grill = addStation(screen.get(), "Grill", "");
    field(screen.get(), "KITCHEN")->addTarget("network:127.0.0.1:9100");

    pick(screen.get(), "cat_drinks", {"routePick_" + bar});
    // Bar is ticked before the main kitchen, but the summary and the stored value both put the
    // main kitchen first: "MAIN|" and then the station's id. The order of ticking does not matter.
    pick(screen.get(), "cat_desserts", {"routePick_" + bar, "routePickMain"});
    // The cashier choice overrides the station ticked before it, so what is stored is CASHIER_ONLY
    // alone, without Grill.
    pick(screen.get(), "cat_salads", {"routePick_" + grill, "routePickCashier"});
    pick(screen.get(), "cat_hot", {"routePick_" + grill, "routePick_" + grill});
    EXPECT_EQ(categoryButton(screen.get(), "cat_drinks")->text(), "Bar");
    EXPECT_EQ(categoryButton(screen.get(), "cat_desserts")->text(), "Mətbəx (əsas) + Bar");
    EXPECT_TRUE(categoryButton(screen.get(), "cat_desserts")->font().bold());
    EXPECT_EQ(categoryButton(screen.get(), "cat_salads")->text(), "KOT çıxmasın (yalnız hesab)");
    // Ticking a station twice over leaves only the main kitchen: no entry.
    EXPECT_EQ(categoryButton(screen.get(), "cat_hot")->text(), "Mətbəx (əsas)");

    screen->findChild<QPushButton *>("routeSave")->click();
    // Saving finishes after click() returns, so the test waits for both stations to reach the
    // stored state before it reads the rest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return routing.state().stations.size() == 2; }, 5000));
    // cat_hot is absent: routing to the main kitchen alone is kept as no entry, which is also how
    // an untouched category looks.
    EXPECT_EQ(routing.state().categoryStation,
              (QMap<QString, QString>{{"cat_drinks", bar},
                                      {"cat_desserts", "MAIN|" + bar},
                                      {"cat_salads", "CASHIER_ONLY"}}));
    EXPECT_EQ(hardware.state().kitchenPrinterTarget, "network:127.0.0.1:9100");
    EXPECT_EQ(hardware.state().stationPrinters,
              (QMap<QString, QString>{{bar, "network:127.0.0.1:9101"}}));
    // Uploaded too, keyed by name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.countOf("PUT", "/print-configs/mine") == 1; },
                                5000));
    // The local settings key a station's printer by its id, as checked above, while the uploaded
    // copy uses the name the user typed.
    const QJsonObject uploaded = backend.requestsTo("/print-configs/mine").first().json();
    EXPECT_EQ(uploaded.value("config")
                      .toObject()
                      .value("stations")
                      .toObject()
                      .value("Bar")
                      .toString(),
              "network:127.0.0.1:9101");

    // Deleting Bar: drinks (only Bar) lose their entry, desserts keep theirs.
    const auto deletes = screen->findChildren<QToolButton *>("routeStationDelete");
    ASSERT_FALSE(deletes.isEmpty());
    // Delete buttons share one object name, so Bar's is reached through its own row, which carries
    // the station id.
    screen->findChild<QWidget *>("routeStation_" + bar)
            ->findChild<QToolButton *>("routeStationDelete")
            ->click();
    (void)QTest::qWaitFor(
            [&] { return categoryButton(screen.get(), "cat_drinks")->text() == "Mətbəx (əsas)"; },
            3000);
    EXPECT_EQ(categoryButton(screen.get(), "cat_drinks")->text(), "Mətbəx (əsas)");
    EXPECT_EQ(categoryButton(screen.get(), "cat_desserts")->text(), "Mətbəx (əsas)");
}

TEST_F(PrintRoutingScreenTest, RefusedValuesStopTheSave)
{
    const auto screen = open();
    // Taken before any case runs; a refused save must leave the stored routing equal to this, with
    // neither station added.
    const PrintRoutingConfig before = routing.state();
    struct Case
    {
        const char *what;
        QString printer;
        QString secondName;
    };
    // Each case has one fault. The first three spoil Bar's printer target while the names differ;
    // the last uses an acceptable target, which needs no port, and repeats the name instead.
    const Case cases[] = {
            {"port beyond 65535", "network:10.0.0.5:70000", "Grill"},
            {"bare address", "10.0.0.5", "Grill"},
            {"queue name with a blank", "system:Bar 1", "Grill"},
            {"two stations of one name", "network:10.0.0.5", "Bar"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen for each case keeps stations and error labels of the previous one from
        // counting here.
        const auto fresh = open();
        addStation(fresh.get(), "Bar", c.printer);
        addStation(fresh.get(), c.secondName, "");
        fresh->findChild<QPushButton *>("routeSave")->click();
        // There is no event to wait for when nothing should happen, so a fixed pause gives a
        // wrongly started save time to show up.
        QTest::qWait(200);
        EXPECT_FALSE(fresh->saving());
        EXPECT_EQ(routing.state(), before);
        bool shown = false;
        for (auto *label : fresh->findChildren<DataLabel *>()) {
            // Either label will do, since a bad target and a repeated name are reported in
            // different places. It must be visible; merely existing is not enough.
            if ((label->objectName() == "routeFieldError"
                 || label->objectName() == "routeStationNameError")
                && label->isVisible())
                shown = true;
        }
        EXPECT_TRUE(shown);
    }
}

TEST_F(PrintRoutingScreenTest, TheKitchenPrinterTheSameAsTheMainOneIsWarnedOf)
{
    HardwareConfig main;
    main.printerMode = PrinterMode::network;
    main.printerTarget = "10.0.0.5";
    ASSERT_TRUE(waitOrThrow(hardware.update(main)).ok());
    const auto screen = open();
    auto *notice = screen->findChild<DataLabel *>("routeMainNotice");
    EXPECT_TRUE(notice->text().contains("network:10.0.0.5:9100"));
    // Checked before any kitchen printer is added, so the warning below is known to come from the
    // matching target.
    EXPECT_FALSE(notice->text().contains("EYNİDİR"));
    field(screen.get(), "KITCHEN")->addTarget("network:10.0.0.5:9100");
    EXPECT_TRUE(notice->text().contains("EYNİDİR"));
    // The notice follows the field at once: after a different address is added, the warning goes
    // without a save or a reopening.
    field(screen.get(), "KITCHEN")->addTarget("network:10.0.0.6");
    EXPECT_FALSE(notice->text().contains("EYNİDİR"));
}

TEST_F(PrintRoutingScreenTest, NoMainPrinterReadsNotChosen)
{
    const auto screen = open();
    EXPECT_TRUE(screen->findChild<DataLabel *>("routeMainNotice")->text().contains("SEÇİLMƏYİB"));
}

TEST_F(PrintRoutingScreenTest, CustomWaiterChoiceWithNothingTickedIsStoredAsOff)
{
    PrintRoutingConfig older;
    // Starts from a setting that does print, for all stations, so the "off" seen after saving must
    // come from this save and not from a default.
    older.waiterOrderPrint = "kitchen";
    older.waiterStations = {"*"};
    ASSERT_TRUE(waitOrThrow(routing.update(older)).ok());
    const auto screen = open();
    // Custom without stations: the line instead of boxes.
    screen->findChild<QRadioButton *>("routeWaiterMode2")->click();
    auto *none = inWindow<DataLabel>(screen.get(), "routeNoStations");
    ASSERT_TRUE(none);
    screen->findChild<QPushButton *>("routeSave")->click();
    // Custom with nothing ticked is saved as "off" with an empty list, so the earlier "*" must not
    // survive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return routing.state().waiterOrderPrint == "off"; }, 5000));
    EXPECT_TRUE(routing.state().waiterStations.isEmpty());
}

// The card of the terminal that prints waiters' orders, as the choice on the
// server changes while the screen is open.
TEST_F(PrintRoutingScreenTest, ThePrintingTerminalCardFollowsTheChoice)
{
    backend.onJson("PATCH", "/tenants/me/waiter-printer-device", 200, QJsonObject{});
    // Only pos-bar is heard on the network. Its notice can therefore name an address, while
    // pos-gone falls back to the wording for a terminal that is offline or not visible.
    rig.lan.heard = {LanPeer{.deviceId = "pos-bar", .ip = "10.0.0.31"}};
    const auto screen = open();
    const QString tail = ". Ofisiant biletləri oradan çıxır — filter də orada dəyişilməlidir.";
    struct Case
    {
        const char *what;
        std::optional<QString> chosen;
        QString title;
        bool chooseThis;
        bool automatic;
        QString notice;
    };
    // The cases run in order on one open screen, so each also tests the change from the one
    // before. The button for choosing this terminal is missing when it is already chosen, and the
    // one for automatic choice when the choice is already automatic. An empty notice means that no
    // notice is visible.
    const Case cases[] = {
            {"this terminal",
             "pos-test",
             "Ofisiant sifarişlərini BU POS çap edir",
             false,
             true,
             {}},
            {"another terminal heard on the network", "pos-bar",
             "Ofisiant sifarişlərini başqa POS çap edir", true, true,
             "Master POS artıq təyin olunub: POS 10.0.0.31" + tail},
            {"another terminal not heard", "pos-gone", "Ofisiant sifarişlərini başqa POS çap edir",
             true, true,
             "Master POS artıq təyin olunub: başqa POS (offline və ya LAN-da görünmür)" + tail},
            {"automatic",
             std::nullopt,
             "Avtomatik seçim (LAN-da ən çox açıq olan POS)",
             true,
             false,
             {}},
    };
    // Finds the first widget of that name not hidden within the screen. Several may share a name,
    // and a plain findChild could return a hidden one.
    const auto shown = [&](const QString &name) -> QWidget * {
        for (QWidget *widget : screen->findChildren<QWidget *>(name)) {
            if (widget->isVisibleTo(screen.get()))
                return widget;
        }
        return nullptr;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(waitOrThrow(rig.waiterDevice.setSelected(c.chosen)).ok());
        // The card is redrawn some time after the choice is stored. Waiting for the new title
        // keeps the checks below from reading the previous case's card; the null test covers a
        // moment with no visible title.
        ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    auto *title = static_cast<DataLabel *>(shown("routeWaiterTitle"));
                    return title && title->text() == c.title;
                },
                3000));
        EXPECT_EQ(shown("routeChooseThis") != nullptr, c.chooseThis);
        EXPECT_EQ(shown("routeAutomatic") != nullptr, c.automatic);
        auto *notice = static_cast<DataLabel *>(shown("routeMasterMismatch"));
        EXPECT_EQ(notice ? notice->text() : QString(), c.notice);
    }
}

TEST_F(PrintRoutingScreenTest, ChoosingThisTerminalBeforeTheLocalNetworkStartedSendsNothing)
{
    // The server would accept the request, so the count of zero below means that none was sent,
    // not that one failed.
    backend.onJson("PATCH", "/tenants/me/waiter-printer-device", 200, QJsonObject{});
    rig.lan.id.clear();
    const auto screen = open();
    screen->findChild<QPushButton *>("routeChooseThis")->click();
    // The message is awaited first: once it appears the click has been handled, and the counts
    // below are meaningful.
    ASSERT_TRUE(toastSays("LAN servisi hazır deyil — 5 saniyə gözləyin")) << toast().toStdString();
    EXPECT_EQ(backend.countOf("PATCH", "/tenants/me/waiter-printer-device"), 0);
    EXPECT_EQ(rig.waiterDevice.deviceId(), std::nullopt);
}

// The screen's messages stand in the line at its bottom, beside Save, not in
// the top toast, and leave after the toast's time.
TEST_F(PrintRoutingScreenTest, MessagesShowInTheLineAtTheBottom)
{
    // Without a LAN id, choosing this terminal is refused with a message, which is a simple way to
    // make the screen speak.
    rig.lan.id.clear();
    const std::chrono::milliseconds before = TopToast::displayDuration();
    // The duration is shared by the whole program, so it is shortened only for this test, to make
    // the message leave soon, and put back at the end.
    TopToast::setDisplayDuration(std::chrono::milliseconds(400));
    const auto screen = open();
    auto *line = screen->findChild<QLabel *>(QStringLiteral("routeMessage"));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible());
    screen->findChild<QPushButton *>("routeChooseThis")->click();
    ASSERT_TRUE(toastSays("LAN servisi hazır deyil")) << toast().toStdString();
    EXPECT_EQ(TopToast::current(), nullptr);
    auto *save = screen->findChild<QPushButton *>("routeSave");
    // geometry() is relative to the widget's own parent, so the box around the line is shifted by
    // that parent's position in the screen. Its edges can then be compared with the screen's
    // height and with Save.
    const QRect box = line->parentWidget()->geometry().translated(
            line->parentWidget()->parentWidget()->mapTo(screen.get(), QPoint()));
    // The box must start in the lowest quarter: on a screen 800 high, at 600 or below.
    EXPECT_GE(box.top(), screen->height() * 3 / 4);
    EXPECT_LE(box.right(), save->mapTo(screen.get(), QPoint()).x());
    const QString out = testOutputPath(QStringLiteral("screens"));
    QDir().mkpath(out);
    // The picture is taken before the wait below, while the message is still showing.
    EXPECT_TRUE(screen->grab().save(out + "/print_routing_message.png"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !line->isVisible(); }, 3000));
    TopToast::setDisplayDuration(before);
}

TEST_F(PrintRoutingScreenTest, Renders)
{
    const auto screen = open();
    const QString bar = addStation(screen.get(), "Bar", "network:10.0.0.8:9100");
    field(screen.get(), "KITCHEN")->addTarget("network:10.0.0.7:9100");
    pick(screen.get(), "cat_desserts", {"routePick_" + bar, "routePickMain"});
    screen->findChild<QRadioButton *>("routeWaiterMode2")->click();
    // Lets the layout settle after the changes above, before the picture is taken.
    QTest::qWait(100);
    const QString out = testOutputPath(QStringLiteral("screens"));
    QDir().mkpath(out);
    EXPECT_TRUE(screen->grab().save(out + "/print_routing.png"));
    categoryButton(screen.get(), "cat_drinks")->click();
    ASSERT_TRUE(inWindow<QWidget>(screen.get(), "routePickDialog"));
    QTest::qWait(400);
    // The whole window is grabbed here, not just the screen, so that the pick dialog is in the
    // picture.
    EXPECT_TRUE(screen->window()->grab().save(out + "/print_routing_pick.png"));
    // Every box of the pick is a finger's height, as the waiter boxes are.
    const QStringList boxes = {"routePickMain", "routePick_" + bar, "routePickCashier"};
    // The dialog is still open at this point, which the lookup relies on: the boxes are searched
    // for in the window.
    for (const QString &name : boxes)
        EXPECT_GE(inWindow<QCheckBox>(screen.get(), name)->height(), AppTheme::kMinTouchSize)
                << name.toStdString();
}

} // namespace
