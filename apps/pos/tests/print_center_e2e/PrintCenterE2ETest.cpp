#include "core/app/TerminalServices.h"
#include "fixtures/OwnerServices.h"
#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "printing/PrintJournal.h"
#include "printing/PrintText.h"
#include "core/router/AppRouter.h"
#include "core/settings/SettingsService.h"
#include "core/sync/SyncService.h"
#include "features/payment/PaymentDialog.h"
#include "features/pos/CatalogColumn.h"
#include "features/pos/PosScreen.h"
#include "features/pos/catalog/CategoryCardGrid.h"
#include "features/pos/catalog/CategoryGridView.h"
#include "features/printcenter/PrintCenterScreen.h"
#include "features/printcenter/PrintEventsTab.h"
#include "features/servicemode/ServiceModeScreen.h"
#include "features/servicemode/ServicePanel.h"
#include "features/servicemode/ServicePrinterTab.h"
#include "uikit/DataLabel.h"
#include "uikit/ToggleSwitch.h"

#include "DemoBackendProcess.h"
#include "FakeRawPrinter.h"
#include "TaskWait.h"
#include "fixtures/DemoTerminalRun.h"
#include "fixtures/ProgramServices.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::pos;
using namespace velmora::printing;
using namespace velmora::uikit;

// The print centre and the service mode as the program builds them on their
// routes, against the demo back end: the manager's receipt design reaches the
// receipt printer of a cashier's cash sale; a kitchen ticket that failed while
// the kitchen printer was off shows on the print centre's badge and is printed
// again, byte for byte, from the services tab, and the next Send of its table
// prints only its own new line; the events tab lists what the server keeps of
// those prints; the day report carries the sale; the service mode finds both
// printers ready.
//
// The terminal's services learn the server address once per process, so the
// terminal part runs in a second run of this program pointed at the back end
// this test started; the server is then checked from here.
namespace {

const char *const kSessionVariable = "VELMORA_PRINT_CENTER_E2E_SESSION";
const char *const kResultVariable = "VELMORA_PRINT_CENTER_E2E_RESULT";
const QString kFooter = QStringLiteral("Təşəkkürlər, yenə gözləyirik!");

TEST(PrintCenterE2E, ReceiptDesignRetryEventsReportAndServiceModeAgainstTheServer)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resultPath = dir.filePath("result.json");
    ASSERT_NO_FATAL_FAILURE(demorun::runTerminalPart(demo, QStringLiteral("PrintCenterSession.*"),
                                                     kSessionVariable, kResultVariable, resultPath,
                                                     240000));
    QFile file(resultPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the terminal's run left no result";
    const QJsonObject result = QJsonDocument::fromJson(file.readAll()).object();

    // The sale reached the server paid, in cash.
    const QString manager = demo.signIn(QStringLiteral("2222"));
    const QString saleId = result.value("saleId").toString();
    ASSERT_FALSE(saleId.isEmpty());
    const DemoBackendProcess::Reply sale =
            demo.request("GET", QStringLiteral("/orders/") + saleId, {}, manager);
    ASSERT_EQ(sale.status, 200);
    const QJsonObject order = sale.body.toObject().value("data").toObject();
    EXPECT_EQ(order.value("status").toString(), QStringLiteral("PAID"));
    EXPECT_DOUBLE_EQ(order.value("totalAmount").toDouble(), result.value("saleTotal").toDouble());

    // The events tab showed exactly the server's print events, newest first:
    // the three kitchen tickets (the failed one too) and the sale's receipt.
    const DemoBackendProcess::Reply listed = demo.request(
            "GET", QStringLiteral("/print-events?from=2000-01-01T00:00:00Z"), {}, manager);
    ASSERT_EQ(listed.status, 200);
    const QJsonArray events = listed.body.toObject().value("data").toArray();
    const QJsonArray shown = result.value("shownEvents").toArray();
    ASSERT_EQ(shown.size(), events.size()) << QJsonDocument(events).toJson().toStdString();
    QStringList docTypes;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const QJsonObject event = events.at(i).toObject();
        docTypes << event.value("docType").toString();
        EXPECT_TRUE(shown.at(i).toString().startsWith(event.value("station").toString()))
                << i << ": " << shown.at(i).toString().toStdString();
    }
    docTypes.sort();
    EXPECT_EQ(docTypes, (QStringList{"KOT", "KOT", "KOT", "RECEIPT"}));

    // The printed day report held the server's sales of the day.
    const DemoBackendProcess::Reply overview = demo.request(
            "GET", QStringLiteral("/manager/dashboard/overview?period=today"), {}, manager);
    ASSERT_EQ(overview.status, 200);
    const double sales = overview.body.toObject()
                                 .value("data")
                                 .toObject()
                                 .value("metrics")
                                 .toObject()
                                 .value("sales")
                                 .toDouble();
    EXPECT_DOUBLE_EQ(sales, result.value("saleTotal").toDouble());
    EXPECT_TRUE(result.value("report").toString().contains(QString::number(sales, 'f', 2)))
            << result.value("report").toString().toStdString();
}

// --- the terminal's part, run by the test above -------------------------------

using demorun::kWaitMs;
using demorun::shownWidget;
using demorun::tap;
using demorun::tapProduct;
using demorun::waitShown;

bool landsOn(const QString &location)
{
    return QTest::qWaitFor(
            [&] { return TerminalServices::current().router().location() == location; }, kWaitMs);
}

// The print centre on `tab`, pushed over the selling screen as the settings hub does.
void openPrintCenter(int tab, PrintCenterScreen *&screen)
{
    AppRouter &router = TerminalServices::current().router();
    router.go(QStringLiteral("/pos"));
    ASSERT_TRUE(landsOn(QStringLiteral("/pos")));
    const QString location = QStringLiteral("/settings/print-center?tab=%1").arg(tab);
    router.push(location);
    ASSERT_TRUE(landsOn(location));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                screen = shownWidget<PrintCenterScreen>(QStringLiteral("printCenterScreen"));
                return screen && screen->currentTab() == tab;
            },
            kWaitMs));
}

// Adds one product of the breakfast category (none of them has modifiers) to the cart.
void addBreakfast(PosScreen &pos, const QString &product)
{
    CatalogColumn &catalog = *pos.catalog();
    if (auto *home = qobject_cast<CategoryCardGrid *>(catalog.viewWidget())) {
        CategoryGridView *categories = home->view();
        ASSERT_TRUE(QTest::qWaitFor(
                [&] { return !categories->cardRect("card-cat_breakfast").isEmpty(); }, kWaitMs));
        tap(categories->viewport(), categories->cardRect("card-cat_breakfast").center());
    }
    const qsizetype before = pos.cart().state().items.size();
    ASSERT_NO_FATAL_FAILURE(tapProduct(catalog, product));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pos.cart().state().items.size() == before + 1; },
                                kWaitMs));
}

QByteArray connectionHolding(const FakeRawPrinter &printer, const QByteArray &part)
{
    for (const QByteArray &bytes : printer.connections())
        if (bytes.contains(part))
            return bytes;
    return {};
}

QList<OrderEntity> localOrders()
{
    return waitOrThrow(TerminalServices::current().database().orders().select(Query{}));
}

TEST(PrintCenterSession, ManagerDesignsCashierSellsKitchenFailsAndIsPrintedAgain)
{
    if (!qEnvironmentVariableIsSet(kSessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by PrintCenterE2E";

    TerminalServices &services = TerminalServices::current();
    AuthService &auth = services.authService();
    std::unique_ptr<demorun::DemoTerminal> terminal;
    ASSERT_NO_FATAL_FAILURE(demorun::openDemoTerminal(services, terminal));
    AppRouter &router = TerminalServices::current().router();

    FakeRawPrinter receipts;
    auto kitchen = std::make_unique<FakeRawPrinter>();
    const quint16 kitchenPort = kitchen->port();
    ASSERT_NO_FATAL_FAILURE(demorun::printTo(*kitchen, receipts));
    SyncService &sync = TerminalServices::current().sync();
    AppDatabase &db = TerminalServices::current().database();

    // The manager turns the double total off and writes a footer on the
    // receipt tab, and saves.
    ASSERT_NO_FATAL_FAILURE(demorun::signInWithPin(auth, demorun::kManagerPin));
    waitOrThrow(sync.syncNow());
    PrintCenterScreen *centre = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPrintCenter(2, centre));
    ASSERT_TRUE(waitShown(QStringLiteral("receiptDoubleTotal")));
    auto *doubleTotal = shownWidget<ToggleSwitch>(QStringLiteral("receiptDoubleTotal"));
    ASSERT_TRUE(doubleTotal->isChecked()) << "a double total is printed until it is switched off";
    doubleTotal->click();
    auto *footer = shownWidget<QLineEdit>(QStringLiteral("receiptFooter"));
    ASSERT_NE(footer, nullptr);
    footer->selectAll();
    footer->insert(kFooter); // what an input method types
    ASSERT_EQ(footer->text(), kFooter);
    tap(shownWidget(QStringLiteral("receiptSave")));
    SettingsService &settings = TerminalServices::current().settings();
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return settings.state().footerMessage == kFooter
                        && !settings.state().receiptShowDoubleTotal;
            },
            kWaitMs));

    // A cashier sends an omelette for table 1, then takes it in cash with
    // the receipt.
    ASSERT_NO_FATAL_FAILURE(demorun::signInWithPin(auth, demorun::kCashierPin));
    std::unique_ptr<PosScreen> pos;
    ASSERT_NO_FATAL_FAILURE(demorun::showSellingScreen(auth, terminal->posServices(), pos));
    CartNotifier &cart = pos->cart();
    ASSERT_NO_FATAL_FAILURE(addBreakfast(*pos, QStringLiteral("Omlet")));
    cart.setTable(QStringLiteral("tbl_salon_1"));
    QWidget *send = pos->cartPanel()->findChild<QWidget *>(QStringLiteral("cartSend"));
    tap(send);
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return cart.state().isEmpty() && kitchen->finishedCount() == 1; }, kWaitMs))
            << "the omelette's ticket did not print";
    ASSERT_NO_FATAL_FAILURE(demorun::pushEverything(sync));
    const OrderEntity sale = localOrders().first();
    std::optional<std::optional<bool>> paid;
    showPaymentDialog(
            pos.get(), sale, [&](std::optional<bool> outcome) { paid = outcome; },
            livePaymentDialogDeps(pos->data(), TerminalServices::current().orderService(),
                                  paymentServicesOf(TerminalServices::current())));
    ASSERT_TRUE(waitShown(QStringLiteral("paymentMethod_CASH")));
    tap(shownWidget(QStringLiteral("paymentMethod_CASH")));
    tap(shownWidget(QStringLiteral("paymentCompleteAndPrint")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paid.has_value(); }, kWaitMs));
    ASSERT_EQ(*paid, std::optional<bool>(true));
    const QByteArray footerOnPaper = PrintText::ascii(kFooter).toLatin1();
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !connectionHolding(receipts, footerOnPaper).isEmpty(); }, kWaitMs))
            << "no receipt with the footer reached the receipt printer";
    const QByteArray receipt = connectionHolding(receipts, footerOnPaper);
    EXPECT_EQ(receipt.count(PrintText::ascii(QStringLiteral("CƏMİ")).toLatin1()), 1)
            << receipt.toStdString();
    EXPECT_FALSE(receipt.contains(PrintText::ascii(QStringLiteral("YEKUN")).toLatin1()))
            << "the double total was switched off: " << receipt.toStdString();
    ASSERT_NO_FATAL_FAILURE(demorun::pushEverything(sync));

    // The kitchen printer is off: table 2's ticket fails and waits in the journal.
    // Its port stays held, so no other test's listener answers there meanwhile.
    kitchen.reset();
    kitchen = std::make_unique<FakeRawPrinter>(
            FakeRawPrinter::Options{.mode = FakeRawPrinterMode::refuse, .port = kitchenPort});
    ASSERT_NO_FATAL_FAILURE(addBreakfast(*pos, QStringLiteral("Qayğanaq")));
    cart.setTable(QStringLiteral("tbl_salon_2"));
    tap(send);
    PrintJournal &journal = programPrintJournal();
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return cart.state().isEmpty() && journal.failedCount() == 1; }, kWaitMs));
    const QByteArray failedTicket = journal.failed().first().bytes;
    ASSERT_FALSE(failedTicket.isEmpty());
    pos.reset();

    // The manager finds it on the badge, brings the printer back and sends
    // everything again: the same bytes print, and the lines count as sent.
    ASSERT_NO_FATAL_FAILURE(demorun::signInWithPin(auth, demorun::kManagerPin));
    ASSERT_NO_FATAL_FAILURE(openPrintCenter(4, centre));
    auto *badge = centre->findChild<DataLabel *>(QStringLiteral("printCenterBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), QStringLiteral("1"));
    kitchen.reset();
    kitchen = std::make_unique<FakeRawPrinter>(FakeRawPrinter::Options{.port = kitchenPort});
    auto *retry = centre->findChild<QAbstractButton *>(QStringLiteral("pcRetryAll"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("Hamısını təkrar göndər"));
    tap(retry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return kitchen->finishedCount() == 1; }, kWaitMs));
    EXPECT_EQ(kitchen->connections().first(), failedTicket);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !badge->isVisible(); }, kWaitMs));
    EXPECT_EQ(journal.failedCount(), 0);
    std::optional<OrderEntity> table2;
    for (const OrderEntity &order : localOrders())
        if (order.tableId() == QStringLiteral("tbl_salon_2"))
            table2 = order;
    ASSERT_TRUE(table2.has_value());
    for (const OrderItemEntity &line : waitOrThrow(db.getOrderItems(table2->id())))
        EXPECT_EQ(line.status(), QStringLiteral("SENT")) << line.productName().toStdString();

    // The next Send of table 2 prints its new line alone.
    ASSERT_NO_FATAL_FAILURE(demorun::showSellingScreen(auth, terminal->posServices(), pos));
    ASSERT_NO_FATAL_FAILURE(addBreakfast(*pos, QStringLiteral("Bal-qaymaq")));
    cart.setTable(QStringLiteral("tbl_salon_2"));
    send = pos->cartPanel()->findChild<QWidget *>(QStringLiteral("cartSend"));
    tap(send);
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return cart.state().isEmpty() && kitchen->finishedCount() == 2; }, kWaitMs));
    const QByteArray nextTicket = kitchen->connections().at(1);
    EXPECT_TRUE(nextTicket.contains(PrintText::ascii(QStringLiteral("Bal-qaymaq")).toLatin1()))
            << nextTicket.toStdString();
    EXPECT_FALSE(nextTicket.contains(PrintText::ascii(QStringLiteral("Qayğanaq")).toLatin1()))
            << "the ticket printed again from the journal was printed a second time";
    EXPECT_EQ(kitchen->connectionCount(), 2);
    pos.reset();

    // The events tab lists the server's print events of today.
    ASSERT_NO_FATAL_FAILURE(openPrintCenter(5, centre));
    auto *events = qobject_cast<PrintEventsTab *>(centre->tabContent(5));
    ASSERT_NE(events, nullptr);
    const auto rowsShown = [&] {
        return centre->findChildren<DataLabel *>(QStringLiteral("pcEventTitle"));
    };
    const auto triggersShown = [&] {
        QStringList triggers;
        for (DataLabel *label : centre->findChildren<DataLabel *>(QStringLiteral("pcEventTrigger")))
            triggers << label->text();
        return triggers;
    };
    // The prints' records reach the server on their own; the tab is refreshed until all four are
    // there.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (events->loading())
                    return false;
                if (rowsShown().size() >= 4)
                    return true;
                if (auto *refresh =
                            centre->findChild<QAbstractButton *>(QStringLiteral("pcEventsRefresh")))
                    refresh->click();
                return false;
            },
            kWaitMs))
            << triggersShown().join(", ").toStdString();
    EXPECT_EQ(triggersShown().count(QStringLiteral("Lokal göndərmə")), 3)
            << triggersShown().join(", ").toStdString();
    QJsonArray shownEvents;
    for (DataLabel *title : rowsShown())
        shownEvents.append(title->text());

    // The day report, printed now on the receipt printer.
    const int receiptsBefore = receipts.finishedCount();
    centre->findChild<QTabBar *>(QStringLiteral("printCenterTabs"))->setCurrentIndex(6);
    auto *printNow = centre->findChild<QAbstractButton *>(QStringLiteral("pcPrintNow"));
    ASSERT_NE(printNow, nullptr);
    EXPECT_EQ(printNow->text(), QStringLiteral("İndi çap et"));
    tap(printNow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receipts.finishedCount() == receiptsBefore + 1; },
                                kWaitMs));
    const QByteArray report = receipts.connections().last();
    const OrderEntity stored = *waitOrThrow(
            db.orders().getSingleOrNull(db.orders().col(QStringLiteral("id")).eq(sale.id())));
    EXPECT_TRUE(report.contains(QString::number(stored.totalAmount(), 'f', 2).toLatin1()))
            << report.toStdString();

    // The service mode: the manager chooses its password, and both
    // configured printers show ready.
    router.push(QStringLiteral("/settings/service-mode"));
    ASSERT_TRUE(landsOn(QStringLiteral("/settings/service-mode")));
    ServiceModeScreen *service = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                service = shownWidget<ServiceModeScreen>(QStringLiteral("serviceModeScreen"));
                return service && service->stage() == ServiceModeScreen::Stage::setPassword;
            },
            kWaitMs));
    QTest::keyClicks(service->findChild<QLineEdit *>(QStringLiteral("svcPassword")),
                     QStringLiteral("4321"));
    QTest::keyClicks(service->findChild<QLineEdit *>(QStringLiteral("svcPasswordRepeat")),
                     QStringLiteral("4321"));
    tap(service->findChild<QWidget *>(QStringLiteral("svcGateSubmit")));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return service->stage() == ServiceModeScreen::Stage::unlocked; }, kWaitMs));
    ServicePrinterTab *printers = service->panel()->printerTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !printers->isBusy() && !printers->rows().isEmpty(); },
                                kWaitMs));
    // The history screen's buttons are listed unset; every set destination is ready.
    QStringList configured;
    for (const PrintDestination &row : printers->rows()) {
        if (row.isEmpty())
            continue;
        configured << row.rawTarget;
        ASSERT_TRUE(row.probe.has_value()) << row.rawTarget.toStdString();
        EXPECT_TRUE(row.probe->ok)
                << row.rawTarget.toStdString() << ": " << row.probe->summary.toStdString();
    }
    EXPECT_EQ(configured,
              (QStringList{QStringLiteral("network:127.0.0.1:%1").arg(receipts.port()),
                           QStringLiteral("network:127.0.0.1:%1").arg(kitchenPort)}));

    QFile result(qEnvironmentVariable(kResultVariable));
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write(QJsonDocument(QJsonObject{{"saleId", stored.serverId().value_or(QString())},
                                           {"saleTotal", stored.totalAmount()},
                                           {"shownEvents", shownEvents},
                                           {"report", QString::fromLatin1(report)}})
                         .toJson());
    router.go(QStringLiteral("/pos"));
    QCoro::waitFor(auth.logout(false));
}

} // namespace
