/*
 * Drives a kitchen routing set-up through real processes: a demo server, and this test program run
 * again as the terminal, with fake printers inside it. RoutingE2E is the parent; it starts one
 * RoutingTerminal test per run, passing the server address, the store file and the targets file
 * through environment variables, and checks the server between the runs. The first terminal run
 * sets up the routing, writes the printer targets to the file and sends an order; the later one
 * compares the routing page with that file, so their order matters.
 */
#include "ChildTempFolder.h"
#include "DemoBackendProcess.h"
#include "FakeRawPrinter.h"
#include "TaskWait.h"
#include "fixtures/DemoTerminalRun.h"
#include "fixtures/FileSecureStore.h"
#include "fixtures/StandInFrame.h"

#include "features/hardware/HardwareModule.h"
#include "features/hardware/PrintRoutingSettingsScreen.h"
#include "features/hardware/RoutingTargetField.h"
#include "features/module/FeatureRegistry.h"
#include "features/pos/CatalogColumn.h"
#include "features/pos/PosScreen.h"
#include "features/pos/catalog/CategoryCardGrid.h"
#include "features/pos/catalog/CategoryGridView.h"
#include "features/pos/catalog/CategorySelector.h"
#include "features/pos/catalog/ProductGrid.h"

#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/catalog/CatalogFeeds.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/checkout/SellingScreenData.h"
#include "core/sync/SyncService.h"
#include "ui/router/AppPages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "fixtures/TestSellingData.h"
#include "fixtures/ProgramServices.h"

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

// Kitchen routing from the settings screen to the printers: the manager sets
// the kitchen printer and a station "Bar" on the routing screen, sends drinks
// to the bar and desserts to both, and saves; the cashier then sends tea, a
// hot dish and a dessert from the selling screen. Each printer gets one ticket
// with its own lines, the server holds the stations, and the terminal started
// again shows the same routing.
//
// The terminal's services learn the server address once per process, so the
// terminal runs as a second (and, for the restart, a third) run of this
// program over one secure-store file; the server is checked from here.
namespace {

// Set for child runs alone, so its presence also tells a RoutingTerminal test that it is inside
// one.
const char *const kStoreVariable = "VELMORA_ROUTING_E2E_STORE";
// Names the file in which the first run leaves the kitchen and bar targets, whose ports are known
// only there.
const char *const kTargetsVariable = "VELMORA_ROUTING_E2E_TARGETS";
using demorun::kWaitMs;
using demorun::shownWidget;
using demorun::tap;
using demorun::tapProduct;

// Runs the terminal's part `test` of this program against `demo`.
void runTerminal(DemoBackendProcess &demo, const QString &test, const QString &store,
                 const QString &targets)
{
    const ChildTempFolder temp;
    QProcess terminal;
    QProcessEnvironment env = temp.environment();
    env.insert(QStringLiteral("VELMORA_SERVER_URL"), demo.baseUrl());
    env.insert(QLatin1String(kStoreVariable), store);
    env.insert(QLatin1String(kTargetsVariable), targets);
    terminal.setProcessEnvironment(env);
    // One merged stream lets the pass check read everything at once and shows a failure's messages
    // together.
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=RoutingTerminal.") + test});
    ASSERT_TRUE(terminal.waitForStarted(10000)) << terminal.errorString().toStdString();
    // A run gets two minutes; after that it is killed and reaped, so that a hung terminal fails
    // the test with its output instead of blocking it.
    if (!terminal.waitForFinished(120000)) {
        terminal.kill();
        terminal.waitForFinished(5000);
        FAIL() << "the terminal's run did not finish:\n" << terminal.readAll().toStdString();
    }
    const QByteArray output = terminal.readAll();
    ASSERT_EQ(terminal.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(terminal.exitCode(), 0) << output.toStdString();
    // Exit code 0 is not enough: gtest can also give it when the filter matches nothing or the
    // test skips itself. One passed and none skipped proves that the part really ran.
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test") && !output.contains("[  SKIPPED ]"))
            << output.toStdString();
}

TEST(RoutingE2E, EachStationPrintsItsLinesAndTheRoutingOutlivesARestart)
{
    // One server serves both runs, so it still holds the uploaded routing when the terminal starts
    // again.
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString store = dir.filePath(QStringLiteral("secure-store.json"));
    const QString targets = dir.filePath(QStringLiteral("targets"));

    runTerminal(demo, QStringLiteral("ManagerRoutesAndCashierSends"), store, targets);
    // A fatal check inside a helper leaves only that helper, so the test has to stop itself.
    if (HasFatalFailure())
        return;
    QFile written(targets);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the terminal's run named no printers";
    const QStringList kitchenAndBar = QString::fromUtf8(written.readAll()).split(QLatin1Char('\n'));
    ASSERT_EQ(kitchenAndBar.size(), 2);

    // The server holds this terminal's stations and kitchen printer.
    const DemoBackendProcess::Reply configs = demo.request("GET", QStringLiteral("/print-configs"),
                                                           {}, demo.signIn(QStringLiteral("2222")));
    ASSERT_EQ(configs.status, 200);
    const QJsonArray records = configs.body.toObject().value("data").toArray();
    ASSERT_EQ(records.size(), 1);
    const QJsonObject config = records.first().toObject().value("config").toObject();
    // Comparing the whole object also rules out a second station; the name "Bar" is the key and
    // the printer target the value.
    EXPECT_EQ(config.value("stations").toObject(), (QJsonObject{{"Bar", kitchenAndBar.at(1)}}));
    EXPECT_EQ(config.value("kitchen").toString(), kitchenAndBar.at(0));

    runTerminal(demo, QStringLiteral("RoutingIsTheSameAfterARestart"), store, targets);
}

// --- the terminal's parts, run by the test above -------------------------------

bool insideTerminalRun()
{
    return qEnvironmentVariableIsSet(kStoreVariable);
}

// Each call builds the services over the same file, which is how a new process finds what the
// previous run stored.
std::unique_ptr<TerminalServices> servicesOverTheStoreFile()
{
    TerminalServices::Options options;
    options.secureStore = std::make_unique<FileSecureStore>(qEnvironmentVariable(kStoreVariable));
    return std::make_unique<TerminalServices>(std::move(options));
}

// The program's device settings over `owner`'s services, with selling data of their own.
std::unique_ptr<HardwareModule> hardwareModuleOf(TerminalServices &owner)
{
    // The module gets accessors that refer to `owner`, so `owner` must outlive it. The lambdas
    // spell out their reference return types; without them the deduced type would be a value and
    // ask for a copy of the service. The selling data is made once and kept by its lambda.
    return std::make_unique<HardwareModule>(HardwareModule::Services{
            .sellingData = [data = makeTestSellingData()] { return data; },
            .hardware = [&owner]() -> HardwareConfigService & { return owner.hardwareConfig(); },
            .routing = [&owner]() -> PrintRoutingService & { return owner.printRouting(); },
            .waiterDevice = [&owner]() -> WaiterPrinterDeviceService & {
                return owner.waiterPrinterDevice();
            },
            .drawer = owner.cashDrawer(),
            .nfc = owner.nfcService(),
            .lan = owner.lanSync(),
            .storage = owner.secureStorage(),
            .printer = owner.thermalPrinter(),
            .bridge = [&owner]() -> PrintBridgeClient & { return owner.printBridge(); },
            .dispatch = [&owner]() -> PrintDispatch & { return owner.printDispatch(); },
            .api = owner.apiClient(),
            .sync = [&owner]() -> SyncService & { return owner.sync(); },
            .router = owner.router()});
}

// Signs in to the demo restaurant with `pin` and pulls its menu.
void signInAndPull(const QString &pin)
{
    // The sign-in takes brand, email and PIN in this order, each step asserted before the next.
    AuthService &auth = TerminalServices::current().authService();
    ASSERT_TRUE(QCoro::waitFor(auth.checkBrand(QStringLiteral("velmora-demo"))));
    ASSERT_TRUE(QCoro::waitFor(auth.loginWithEmail(QStringLiteral("owner@velmora-demo.test"),
                                                   QStringLiteral("demo1234"))));
    const Result<> signedIn = QCoro::waitFor(auth.loginWithPin(pin));
    ASSERT_TRUE(signedIn) << signedIn.failure().message.toStdString();
    waitOrThrow(TerminalServices::current().sync().syncNow());
    // The sync call returning is not taken as proof that the menu is readable, so the feed is
    // polled until it has at least four categories.
    ASSERT_TRUE(QTest::qWaitFor(
            [menu = makeTestSellingData()] {
                return menu->categories().state().hasData()
                        && menu->categories().state().value.size() >= 4;
            },
            kWaitMs))
            << "the demo menu was not pulled";
}

// The routing page as the program builds it, once it shows the stored set-up.
std::unique_ptr<QWidget> openRoutingPage()
{
    std::unique_ptr<QWidget> page(AppPages::build(QStringLiteral("/settings/print-routing")));
    auto *screen = qobject_cast<PrintRoutingSettingsScreen *>(page.get());
    // Non-fatal here, because ASSERT_ returns without a value and this function must return one;
    // hence the separate null check.
    EXPECT_NE(screen, nullptr);
    if (!screen)
        return nullptr;
    page->resize(1366, 768);
    page->show();
    // A page that does not load in time is recorded as a failure but still returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->loaded(); }, kWaitMs));
    return page;
}

// The key is "KITCHEN" for the main printer or a station's id, appended to the object name.
RoutingTargetField *targetField(QWidget *page, const QString &key)
{
    return page->findChild<RoutingTargetField *>(QStringLiteral("routeField_") + key);
}

QPushButton *categoryButton(QWidget *page, const QString &id)
{
    return page->findChild<QPushButton *>(QStringLiteral("routeCategory_") + id);
}

// Opens the picker of one category, ticks the named boxes and saves. A click toggles, so name only
// boxes that are not ticked yet.
void routeCategory(QWidget *page, const QString &category, const QStringList &tick)
{
    tap(categoryButton(page, category));
    ASSERT_TRUE(
            QTest::qWaitFor([] { return shownWidget(QStringLiteral("routePickSave")); }, kWaitMs));
    for (const QString &name : tick) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownWidget<QCheckBox>(name); }, kWaitMs))
                << name.toStdString();
        shownWidget<QCheckBox>(name)->click();
    }
    shownWidget<QPushButton>(QStringLiteral("routePickSave"))->click();
    // The next picker uses the same object names, so this one must be gone before the caller goes
    // on.
    ASSERT_TRUE(QTest::qWaitFor([] { return !shownWidget(QStringLiteral("routePickDialog")); },
                                kWaitMs));
}

void tapCategoryChip(CatalogColumn &catalog, const QString &id)
{
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return catalog.categorySelector()->findChild<QWidget *>("chip-" + id); },
            kWaitMs));
    tap(catalog.categorySelector()->findChild<QWidget *>("chip-" + id));
}

TEST(RoutingTerminal, ManagerRoutesAndCashierSends)
{
    // An ordinary run of the program also comes to this test and skips it, having neither store
    // file nor server.
    if (!insideTerminalRun())
        GTEST_SKIP() << "runs only inside the terminal run started by RoutingE2E";
    // Declared first and so destroyed last, after the registry whose module refers to it.
    const auto services = servicesOverTheStoreFile();
    FeatureRegistry registry;
    std::vector<std::unique_ptr<FeatureModule>> modules;
    modules.push_back(hardwareModuleOf(*services));
    registry.install(std::move(modules));

    // Receipts go to a printer of their own, so the kitchen's counts tickets alone.
    FakeRawPrinter kitchen, bar, receipts;
    HardwareConfig main;
    main.printerMode = PrinterMode::usb;
    main.printerTarget = QStringLiteral("network:127.0.0.1:%1").arg(receipts.port());
    ASSERT_TRUE(waitOrThrow(TerminalServices::current().hardwareConfig().update(main)));
    // The fakes report their ports at run time, so the targets can differ from run to run and must
    // be handed on in a file.
    const QString kitchenTarget = QStringLiteral("network:127.0.0.1:%1").arg(kitchen.port());
    const QString barTarget = QStringLiteral("network:127.0.0.1:%1").arg(bar.port());

    // The manager routes.
    signInAndPull(QStringLiteral("2222"));
    if (HasFatalFailure())
        return;
    {
        const std::unique_ptr<QWidget> page = openRoutingPage();
        ASSERT_TRUE(page);
        targetField(page.get(), QStringLiteral("KITCHEN"))->addTarget(kitchenTarget);
        tap(page->findChild<QPushButton *>(QStringLiteral("routeAddStation")));
        QLineEdit *name = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    // The station's row may not exist yet right after the tap, so both finding it
                    // and its being visible are polled.
                    name = page->findChild<QLineEdit *>(QStringLiteral("routeStationName"));
                    return name && name->isVisible();
                },
                kWaitMs));
        QTest::keyClicks(name, QStringLiteral("Bar"));
        // The id is not known beforehand; it is cut from the row's object name, where
        // "routeStation_x1" would give "x1".
        const QString barId =
                name->parentWidget()->objectName().mid(QStringLiteral("routeStation_").size());
        targetField(page.get(), barId)->addTarget(barTarget);
        // Drinks go to the bar alone, desserts to the bar and the main kitchen. Hot dishes are
        // left alone and so must fall to the main kitchen.
        routeCategory(page.get(), QStringLiteral("cat_drinks"), {"routePick_" + barId});
        routeCategory(page.get(), QStringLiteral("cat_desserts"),
                      {"routePick_" + barId, QStringLiteral("routePickMain")});
        tap(page->findChild<QPushButton *>(QStringLiteral("routeSave")));
        auto *screen = qobject_cast<PrintRoutingSettingsScreen *>(page.get());
        // The stations are awaited first: saving() being false would also be true if the save had
        // not begun.
        ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return TerminalServices::current().printRouting().state().stations.size() == 1;
                },
                kWaitMs));
        // The upload is part of the save.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->saving(); }, kWaitMs));
    }
    QFile targets(qEnvironmentVariable(kTargetsVariable));
    ASSERT_TRUE(targets.open(QIODevice::WriteOnly));
    // No line break at the end, because the readers split the text and require two parts exactly.
    targets.write((kitchenTarget + QLatin1Char('\n') + barTarget).toUtf8());
    targets.close();

    // The cashier sends tea, a hot dish and a dessert for a table.
    signInAndPull(QStringLiteral("3333"));
    if (HasFatalFailure())
        return;
    AuthService &auth = TerminalServices::current().authService();
    PosScreenDeps deps;
    // Navigation goes nowhere, so the selling screen stays in place for the whole order.
    deps.go = [](const QString &) {};
    deps.push = [](const QString &) {};
    StandInFrame frame;
    auto screen = std::make_unique<PosScreen>(auth, frame.pos(), std::move(deps));
    screen->resize(1366, 768);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    CatalogColumn &catalog = *screen->catalog();
    CartNotifier &cart = screen->cart();
    CategoryGridView *categories = nullptr;
    // Each poll fetches the view again. The card must have a non-empty rectangle, since the tap
    // below aims at its centre.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto *home = qobject_cast<CategoryCardGrid *>(catalog.viewWidget());
                categories = home ? home->view() : nullptr;
                return categories && !categories->cardRect("card-cat_drinks").isEmpty();
            },
            kWaitMs));
    tap(categories->viewport(), categories->cardRect("card-cat_drinks").center());
    tapProduct(catalog, QStringLiteral("Çay (armudu stəkan)"));
    // With a category open, the others are reached through chips instead of cards.
    tapCategoryChip(catalog, QStringLiteral("cat_hot"));
    tapProduct(catalog, QStringLiteral("Şah plov"));
    tapCategoryChip(catalog, QStringLiteral("cat_desserts"));
    tapProduct(catalog, QStringLiteral("Paxlava"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().items.size() == 3; }, kWaitMs));
    cart.setTable(QStringLiteral("tbl_salon_2"));

    tap(screen->cartPanel()->findChild<QWidget *>(QStringLiteral("cartSend")));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return kitchen.finishedCount() >= 1 && bar.finishedCount() >= 1; }, kWaitMs))
            << "kitchen " << kitchen.finishedCount() << ", bar " << bar.finishedCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().isEmpty(); }, kWaitMs));
    QTest::qWait(500); // a second ticket would have come by now
    // Exactly one connection each, so the first holds all that the printer received.
    ASSERT_EQ(kitchen.connectionCount(), 1);
    ASSERT_EQ(bar.connectionCount(), 1);
    const QByteArray kitchenTicket = kitchen.connections().first();
    const QByteArray barTicket = bar.connections().first();
    // The searched parts are plain ASCII, so they are found whatever bytes the ticket uses for
    // letters such as Ş or ə.
    EXPECT_TRUE(kitchenTicket.contains("plov")) << kitchenTicket.toStdString();
    EXPECT_TRUE(kitchenTicket.contains("Paxlava")) << kitchenTicket.toStdString();
    EXPECT_FALSE(kitchenTicket.contains("armudu")) << kitchenTicket.toStdString();
    EXPECT_TRUE(barTicket.contains("armudu")) << barTicket.toStdString();
    EXPECT_TRUE(barTicket.contains("Paxlava")) << barTicket.toStdString();
    EXPECT_FALSE(barTicket.contains("plov")) << barTicket.toStdString();
    EXPECT_EQ(receipts.connectionCount(), 0) << "a kitchen send prints no receipt";
}

// Changes no routing: what the page shows must come from the first run's store or from the server.
TEST(RoutingTerminal, RoutingIsTheSameAfterARestart)
{
    if (!insideTerminalRun())
        GTEST_SKIP() << "runs only inside the terminal run started by RoutingE2E";
    const auto services = servicesOverTheStoreFile();
    FeatureRegistry registry;
    std::vector<std::unique_ptr<FeatureModule>> modules;
    modules.push_back(hardwareModuleOf(*services));
    registry.install(std::move(modules));
    QFile targets(qEnvironmentVariable(kTargetsVariable));
    ASSERT_TRUE(targets.open(QIODevice::ReadOnly));
    const QStringList kitchenAndBar = QString::fromUtf8(targets.readAll()).split(QLatin1Char('\n'));
    ASSERT_EQ(kitchenAndBar.size(), 2);

    signInAndPull(QStringLiteral("2222"));
    if (HasFatalFailure())
        return;
    const std::unique_ptr<QWidget> page = openRoutingPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(targetField(page.get(), QStringLiteral("KITCHEN"))->text(), kitchenAndBar.at(0));
    const QList<QLineEdit *> names = page->findChildren<QLineEdit *>("routeStationName");
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names.first()->text(), QStringLiteral("Bar"));
    // The id is read from the row again, so the test does not depend on it being the same as
    // before.
    const QString barId =
            names.first()->parentWidget()->objectName().mid(QStringLiteral("routeStation_").size());
    EXPECT_EQ(targetField(page.get(), barId)->text(), kitchenAndBar.at(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return categoryButton(page.get(), "cat_drinks"); }, kWaitMs));
    EXPECT_EQ(categoryButton(page.get(), "cat_drinks")->text(), QStringLiteral("Bar"));
    // The dessert button lists both targets, the main kitchen first, though the bar was ticked
    // first.
    EXPECT_EQ(categoryButton(page.get(), "cat_desserts")->text(),
              QStringLiteral("Mətbəx (əsas) + Bar"));
    // Not assigned in the first run, so it shows the main kitchen as its default.
    EXPECT_EQ(categoryButton(page.get(), "cat_hot")->text(), QStringLiteral("Mətbəx (əsas)"));
}

} // namespace
