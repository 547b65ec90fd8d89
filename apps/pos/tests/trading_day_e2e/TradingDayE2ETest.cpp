// A whole trading day through the program's own widgets against the demo
// back end. The cashier sells three orders at the till: one in cash with a
// line discount, one by card with a tip, one to take away. The owner opens
// Reports from the launcher and every figure there is the sum this test makes
// of the terminal's own store; the Z-report agrees, and reading it twice
// changes nothing on the server; the report printed on a raw printer decodes
// to the same revenue. The owner then records an expense whose first answer
// is lost, and reads the audit: both sign-ins, the expense, both sessions, no
// PIN anywhere, and the saved CSV is the server's own answer.
//
// The terminal's services learn the server address once per process, so the
// terminal's part runs in a second run of this program; both run on the
// restaurant's clock (Asia/Baku). The server's record is checked from here.
#include "core/app/TerminalServices.h"
#include "core/audit/AuditService.h"
#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/router/AppRouter.h"
#include "core/settings/SettingsService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "core/sync/SyncService.h"
#include "features/audit/AuditDetailDialog.h"
#include "features/audit/AuditScreen.h"
#include "features/pos/cart/CartLineRow.h"
#include "features/reports/ReportPrintDialog.h"
#include "features/reports/ReportsScreen.h"
#include "features/reports/ZReportPage.h"
#include "platform/i18n/keys/dashboard.h"

#include "DemoBackendProcess.h"
#include "EscPosDecoder.h"
#include "FakeRawPrinter.h"
#include "TaskWait.h"
#include "fixtures/DemoTerminalRun.h"
#include "fixtures/ProgramServices.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

const char *const kDaySessionVariable = "VELMORA_TRADING_DAY_E2E_SESSION";
const char *const kDayResultVariable = "VELMORA_TRADING_DAY_E2E_RESULT";

qint64 dayQepik(double amount)
{
    return std::llround(amount * 100);
}

QString dayMoney(qint64 qepik)
{
    return QString::number(qepik / 100.0, 'f', 2) + QStringLiteral(" ₼");
}

TEST(TradingDayE2E, ThreeSalesReportsAnExpenseAndTheAuditAddUp)
{
    DemoBackendProcess demo({{QStringLiteral("TZ"), QStringLiteral("Asia/Baku")}});
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const QDateTime started = QDateTime::currentDateTimeUtc();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resultPath = dir.filePath(QStringLiteral("result.json"));
    const QByteArray zoneBefore = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Asia/Baku");
    demorun::runTerminalPart(demo, QStringLiteral("TradingDaySession.*"), kDaySessionVariable,
                             kDayResultVariable, resultPath, 300000);
    if (hadZone)
        qputenv("TZ", zoneBefore);
    else
        qunsetenv("TZ");
    ASSERT_FALSE(HasFatalFailure());
    QFile file(resultPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the terminal's run left no result";
    const QJsonObject result = QJsonDocument::fromJson(file.readAll()).object();

    // The server holds the three orders paid, with the terminal's totals; the
    // cash order keeps its line discount.
    const QString owner = demo.signIn(demorun::kOwnerPin);
    const QJsonObject sales = result.value("sales").toObject();
    ASSERT_EQ(sales.size(), 3);
    for (const QString &which : sales.keys()) {
        SCOPED_TRACE(which.toStdString());
        const QJsonObject sale = sales.value(which).toObject();
        const DemoBackendProcess::Reply reply = demo.request(
                "GET", QStringLiteral("/orders/") + sale.value("serverId").toString(), {}, owner);
        ASSERT_EQ(reply.status, 200);
        const QJsonObject order = reply.body.toObject().value("data").toObject();
        EXPECT_EQ(order.value("status").toString(), QStringLiteral("PAID"));
        EXPECT_EQ(dayQepik(order.value("totalAmount").toDouble()),
                  dayQepik(sale.value("total").toDouble()));
        EXPECT_EQ(order.value("orderType").toString(), sale.value("orderType").toString());
        // The tip is the server's alone: the terminal queues it and keeps no copy.
        EXPECT_EQ(dayQepik(order.value("tipAmount").toDouble()),
                  which == QLatin1String("card") ? 200 : 0);
        if (which == QLatin1String("cash")) {
            const QJsonArray items = order.value("items").toArray();
            ASSERT_EQ(items.size(), 1);
            EXPECT_EQ(items.first().toObject().value("discountPercent").toDouble(), 10);
        }
    }

    // One expense of 1250 qəpik, though the first save's answers were lost.
    EXPECT_TRUE(QTest::qWaitFor(
            [&] { return demo.output().count("/expenses 201, answer dropped") == 2; }, 10000))
            << demo.output().toStdString();
    const QDateTime ended = QDateTime::currentDateTimeUtc();
    const DemoBackendProcess::Reply listed =
            demo.request("GET",
                         QStringLiteral("/expenses?from=%1&to=%2")
                                 .arg(started.addDays(-1).toString(Qt::ISODateWithMs),
                                      ended.addDays(1).toString(Qt::ISODateWithMs)),
                         {}, owner);
    ASSERT_EQ(listed.status, 200);
    const QJsonArray expenses = listed.body.toObject().value("data").toArray();
    ASSERT_EQ(expenses.size(), 1) << QJsonDocument(expenses).toJson().toStdString();
    const QJsonObject expense = expenses.first().toObject();
    EXPECT_EQ(dayQepik(expense.value("amount").toDouble()), 1250);
    EXPECT_EQ(expense.value("paymentMethod").toString(), QStringLiteral("CASH"));
    EXPECT_TRUE(expense.value("affectsCash").toBool());

    // The server's own Z-report of the day is what the terminal showed.
    const DemoBackendProcess::Reply z = demo.request(
            "GET", QStringLiteral("/reports/z-report/") + result.value("day").toString(), {},
            owner);
    ASSERT_EQ(z.status, 200);
    const QJsonObject summary =
            z.body.toObject().value("data").toObject().value("summary").toObject();
    EXPECT_EQ(dayQepik(summary.value("totalRevenue").toDouble()),
              result.value("revenueQepik").toInteger());
    EXPECT_EQ(summary.value("paidOrders").toInt(), 3);
}

// --- the terminal's part, run by the test above -------------------------------

using demorun::kWaitMs;
using demorun::shownWidget;
using demorun::tap;
using demorun::waitShown;

// The server's bytes for a GET with the signed-in user's token, as the
// terminal's own code would not read them.
QByteArray dayServerBytes(const QString &pathAndQuery)
{
    const QString token = QCoro::waitFor(programSecureStorage().read(SecureStoreKeys::kAccessToken))
                                  .value_or(QString());
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(qEnvironmentVariable("VELMORA_SERVER_URL") + pathAndQuery));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    (void)QTest::qWaitFor([&reply] { return reply->isFinished(); }, kWaitMs);
    // A refusal would make every comparison of these bytes hold.
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200)
            << pathAndQuery.toStdString();
    return reply->readAll();
}

// A 10 % discount on the cart's last line, through the line's own sheet.
void dayDiscountLastLine(PosScreen &pos)
{
    const QList<CartLineRow *> rows = pos.cartPanel()->lines()->rows();
    ASSERT_FALSE(rows.isEmpty());
    CartLineRow *row = rows.last();
    // The name's side of the row: the stepper and the bin take taps of their own.
    ASSERT_NO_FATAL_FAILURE(tap(row, QPoint(row->width() / 5, row->height() / 2)));
    ASSERT_NE(demorun::settledWidget(QStringLiteral("discountPreset10")), nullptr);
    ASSERT_NO_FATAL_FAILURE(tap(demorun::settledWidget(QStringLiteral("discountPreset10"))));
    ASSERT_NO_FATAL_FAILURE(tap(demorun::settledWidget(QStringLiteral("itemSave"))));
    ASSERT_TRUE(QTest::qWaitFor(
            [&pos] {
                const CartState &cart = pos.cart().state();
                return !cart.items.isEmpty() && cart.items.last().discountPercent == 10;
            },
            kWaitMs));
}

// A tip of 2.00 on the payment form.
void dayTip()
{
    ASSERT_NO_FATAL_FAILURE(tap(demorun::settledWidget(QStringLiteral("tipSwitch"))));
    ASSERT_NO_FATAL_FAILURE(tap(demorun::settledWidget(QStringLiteral("tipModeAmount"))));
    auto *amount = demorun::settledWidget<QLineEdit>(QStringLiteral("tipManualAmount"));
    ASSERT_NE(amount, nullptr);
    amount->clear();
    QTest::keyClicks(amount, QStringLiteral("2"));
}

// A take-away order of `product` paid in cash straight from the cart.
void daySellTakeaway(PosScreen &pos, const QString &product, OrderEntity &sold)
{
    AppDatabase &db = TerminalServices::current().database();
    ASSERT_TRUE(waitShown(QStringLiteral("orderTypeTakeaway")));
    ASSERT_NO_FATAL_FAILURE(tap(shownWidget(QStringLiteral("orderTypeTakeaway"))));
    ASSERT_TRUE(QTest::qWaitFor(
            [&pos] { return pos.cart().state().orderType == QLatin1String("TAKEAWAY"); }, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(demorun::addBreakfast(pos, product));
    ASSERT_NO_FATAL_FAILURE(tap(pos.cartPanel()->findChild<QWidget *>(QStringLiteral("cartPay"))));
    ASSERT_TRUE(waitShown(QStringLiteral("paymentMethod_CASH")));
    ASSERT_NO_FATAL_FAILURE(tap(shownWidget(QStringLiteral("paymentMethod_CASH"))));
    ASSERT_NO_FATAL_FAILURE(tap(shownWidget(QStringLiteral("paymentComplete"))));
    std::optional<OrderEntity> order;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const OrderEntity &o : waitOrThrow(db.orders().select(Query{})))
                    if (o.orderType() == QLatin1String("TAKEAWAY") && o.status() == "PAID")
                        order = o;
                return order.has_value();
            },
            kWaitMs))
            << "the take-away order was not paid";
    ASSERT_NO_FATAL_FAILURE(demorun::pushEverything(TerminalServices::current().sync()));
    sold = demorun::storedOrder(order->id());
    ASSERT_TRUE(sold.serverId().has_value());
}

// The texts of the data labels of the widget of that name under `page`.
QStringList dayRowTexts(QWidget *page, const QString &name)
{
    QStringList texts;
    for (QWidget *row : page->findChildren<QWidget *>(name))
        for (DataLabel *label : row->findChildren<DataLabel *>())
            texts << label->text();
    return texts;
}

// What the local store says the day's reports must show.
struct DayFigures
{
    qint64 revenue = 0;
    int paid = 0;
    QMap<QString, qint64> byMethod;
    QMap<QString, qint64> byType;
    QMap<QString, qint64> byProduct; // by name, each line after its discount
};

// The figures and the payment rows on a report page.
void dayExpectFigures(QWidget *page, const DayFigures &want)
{
    EXPECT_EQ(demorun::shownLabel(page, QStringLiteral("kpiRevenueValue")), dayMoney(want.revenue));
    EXPECT_EQ(demorun::shownLabel(page, QStringLiteral("kpiOrdersValue")),
              QString::number(want.paid));
    EXPECT_EQ(demorun::shownLabel(page, QStringLiteral("kpiAvgTicketValue")),
              dayMoney(std::llround(double(want.revenue) / want.paid)));
    EXPECT_EQ(demorun::shownLabel(page, QStringLiteral("kpiOpenValue")), QStringLiteral("0"));
    for (const QString &method : want.byMethod.keys()) {
        const QStringList texts = dayRowTexts(page, QStringLiteral("reportPayment_") + method);
        EXPECT_TRUE(texts.contains(dayMoney(want.byMethod.value(method))))
                << method.toStdString() << ": " << texts.join(" | ").toStdString();
    }
}

// The Z-report's order types: dine-in and take-away each with its own sum.
void dayExpectOrderTypes(ZReportPage *z, const DayFigures &want)
{
    const QStringList types = dayRowTexts(z, QStringLiteral("reportSalesType"));
    ASSERT_EQ(want.byType.size(), 2);
    for (const QString &type : want.byType.keys())
        EXPECT_TRUE(types.contains(dayMoney(want.byType.value(type))))
                << type.toStdString() << ": " << types.join(" | ").toStdString();
}

// The Z-report page on screen with a report loaded; null after kWaitMs.
ZReportPage *dayLoadedZReport()
{
    ZReportPage *z = nullptr;
    const bool loaded = QTest::qWaitFor(
            [&] {
                z = shownWidget<ZReportPage>(QStringLiteral("zReportPage"));
                return z && !z->loading() && z->report().has_value();
            },
            kWaitMs);
    return loaded ? z : nullptr;
}

// What the server holds of the day, read with the owner's token.
QByteArray dayServerState(const QString &day)
{
    const QDateTime from = QDate::fromString(day, Qt::ISODate).startOfDay().toUTC();
    const QString bounds = QStringLiteral("from=%1&to=%2")
                                   .arg(from.toString(Qt::ISODateWithMs),
                                        from.addDays(1).toString(Qt::ISODateWithMs));
    return dayServerBytes(QStringLiteral("/orders")) + '\n'
            + dayServerBytes(QStringLiteral("/expenses?") + bounds) + '\n'
            + dayServerBytes(QStringLiteral("/audit/tenant/logs?limit=200&from=")
                             + auditWireTime(from));
}

TEST(TradingDaySession, CashierSellsOwnerReportsRecordsAnExpenseAndReadsTheAudit)
{
    if (!qEnvironmentVariableIsSet(kDaySessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by TradingDayE2E";

    TerminalServices &services = TerminalServices::current();
    AuthService &auth = services.authService();
    std::unique_ptr<demorun::DemoTerminal> terminal;
    ASSERT_NO_FATAL_FAILURE(demorun::openDemoTerminal(services, terminal));
    AppRouter &router = TerminalServices::current().router();
    FakeRawPrinter kitchen;
    FakeRawPrinter receipts;
    FakeRawPrinter reportPrinter;
    ASSERT_NO_FATAL_FAILURE(demorun::printTo(kitchen, receipts));
    HardwareConfig hardware = TerminalServices::current().hardwareConfig().state();
    hardware.reportsPrinterTarget =
            QStringLiteral("network:127.0.0.1:%1").arg(reportPrinter.port());
    ASSERT_TRUE(waitOrThrow(TerminalServices::current().hardwareConfig().update(hardware)));
    SettingsService &settings = TerminalServices::current().settings();
    waitOrThrow(
            settings.update(settings.state().copyWith({.reportHourFrom = 0, .reportHourTo = 24})));

    // The cashier signs in on the keypad and sells three orders.
    ASSERT_NO_FATAL_FAILURE(
            demorun::typePinOnKeypad(auth, demorun::kCashierPin, QStringLiteral("CASHIER")));
    waitOrThrow(TerminalServices::current().sync().syncNow());
    router.go(QStringLiteral("/pos"));
    PosScreen *pos = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (pos = shownWidget<PosScreen>(QStringLiteral("PosScreen"))); }, kWaitMs));
    OrderEntity cash;
    OrderEntity card;
    OrderEntity takeaway;
    ASSERT_NO_FATAL_FAILURE(demorun::sellAtTable(
            *pos, kitchen,
            {.product = QStringLiteral("Omlet"),
             .table = QStringLiteral("tbl_salon_1"),
             .method = QStringLiteral("CASH"),
             .onCart = [pos] { ASSERT_NO_FATAL_FAILURE(dayDiscountLastLine(*pos)); }},
            cash));
    ASSERT_NO_FATAL_FAILURE(demorun::sellAtTable(*pos, kitchen,
                                                 {.product = QStringLiteral("Qayğanaq"),
                                                  .table = QStringLiteral("tbl_salon_2"),
                                                  .method = QStringLiteral("CARD"),
                                                  .onPayment = [] { dayTip(); }},
                                                 card));
    ASSERT_NO_FATAL_FAILURE(daySellTakeaway(*pos, QStringLiteral("Omlet"), takeaway));
    EXPECT_LT(cash.totalAmount(), cash.subtotal()) << "the line discount is not in the total";

    // The test's own sums, from the local store.
    DayFigures want;
    AppDatabase &db = TerminalServices::current().database();
    for (const OrderEntity &o : waitOrThrow(db.orders().select(Query{}))) {
        ASSERT_EQ(o.status(), QStringLiteral("PAID")) << o.id().toStdString();
        want.revenue += dayQepik(o.totalAmount());
        ++want.paid;
        want.byType[o.orderType()] += dayQepik(o.totalAmount());
    }
    for (const OrderItemEntity &item : waitOrThrow(db.orderItems().select(Query{})))
        want.byProduct[item.productName()] += dayQepik(item.totalAmount());
    want.byMethod[QStringLiteral("CASH")] =
            dayQepik(cash.totalAmount()) + dayQepik(takeaway.totalAmount());
    want.byMethod[QStringLiteral("CARD")] = dayQepik(card.totalAmount());
    ASSERT_EQ(want.paid, 3);

    // The owner signs in and opens Reports from the launcher.
    QCoro::waitFor(auth.logout(false));
    router.go(QStringLiteral("/login"));
    ASSERT_NO_FATAL_FAILURE(
            demorun::typePinOnKeypad(auth, demorun::kOwnerPin, QStringLiteral("OWNER")));
    ASSERT_NO_FATAL_FAILURE(
            demorun::openFromLauncher(t(tr::dashboardReportsTitle), QStringLiteral("/reports")));
    ReportsScreen *reports = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                reports = shownWidget<ReportsScreen>(QStringLiteral("reportsScreen"));
                return reports && !reports->loading() && reports->bundle().has_value();
            },
            kWaitMs));
    EXPECT_EQ(reports->period().range, ReportRange::today);
    ASSERT_NO_FATAL_FAILURE(dayExpectFigures(reports, want));
    // The owner sees the profit, whose revenue is the same, and each product
    // sold with the sum of its lines.
    EXPECT_EQ(demorun::shownLabel(reports, QStringLiteral("profitRevenueValue")),
              dayMoney(want.revenue));
    ASSERT_EQ(want.byProduct.size(), 2);
    for (const QString &product : want.byProduct.keys()) {
        bool listed = false;
        for (int rank = 1; rank <= want.byProduct.size(); ++rank) {
            const QStringList texts =
                    dayRowTexts(reports, QStringLiteral("reportTopProduct_%1").arg(rank));
            listed = listed
                    || (texts.contains(product)
                        && texts.contains(dayMoney(want.byProduct.value(product))));
        }
        EXPECT_TRUE(listed) << product.toStdString();
    }

    // The Z-report of today shows the same, read twice; the server is as it was.
    const QString day = QDate::currentDate().toString(Qt::ISODate);
    const QByteArray before = dayServerState(day);
    tap(reports->findChild<QWidget *>(QStringLiteral("reportsZEntry")));
    ZReportPage *z = dayLoadedZReport();
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(demorun::shownLabel(z, QStringLiteral("zReportDate")), day);
    ASSERT_NO_FATAL_FAILURE(dayExpectFigures(z, want));
    ASSERT_NO_FATAL_FAILURE(dayExpectOrderTypes(z, want));
    const ZReport first = *z->report();
    tap(z->findChild<QWidget *>(QStringLiteral("zReportRefresh")));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !z->loading() && z->report()
                        && z->report()->generatedAt != first.generatedAt;
            },
            kWaitMs))
            << "the Z-report was not read again";
    EXPECT_EQ(z->report()->summary, first.summary);
    ASSERT_NO_FATAL_FAILURE(dayExpectFigures(z, want));
    EXPECT_EQ(dayServerState(day), before);
    tap(z->findChild<QWidget *>(QStringLiteral("zReportBack")));
    ASSERT_TRUE(waitShown(QStringLiteral("reportsTopBar")));

    // The report on the thermal printer.
    tap(shownWidget(QStringLiteral("reportsPrint")));
    auto *print = demorun::settledWidget<ReportPrintDialog>(QStringLiteral("reportPrintDialog"));
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->format(), ReportPrintFormat::thermal);
    tap(print->findChild<QWidget *>(QStringLiteral("reportPrintAction")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reportPrinter.finishedCount() == 1; }, kWaitMs))
            << "the report did not reach its printer";
    const QStringList lines = printedLines(reportPrinter.connections().first());
    const QString printedRevenue = QString::number(want.revenue / 100.0, 'f', 2) + " AZN";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &l) {
        return l.startsWith(QStringLiteral("Dovriyye")) && l.endsWith(printedRevenue);
    })) << lines.join('\n').toStdString();

    // An expense in a new category, its first answer lost.
    ASSERT_NO_FATAL_FAILURE(
            demorun::openFromLauncher(t(tr::dashboardExpensesTitle), QStringLiteral("/expenses")));
    ASSERT_NO_FATAL_FAILURE(demorun::recordFirstExpenseLosingItsAnswer(
            QStringLiteral("Təsərrüfat"), QStringLiteral("12,50"),
            QStringLiteral("Təsərrüfat · 12.50 ₼")));

    // The audit, from the settings hub.
    ASSERT_NO_FATAL_FAILURE(
            demorun::openFromLauncher(t(tr::dashboardSettingsTitle), QStringLiteral("/settings")));
    QWidget *auditRow = demorun::settledWidget(QStringLiteral("settingsRow_audit_log"));
    ASSERT_NE(auditRow, nullptr);
    ASSERT_NO_FATAL_FAILURE(tap(auditRow));
    ASSERT_TRUE(demorun::landsOn(QStringLiteral("/settings/audit")));
    AuditScreen *audit = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                audit = shownWidget<AuditScreen>(QStringLiteral("auditScreen"));
                return audit && !audit->loading();
            },
            kWaitMs));
    QStringList signIns;
    bool expenseCreated = false;
    for (const AuditEntry &entry : audit->logs()) {
        if (entry.action == QLatin1String("LOGIN"))
            signIns << entry.actorEmail.value_or(QString());
        expenseCreated = expenseCreated
                || (entry.action == QLatin1String("CREATE") && entry.entityType == "expense"
                    && entry.actorEmail == QStringLiteral("owner@velmora-demo.test"));
    }
    EXPECT_TRUE(signIns.contains(QStringLiteral("cashier@velmora-demo.test")))
            << signIns.join(' ').toStdString();
    EXPECT_TRUE(signIns.contains(QStringLiteral("owner@velmora-demo.test")))
            << signIns.join(' ').toStdString();
    EXPECT_TRUE(expenseCreated);
    // Every entry's detail as the owner opens it: no PIN in any row.
    for (const AuditEntry &entry : audit->logs()) {
        AppDialog *detail = showAuditDetail(audit, entry);
        ASSERT_NE(detail, nullptr);
        QStringList texts;
        for (DataLabel *label : detail->findChildren<DataLabel *>())
            texts << label->text();
        const QString all = texts.join('\n');
        EXPECT_TRUE(all.contains(entry.actorEmail.value_or(QStringLiteral("—"))))
                << all.toStdString();
        EXPECT_FALSE(all.contains(demorun::kOwnerPin) || all.contains(demorun::kCashierPin))
                << all.toStdString();
        detail->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !detail->isVisible(); }, kWaitMs));
    }
    QStringList sessions;
    for (const StaffSessionEntry &session : audit->sessions())
        sessions << session.email.value_or(QString());
    EXPECT_TRUE(sessions.contains(QStringLiteral("cashier@velmora-demo.test")));
    EXPECT_TRUE(sessions.contains(QStringLiteral("owner@velmora-demo.test")));

    // The CSV saved is the server's answer to the same request with the token.
    tap(shownWidget(QStringLiteral("auditExport")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !audit->exporting(); }, kWaitMs));
    QFile saved(QGuiApplication::clipboard()->text());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << saved.fileName().toStdString();
    const QByteArray csv = saved.readAll();
    EXPECT_EQ(csv,
              dayServerBytes(QStringLiteral("/audit/tenant/export.csv?from=")
                             + auditWireTime(audit->periodStart())));
    EXPECT_TRUE(csv.contains("owner@velmora-demo.test"));
    EXPECT_FALSE(csv.contains(demorun::kOwnerPin.toUtf8()));
    EXPECT_FALSE(csv.contains(demorun::kCashierPin.toUtf8()));

    const auto sale = [](const OrderEntity &o) {
        return QJsonObject{{"serverId", *o.serverId()},
                           {"total", o.totalAmount()},
                           {"orderType", o.orderType()}};
    };
    QFile out(qEnvironmentVariable(kDayResultVariable));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(QJsonObject{{"sales",
                                         QJsonObject{{"cash", sale(cash)},
                                                     {"card", sale(card)},
                                                     {"takeaway", sale(takeaway)}}},
                                        {"day", day},
                                        {"revenueQepik", want.revenue}})
                      .toJson());
    router.go(QStringLiteral("/pos"));
    QCoro::waitFor(auth.logout(false));
}

} // namespace
