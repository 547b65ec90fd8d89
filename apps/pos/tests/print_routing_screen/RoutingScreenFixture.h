#pragma once

// The routing screen over real services against one server (a FakeBackend or
// the demo back end), and the presses a test makes on it.
#include "FakeBackend.h"
#include "fixtures/ShortDialogTransitions.h"
#include "TempHome.h"
#include "fixtures/CatalogSeed.h"
#include "fixtures/TestSellingData.h"
#include "fixtures/ManualTicker.h"

#include "features/hardware/PrintRoutingSettingsScreen.h"
#include "features/hardware/RoutingTargetField.h"

#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/catalog/CatalogFeeds.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/orderprinting/waiter/PrintSetupSaver.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "printing/PrintBridgeClient.h"
#include "printing/ThermalPrinterService.h"
#include "core/orderprinting/waiter/PrintConfigSync.h"
#include "core/orderprinting/waiter/WaiterPrinterDeviceService.h"
#include "core/checkout/SellingScreenData.h"
#include "platform/storage/InMemorySecureStore.h"
#include "core/lan/LanPeer.h"
#include "core/app/StandInServices.h"
#include "uikit/TopToast.h"
#include "fixtures/ProgramServices.h"

#include <QApplication>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

// Answers the device id the upload is sent under.
class RoutingTestDevice : public velmora::pos::SyncServiceInterface
{
public:
    explicit RoutingTestDevice(QString id)
        : m_id(std::move(id))
    {
    }
    QCoro::Task<> start() override { co_return; }
    QCoro::Task<QString> getDeviceId() override { co_return QString(m_id); }
    QCoro::Task<> syncNow() override { co_return; }

private:
    QString m_id;
};

// The local network as the screen sees it: this terminal's id (empty until
// started) and the terminals heard lately.
class RoutingTestLan final : public velmora::pos::LanSyncServiceInterface
{
public:
    QCoro::Task<> start(QString deviceId) override
    {
        id = std::move(deviceId);
        co_return;
    }
    // This terminal stands alone: no sync runs and no peers are heard unless a test fills in the
    // list.
    LanSyncStatus status() const override { return {}; }
    LanRole role() const override { return LanRole::standalone; }
    QString deviceId() const override { return id; }
    QCoro::Task<bool> syncViaLan() override { co_return false; }
    QList<velmora::pos::LanPeer> peers() const override { return heard; }
    QString localAddress() const override { return {}; }

    QString id;
    QList<velmora::pos::LanPeer> heard;
};

// Every service the screen takes, over one secure store, for the terminal
// `deviceId` (also its id on the local network).
class RoutingRig
{
public:
    // The members are built in the order of their declarations below, and the local network gets
    // its id only after that, in the body. So the services are constructed while deviceId() is
    // still empty.
    RoutingRig(const QString &server, const QUrl &bridgeUrl, const QString &deviceId)
        : api(server, programSecureStorage())
        , device(deviceId)
        , bridge(bridgeUrl)
    {
        QCoro::waitFor(lan.start(deviceId));
    }

    std::unique_ptr<velmora::pos::PrintRoutingSettingsScreen> open()
    {
        // The categories read first, as a session's data has them once the
        // selling screen has been open.
        (void)QTest::qWaitFor([this] { return selling->categories().state().hasData(); }, 5000);
        auto screen = std::make_unique<velmora::pos::PrintRoutingSettingsScreen>(
                velmora::pos::PrintRoutingDeps{.routing = routing,
                                               .hardware = hardware,
                                               .saver = saver,
                                               .configSync = sync,
                                               .waiterDevice = waiterDevice,
                                               .lan = lan,
                                               .categories = selling->categories(),
                                               .bridge = bridge,
                                               .dispatch = programPrintDispatch(),
                                               .printers = printers,
                                               .scanNetwork = scanNetwork,
                                               .installPrinter = installPrinter,
                                               .go = [](const QString &) {}});
        screen->resize(1366, 768);
        screen->show();
        // A value is returned, so only the non-fatal EXPECT can be used; a screen that has not
        // loaded is still handed back.
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->loaded(); }, 5000));
        return screen;
    }

    // Later members take earlier ones in their constructors, for example the saver takes the
    // store, routing and hardware, so the order here must be kept. This store is the rig's own and
    // in memory; the API client is given the program-wide one instead.
    velmora::platform::AppSecureStorage storage{
            terminalStoreOver(std::make_unique<velmora::platform::InMemorySecureStore>())};
    velmora::printing::PrintLayoutHolder printLayout;
    velmora::printing::ThermalPrinterService thermal{printLayout};
    velmora::pos::CashDrawerService drawer;
    velmora::pos::HardwareConfigService hardware{storage, thermal, printLayout, drawer};
    velmora::pos::PrintRoutingService routing{storage};
    velmora::pos::PrintSetupSaver saver{storage, routing, hardware};
    velmora::platform::ApiClient api;
    RoutingTestLan lan;
    velmora::pos::SignedOutSession signedOut;
    velmora::pos::WaiterPrinterDeviceService waiterDevice{
            api, storage, lan, signedOut,
            velmora::pos::WaiterPrinterDeviceService::Options{std::make_unique<ManualTicker>()}};
    RoutingTestDevice device;
    velmora::pos::PrintConfigSync sync{api, device, waiterDevice};
    velmora::printing::PrintBridgeClient bridge;
    // What the screen lists, finds on the network and installs; none by default.
    std::function<QCoro::Task<QList<velmora::printing::DiscoveredPrinter>>()> printers =
            []() -> QCoro::Task<QList<velmora::printing::DiscoveredPrinter>> { co_return {}; };
    std::function<QCoro::Task<QList<velmora::printing::DiscoveredPrinter>>()> scanNetwork =
            []() -> QCoro::Task<QList<velmora::printing::DiscoveredPrinter>> { co_return {}; };
    // False means not installed, so a test that expects an install must set its own.
    std::function<QCoro::Task<bool>(QString, QString)> installPrinter =
            [](QString, QString) -> QCoro::Task<bool> { co_return false; };
    // The screen's categories, over the program's store.
    std::shared_ptr<velmora::pos::SellingScreenData> selling = makeTestSellingData();
};

// The presses and looks of a test on the routing screen.
struct RoutingUi
{
    // The demo menu, once for the whole program (one store), and its
    // categories read.
    static void seedDemoCatalog()
    {
        // exchange returns the old value: false on the first call, which loads the menu, and true
        // on each later one, which skips to the wait.
        static bool seeded = false;
        if (!std::exchange(seeded, true))
            CatalogSeed::loadInto(velmora::pos::TerminalServices::current().database());
        // The lambda owns the selling data, which keeps it alive for as long as the wait polls it.
        // Fewer than four categories count as not read yet.
        ASSERT_TRUE(QTest::qWaitFor(
                [categories = makeTestSellingData()] {
                    return categories->categories().state().hasData()
                            && categories->categories().state().value.size() >= 4;
                },
                5000));
    }
    static QPushButton *categoryButton(QWidget *screen, const char *id)
    {
        return screen->findChild<QPushButton *>(QStringLiteral("routeCategory_") + id);
    }
    static velmora::pos::RoutingTargetField *field(QWidget *screen, const QString &key)
    {
        return screen->findChild<velmora::pos::RoutingTargetField *>(QStringLiteral("routeField_")
                                                                     + key);
    }
    template<typename T>
    static T *inWindow(QWidget *screen, const QString &name)
    {
        // Polls for up to three seconds and gives null after that. It searches from the window,
        // not the screen, so dialogs are found as well.
        T *found = nullptr;
        (void)QTest::qWaitFor(
                [&] { return (found = screen->window()->findChild<T *>(name)) != nullptr; }, 3000);
        return found;
    }
    // True at once when the dialog never came up, so a caller that needs to know it was shown must
    // check that first.
    static bool dialogGone(QWidget *screen, const char *name)
    {
        return QTest::qWaitFor([&] { return !screen->window()->findChild<QWidget *>(name); }, 3000);
    }
    // Adds a station named `name` and gives it `printer`; its id.
    static QString addStation(QWidget *screen, const QString &name, const QString &printer)
    {
        screen->findChild<QPushButton *>(QStringLiteral("routeAddStation"))->click();
        QList<QLineEdit *> names;
        (void)QTest::qWaitFor(
                [&] {
                    // Rows that were removed may still exist hidden, so only visible edits count;
                    // the new row is the last one and still has no text.
                    names = screen->findChildren<QLineEdit *>(QStringLiteral("routeStationName"));
                    names.removeIf([](QLineEdit *e) { return !e->isVisible(); });
                    return !names.isEmpty() && names.last()->text().isEmpty();
                },
                3000);
        QLineEdit *edit = names.last();
        edit->setText(name);
        // setText() does not emit textEdited, which Qt sends only for the user's typing, so the
        // signal is sent by hand.
        emit edit->textEdited(name);
        // The id is the rest of the row's object name: routeStation_101 gives 101.
        const QString id =
                edit->parentWidget()->objectName().mid(QStringLiteral("routeStation_").size());
        if (!printer.isEmpty())
            field(screen, id)->addTarget(printer);
        return id;
    }
    static void pick(QWidget *screen, const char *category, const QStringList &tick)
    {
        categoryButton(screen, category)->click();
        // A click toggles, so a box that is ticked already would be cleared.
        for (const QString &name : tick)
            inWindow<QCheckBox>(screen, name)->click();
        inWindow<QPushButton>(screen, QStringLiteral("routePickSave"))->click();
        (void)dialogGone(screen, "routePickDialog");
    }
    // The message shown at the top now, if any.
    // The message the screen shows in the line at its bottom.
    static QString toast()
    {
        // No screen is passed in, so all top-level windows are searched and the first visible
        // message line is taken.
        for (QWidget *top : QApplication::topLevelWidgets())
            for (auto *line : top->findChildren<QLabel *>(QStringLiteral("routeMessage")))
                if (line->isVisible())
                    return line->text();
        return QString();
    }
    static bool toastSays(const QString &part)
    {
        // A part of the message is enough. A matching message still on show from an earlier step
        // ends the wait at once.
        return QTest::qWaitFor([&] { return toast().contains(part); }, 10000);
    }
    static void save(QWidget *screen)
    {
        // Returns right after the press; the caller has to wait for a sign that the save is done.
        screen->findChild<QPushButton *>(QStringLiteral("routeSave"))->click();
    }
};

class PrintRoutingScreenTest : public TempHomeTest, protected RoutingUi
{
protected:
    // First, so that it is the last to go.
    ShortDialogTransitions shortTransitions;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        seedDemoCatalog();
        // The upload is accepted and no other terminal has one, so no shared printer is found. The
        // last two are for the bridge, which the rig below points at this same server: 503 makes
        // it look out of order.
        backend.onJson("PUT", "/print-configs/mine", 200, QJsonObject{});
        backend.onJson("GET", "/print-configs", 200, QJsonObject{{"data", QJsonArray{}}});
        backend.onJson("GET", "/health", 503, QJsonObject{});
        backend.onJson("GET", "/printers", 503, QJsonObject{});
    }

    std::unique_ptr<velmora::pos::PrintRoutingSettingsScreen> open() { return rig.open(); }

    FakeBackend backend;
    RoutingRig rig{backend.baseUrl().toString(), backend.baseUrl(), QStringLiteral("pos-test")};
    velmora::pos::HardwareConfigService &hardware = rig.hardware;
    velmora::pos::PrintRoutingService &routing = rig.routing;
};
