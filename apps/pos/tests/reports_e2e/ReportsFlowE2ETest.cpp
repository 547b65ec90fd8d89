// The reports through the program's own widgets against the demo back end: a
// cashier sells two orders at the till (one in cash, one by card); the owner
// opens Reports from the launcher and sees the two orders' sums, the Z-report
// of the day the same, and prints the report to a raw printer listening on this
// machine, whose bytes are decoded back to their lines.
//
// The terminal's services learn the server address once per process, so the
// terminal's part runs in a second run of this program (in Asia/Baku, the
// restaurant's zone) pointed at the back end this test started; the server's
// own record of the two orders is then checked from here.
#include "core/app/TerminalServices.h"
#include "fixtures/OwnerServices.h"
#include "core/auth/AuthService.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/router/AppRouter.h"
#include "core/settings/SettingsService.h"
#include "core/sync/SyncService.h"
#include "features/app/FeatureModules.h"
#include "features/app/FrameAssembly.h"
#include "features/app/VelmoraApp.h"
#include "features/dashboard/DashboardScreen.h"
#include "features/dashboard/ModuleCard.h"
#include "features/module/FeatureRegistry.h"
#include "features/catalog/PicturePicker.h"
#include "features/payment/PaymentDialog.h"
#include "features/pos/PosScreen.h"
#include "features/reports/ReportPrintDialog.h"
#include "features/reports/ReportsScreen.h"
#include "features/reports/ZReportPage.h"
#include "platform/i18n/keys/dashboard.h"
#include "uikit/AppDialog.h"
#include "uikit/DataLabel.h"

#include "DemoBackendProcess.h"
#include "EscPosDecoder.h"
#include "FakeRawPrinter.h"
#include "TaskWait.h"
#include "fixtures/DemoTerminalRun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// Follows two sales from the till to the reports and the printer, in two processes. The outer test
// starts the server, runs the session test in a second process and waits for a JSON file from it.
// The session sells, reads the labels on the reports pages, prints, and writes that file as its
// last check-point: server ids, totals, label texts and printed lines. The outer test then fetches
// each order by its id and holds the server's totals against those texts. The first variable marks
// the second run, the second one carries the path of the result file.
const char *const kFlowSessionVariable = "VELMORA_REPORTS_FLOW_E2E_SESSION";
const char *const kFlowResultVariable = "VELMORA_REPORTS_FLOW_E2E_RESULT";

// QString::number writes a dot and no thousands separator in any locale, so the text can be
// compared with the labels character by character.
QString flowMoney(double amount)
{
    return QString::number(amount, 'f', 2) + QStringLiteral(" ₼");
}

TEST(ReportsFlowE2E, CashierSellsOwnerSeesTheSumsAndPrintsTheReport)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resultPath = dir.filePath(QStringLiteral("result.json"));
    // The terminal runs on the restaurant's wall clock, which the demo reads
    // its zone-less bounds in.
    const QByteArray zoneBefore = qgetenv("TZ");
    // Kept apart from the value because qgetenv returns an empty array both for an unset variable
    // and for one set to nothing, and the two are restored differently.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Asia/Baku");
    // Called while TZ is changed, so that the second run inherits the restaurant's zone.
    demorun::runTerminalPart(demo, QStringLiteral("ReportsFlowSession.*"), kFlowSessionVariable,
                             kFlowResultVariable, resultPath, 240000);
    // Put back before the first check that can leave the test, so that a failed session does not
    // leave this process in the other zone.
    if (hadZone)
        qputenv("TZ", zoneBefore);
    else
        qunsetenv("TZ");
    // A fatal failure inside the helper returns from the helper alone, so it has to be asked for
    // here before the result is read.
    ASSERT_FALSE(HasFatalFailure());
    QFile file(resultPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the terminal's run left no result";
    // Text that does not parse gives an empty object, which then fails on the number of sales
    // below.
    const QJsonObject result = QJsonDocument::fromJson(file.readAll()).object();

    // The server holds both orders paid, with the totals the terminal summed.
    const QString owner = demo.signIn(QStringLiteral("1111"));
    const QJsonArray sales = result.value("sales").toArray();
    ASSERT_EQ(sales.size(), 2);
    // Added up in whole qəpik, so the sum of the two orders carries no rounding error into the
    // texts compared below.
    qint64 serverSum = 0;
    for (const QJsonValue &sale : sales) {
        const QString id = sale.toObject().value("serverId").toString();
        // An empty id would ask for the address of the order list instead of one order.
        ASSERT_FALSE(id.isEmpty());
        const DemoBackendProcess::Reply reply =
                demo.request("GET", QStringLiteral("/orders/") + id, {}, owner);
        ASSERT_EQ(reply.status, 200);
        const QJsonObject order = reply.body.toObject().value("data").toObject();
        EXPECT_EQ(order.value("status").toString(), QStringLiteral("PAID"));
        // Compared as whole qəpik, since the terminal's and the server's doubles may differ in
        // their last digits.
        EXPECT_EQ(std::llround(order.value("totalAmount").toDouble() * 100),
                  std::llround(sale.toObject().value("total").toDouble() * 100));
        serverSum += std::llround(order.value("totalAmount").toDouble() * 100);
    }
    // The expected texts come from the server's totals, not from the terminal's, so both the
    // reports page and the Z-report are tied to what the server holds.
    const QString sum = flowMoney(serverSum / 100.0);
    EXPECT_EQ(result.value("shownRevenue").toString(), sum);
    EXPECT_EQ(result.value("shownZRevenue").toString(), sum);
    EXPECT_EQ(result.value("shownPaidOrders").toString(), QStringLiteral("2"));
    // The printout writes AZN where the screen shows the ₼ sign.
    const QString printedRevenue = QString::number(serverSum / 100.0, 'f', 2) + " AZN";
    bool revenuePrinted = false;
    // One matching line is enough. Just the start and the end of a line are compared, so the
    // padding between label and amount does not matter.
    for (const QJsonValue &line : result.value("printedLines").toArray())
        revenuePrinted = revenuePrinted
                || (line.toString().startsWith(QStringLiteral("Dovriyye"))
                    && line.toString().endsWith(printedRevenue));
    EXPECT_TRUE(revenuePrinted)
            << QJsonDocument(result.value("printedLines").toArray()).toJson().toStdString();
}

// --- the terminal's part, run by the test above -------------------------------

using demorun::kWaitMs;
using demorun::shownWidget;
using demorun::tap;
using demorun::waitShown;

// The steps depend on one another: window and printers are ready before the cashier sells, and
// both sales are finished before the owner signs in to read them. Fatal checks end the test before
// the result file is written, and the outer test reports its absence.
TEST(ReportsFlowSession, CashierSellsTwoOrdersOwnerReadsAndPrintsTheReport)
{
    if (!qEnvironmentVariableIsSet(kFlowSessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by ReportsFlowE2E";

    TerminalServices &services = TerminalServices::current();
    AuthService &auth = services.authService();
    // QCoro::waitFor runs the event loop until the task has finished, so each of these steps is
    // complete before the next one begins.
    ASSERT_TRUE(QCoro::waitFor(auth.checkBrand(QStringLiteral("velmora-demo"))));
    ASSERT_TRUE(QCoro::waitFor(auth.loginWithEmail(QStringLiteral("owner@velmora-demo.test"),
                                                   QStringLiteral("demo1234"))));
    // The assembly, the picker and the features are declared before the window, so they are
    // destroyed after it and outlive the widgets that use them.
    FrameAssembly assembly(services.frameServices());
    FileDialogPicker pictures;
    FeatureRegistry features;
    features.install(featureModules(assembly.frame(), services.featureServices(), pictures,
                                    assembly.pictures()));
    AppRouter &router = TerminalServices::current().router();
    router.go(QStringLiteral("/login"));
    VelmoraApp root(router, services.designScale(), services.settings(), assembly.frame());
    root.resize(1366, 768);
    root.show();
    // The helpers used further down look for visible widgets, so the window has to be on screen
    // before anything is tapped.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));

    FakeRawPrinter kitchen;
    FakeRawPrinter receipts;
    // A printer of its own for the report, so that its bytes cannot be confused with kitchen
    // tickets or receipts.
    FakeRawPrinter reportPrinter;
    ASSERT_NO_FATAL_FAILURE(demorun::printTo(kitchen, receipts));
    // Read after printTo, because the update below writes back the whole state: a copy taken
    // earlier would undo a change made in between.
    HardwareConfig hardware = TerminalServices::current().hardwareConfig().state();
    // The port is the one the listening printer got, so the target is put together at run time.
    hardware.reportsPrinterTarget =
            QStringLiteral("network:127.0.0.1:%1").arg(reportPrinter.port());
    ASSERT_TRUE(waitOrThrow(TerminalServices::current().hardwareConfig().update(hardware)));
    SettingsService &settings = TerminalServices::current().settings();
    // With hours 0 to 24 the report of today covers the whole day, and the sales fall into it at
    // whatever hour the test runs.
    waitOrThrow(
            settings.update(settings.state().copyWith({.reportHourFrom = 0, .reportHourTo = 24})));

    // The cashier sells an omelette in cash and a scrambled egg by card.
    ASSERT_NO_FATAL_FAILURE(demorun::signInWithPin(auth, QStringLiteral("3333")));
    waitOrThrow(TerminalServices::current().sync().syncNow());
    CustomerSearchDialog customerPicker(customerPickerServicesOf(services));
    const std::shared_ptr<SellingScreenData> selling = assembly.frame().sellingData();
    // The second function holds its own shared pointer to the selling data and so keeps it alive;
    // the first holds the router by reference.
    LiveCatalogEditors catalogEditors([&router](const QString &location) { router.push(location); },
                                      [selling] { return selling; },
                                      ownerCatalogEditorServices(pictures, assembly.pictures()));
    // Filled by the helper below. The sales need the screen, and it is closed by hand once they
    // are done.
    std::unique_ptr<PosScreen> pos;
    ASSERT_NO_FATAL_FAILURE(
            demorun::showSellingScreen(auth,
                                       {.session = assembly.session(),
                                        .data = *selling,
                                        .display = assembly.display(),
                                        .customerPicker = customerPicker,
                                        .catalogEditors = catalogEditors,
                                        .notifications = services.featureServices().notifications,
                                        .topBar = topBarServicesOf(services),
                                        .salesChannels = services.salesChannels(),
                                        .categoryOrder = services.sync().categoryOrder(),
                                        .loyaltySettlement = services.loyaltySettlement(),
                                        .payment = paymentServicesOf(services),
                                        .program = sellingServicesOf(services, assembly.pictures()),
                                        .api = services.apiClient()},
                                       pos));
    // Both are filled by sellAtTable and stay in use to the end: their totals are compared with
    // the screens and the printout, their server ids go into the result.
    OrderEntity cash;
    OrderEntity card;
    ASSERT_NO_FATAL_FAILURE(demorun::sellAtTable(
            *pos, kitchen,
            {QStringLiteral("Omlet"), QStringLiteral("tbl_salon_1"), QStringLiteral("CASH")},
            cash));
    // A different table and another payment method, so the two sales stay separate orders and each
    // has a payment row of its own.
    ASSERT_NO_FATAL_FAILURE(demorun::sellAtTable(
            *pos, kitchen,
            {QStringLiteral("Qayğanaq"), QStringLiteral("tbl_salon_2"), QStringLiteral("CARD")},
            card));
    // The cashier's screen is gone before the owner signs in, and before the objects lent to it go
    // out of scope.
    pos.reset();
    const double sum = cash.totalAmount() + card.totalAmount();
    // Without these two checks, sales of 0.00 would match empty reports and the test would pass
    // without having shown anything.
    ASSERT_GT(cash.totalAmount(), 0);
    ASSERT_GT(card.totalAmount(), 0);

    // The owner opens Reports from the launcher.
    ASSERT_NO_FATAL_FAILURE(demorun::signInWithPin(auth, QStringLiteral("1111")));
    router.go(QStringLiteral("/dashboard"));
    ASSERT_TRUE(demorun::landsOn(QStringLiteral("/dashboard")));
    ModuleCard *reportsCard = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Looked up anew on each round, because the launcher may not be on screen yet when
                // the waiting starts.
                auto *launcher = shownWidget<DashboardScreen>(QStringLiteral("dashboardScreen"));
                if (!launcher)
                    return false;
                // The card is found by its translated title, so the search works in whichever
                // language the terminal is using, and a hidden card is passed over.
                for (ModuleCard *card : launcher->cards())
                    if (card->module().title == t(tr::dashboardReportsTitle) && card->isVisible())
                        reportsCard = card;
                return reportsCard != nullptr;
            },
            kWaitMs));
    tap(reportsCard);
    ASSERT_TRUE(demorun::landsOn(QStringLiteral("/reports")));
    ReportsScreen *reports = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                reports = shownWidget<ReportsScreen>(QStringLiteral("reportsScreen"));
                // Being on the page is not enough: the labels are read once loading has ended and
                // there are figures to show.
                return reports && !reports->loading() && reports->bundle().has_value();
            },
            kWaitMs));
    // The page opens on today without a choice being made, which is the day the two sales belong
    // to.
    EXPECT_EQ(reports->period().range, ReportRange::today);
    // The text is kept as shown, since it also goes into the result for the outer test to compare
    // with the server's sum.
    const QString shownRevenue = demorun::shownLabel(reports, QStringLiteral("kpiRevenueValue"));
    const QString shownPaidOrders = demorun::shownLabel(reports, QStringLiteral("kpiOrdersValue"));
    EXPECT_EQ(shownRevenue, flowMoney(sum));
    EXPECT_EQ(shownPaidOrders, QStringLiteral("2"));
    // Each payment method carries its own order's sum.
    const auto expectPaymentRows = [&](QWidget *page) {
        // Runs on the reports page and on the Z-report alike, as both name their payment rows
        // after the method.
        for (const auto &[method, order] :
             {std::pair<QString, const OrderEntity *>{QStringLiteral("CASH"), &cash},
              std::pair<QString, const OrderEntity *>{QStringLiteral("CARD"), &card}}) {
            QWidget *row = page->findChild<QWidget *>(QStringLiteral("reportPayment_") + method);
            // Inside a lambda a failed ASSERT leaves the lambda and not the test; that is why the
            // calls are wrapped in ASSERT_NO_FATAL_FAILURE.
            ASSERT_NE(row, nullptr) << method.toStdString();
            QStringList texts;
            for (DataLabel *label : row->findChildren<DataLabel *>())
                texts << label->text();
            // One of the row's labels has to be exactly this amount; the texts of all of them are
            // listed when none is.
            EXPECT_TRUE(texts.contains(flowMoney(order->totalAmount())))
                    << method.toStdString() << ": " << texts.join(" | ").toStdString();
        }
    };
    ASSERT_NO_FATAL_FAILURE(expectPaymentRows(reports));

    // The Z-report of today shows the same.
    tap(reports->findChild<QWidget *>(QStringLiteral("reportsZEntry")));
    ZReportPage *z = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                z = shownWidget<ZReportPage>(QStringLiteral("zReportPage"));
                // The same condition as for the reports page: shown, finished loading, and holding
                // a report.
                return z && !z->loading() && z->report().has_value();
            },
            kWaitMs));
    // Both pages use this object name for their revenue, so the search starts from the Z-report
    // page.
    const QString shownZRevenue = demorun::shownLabel(z, QStringLiteral("kpiRevenueValue"));
    EXPECT_EQ(shownZRevenue, flowMoney(sum));
    EXPECT_EQ(demorun::shownLabel(z, QStringLiteral("kpiOrdersValue")), QStringLiteral("2"));
    ASSERT_NO_FATAL_FAILURE(expectPaymentRows(z));
    EXPECT_EQ(demorun::shownLabel(z, QStringLiteral("zReportDate")),
              QDate::currentDate().toString(Qt::ISODate));
    tap(z->findChild<QWidget *>(QStringLiteral("zReportBack")));
    // The print button belongs to the reports page, so its bar has to be back on screen before the
    // tap.
    ASSERT_TRUE(waitShown(QStringLiteral("reportsTopBar")));

    // The report on the thermal printer.
    tap(shownWidget(QStringLiteral("reportsPrint")));
    AppDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Cleared on each round, so that the pointer comes from the latest search and not
                // from a dialog found earlier.
                dialog = nullptr;
                // The dialog is searched for among all the program's widgets and recognised by the
                // object name of its content, as another dialog could be open at the same time.
                for (QWidget *w : QApplication::allWidgets())
                    if (auto *d = qobject_cast<AppDialog *>(w); d && d->isVisible() && d->content()
                        && d->content()->objectName() == QStringLiteral("reportPrintDialog"))
                        dialog = d;
                return dialog != nullptr;
            },
            kWaitMs));
    // The cast relies on the object name matched above.
    auto *content = static_cast<ReportPrintDialog *>(dialog->content());
    // Thermal is already chosen when the dialog opens, so the print action is tapped straight
    // away.
    EXPECT_EQ(content->format(), ReportPrintFormat::thermal);
    tap(content->findChild<QWidget *>(QStringLiteral("reportPrintAction")));
    // Waits for a finished connection and not just an open one, so the bytes decoded below are the
    // whole report. The count of 1 also means it was sent once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reportPrinter.finishedCount() == 1; }, kWaitMs))
            << "the report did not reach its printer";
    const QStringList lines = printedLines(reportPrinter.connections().first());
    // True if some printed line begins with the label and ends with the amount, whatever padding
    // lies between them.
    const auto printed = [&lines](const QString &start, double amount) {
        const QString end = QString::number(amount, 'f', 2) + QStringLiteral(" AZN");
        return std::any_of(lines.begin(), lines.end(), [&](const QString &l) {
            return l.startsWith(start) && l.endsWith(end);
        });
    };
    EXPECT_TRUE(printed(QStringLiteral("Dovriyye"), sum)) << lines.join('\n').toStdString();
    // The number in brackets is the count of payments by that method: one sale in cash, one by
    // card.
    EXPECT_TRUE(printed(QStringLiteral("CASH (1)"), cash.totalAmount()))
            << lines.join('\n').toStdString();
    EXPECT_TRUE(printed(QStringLiteral("CARD (1)"), card.totalAmount()))
            << lines.join('\n').toStdString();
    // The receipt printer opened the drawer for the cash sale; the report is not its.
    for (const QByteArray &bytes : receipts.connections())
        EXPECT_FALSE(bytes.contains("SATIS HESABATI")) << "the report reached the receipt printer";

    // Written after the fatal checks. EXPECT failures do not keep it from being written, so the
    // outer test can still compare the server's figures.
    QFile out(qEnvironmentVariable(kFlowResultVariable));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(QJsonObject{{"sales",
                                         QJsonArray{QJsonObject{{"serverId", *cash.serverId()},
                                                                {"total", cash.totalAmount()}},
                                                    QJsonObject{{"serverId", *card.serverId()},
                                                                {"total", card.totalAmount()}}}},
                                        {"shownRevenue", shownRevenue},
                                        {"shownPaidOrders", shownPaidOrders},
                                        {"shownZRevenue", shownZRevenue},
                                        {"printedLines", QJsonArray::fromStringList(lines)}})
                      .toJson());
    router.go(QStringLiteral("/pos"));
    QCoro::waitFor(auth.logout(false));
}

} // namespace
