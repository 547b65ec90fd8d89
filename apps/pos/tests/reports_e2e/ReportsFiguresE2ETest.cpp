// The report figures against the demo back end: Node runs in UTC, the
// terminal (a child run of this program) in Asia/Baku, so every bound crosses
// a zone. Each case seeds an order book, sums it again here in whole qəpik and
// compares the service's figures, the identities between them, and what the
// reports screen shows.
#include "ChildTempFolder.h"
#include "DemoBackendProcess.h"
#include "TaskWait.h"

#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/database/AppDatabase.h"
#include "orders/Money.h"
#include "core/reports/ReportsService.h"
#include "core/settings/SettingsService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "features/reports/ReportsScreen.h"
#include "uikit/DataLabel.h"
#include "fixtures/ProgramServices.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// Checks the report service's sums against sums worked out separately from the same seeded orders.
// The parent test starts this program again with the variable below set and another zone, and
// judges the child by its exit code and output. In the child each order book goes two ways:
// seedBody turns it into JSON for the server, and expectedOf adds it up in whole qəpik for the
// orders inside the period. The service's answers are compared with those sums and with one
// another. The last book's day is used again for the screen, so the order of the cases matters.
const char *const kFiguresChild = "VELMORA_REPORT_FIGURES_CHILD";

// The parent holds no figures of its own. It passes on what the child printed, so a wrong sum in
// the child can be read in this test's failure message.
TEST(ReportsFiguresE2E, InAsiaBakuAgainstAServerInUtc)
{
    const ChildTempFolder temp;
    QProcess child;
    QProcessEnvironment env = temp.environment();
    // Set in the child's environment before it starts, so its local dates are in this zone from
    // the first one, while the zone of this process stays as it is.
    env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Baku"));
    env.insert(QLatin1String(kFiguresChild), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // Merged so that readAll below also returns what the child wrote to standard error.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ReportsFiguresChild.*")});
    ASSERT_TRUE(child.waitForStarted(10000)) << child.errorString().toStdString();
    // Three minutes cover the whole child run, its server included. On a timeout the child is
    // killed and waited for again, so that it has ended before its output is read for the message.
    if (!child.waitForFinished(180000)) {
        child.kill();
        child.waitForFinished(5000);
        FAIL() << "the child did not finish:\n" << child.readAll().toStdString();
    }
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Exit code 0 is not enough: gtest also returns 0 when the filter matches no test and when the
    // test skips itself. The output must name one passed test and no skipped one.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test") && !output.contains("[  SKIPPED ]"))
            << output.toStdString();
}

// One order line. The unit price includes VAT, and the quantity may be a fraction: half a tea at
// 1.50 makes 0.75.
struct SeedLine
{
    const char *productId;
    double quantity;
    double unitPrice;
    // Percent of the line's gross: 10 on 3 x 12.00 takes off 3.60 and leaves 32.40.
    double discountPercent = 0;
};

struct SeedPayment
{
    const char *method;
    double amount;
    // A refunded amount is taken off the order's revenue and is left out of its method's total.
    bool refunded = false;
};

// The cases fill this by position, so the order of the fields is part of the data: in "0, 0, 0,
// true" the zeros are discount, charge and tip. Swapping two of the doubles would still compile
// and change the sums.
struct SeedOrder
{
    // VOID and CANCELLED count as void and PAID as paid; expectedOf takes any other status as
    // open.
    const char *status;
    QTime at; // local, on the case's day (or the next, with `nextDay`)
    QList<SeedLine> lines;
    QList<SeedPayment> payments;
    double discountAmount = 0;
    double serviceCharge = 0;
    // Sent to the server but added to no expected figure. If the 5.00 of the first case were
    // counted as revenue, 36.55 would become 41.55 and the comparison would fail.
    double tip = 0;
    bool nextDay = false;
};

// Rounds to the nearest qəpik instead of cutting off, because amounts held as doubles can lie just
// under a whole one: 1.15 * 100 gives 114.999..., which a cast would turn into 114.
qint64 qepik(double amount)
{
    return std::llround(amount * 100);
}

// Water is the one product rated at 0 here. The QByteArray makes the comparison go by text; two
// plain char pointers would be compared by address.
double vatRateOf(const char *productId)
{
    return QByteArray(productId) == "prd_water" ? 0 : 18;
}

// The sums one book should give. The summary is in manat, as the service returns it; the other
// amounts are whole qəpik, so that they can be added and compared exactly.
struct Expected
{
    DashboardSummary summary;
    QMap<QString, qint64> payments;
    qint64 revenue = 0;
    // Lines after their own discounts, before the order's discount, service charge and refunds.
    // The product report is compared with this one.
    qint64 lineRevenue = 0;
    qint64 orderDiscounts = 0;
    qint64 charges = 0;
    qint64 refunds = 0;
};

// Adds up the orders that `inside` accepts. Each of them counts towards the total and towards one
// of void, open or paid, and only paid ones add money. With no paid order the amounts stay 0.
Expected expectedOf(const QList<SeedOrder> &orders,
                    const std::function<bool(const SeedOrder &)> &inside)
{
    Expected e;
    qint64 discount = 0;
    qint64 vat = 0;
    for (const SeedOrder &o : orders) {
        if (!inside(o))
            continue;
        ++e.summary.totalOrders;
        const QString status = QString::fromLatin1(o.status);
        if (status == "VOID" || status == "CANCELLED") {
            ++e.summary.voidOrders;
            continue;
        }
        if (status != "PAID") {
            ++e.summary.openOrders;
            continue;
        }
        ++e.summary.paidOrders;
        double net = 0;
        double lineDiscounts = 0;
        double orderVat = 0;
        for (const SeedLine &l : o.lines) {
            const double gross = l.unitPrice * l.quantity;
            const double after = gross - gross * (l.discountPercent / 100);
            net += after;
            lineDiscounts += gross - after;
            const double rate = vatRateOf(l.productId);
            // VAT is contained in the price, so it is taken out of it and not put on top: 35.40 at
            // 18 % holds 35.40 * 18 / 118 = 5.40.
            if (rate > 0)
                orderVat += after * rate / (rate + 100);
            // Rounded line by line, while the order's revenue below is rounded once. The two agree
            // because each seeded line comes to whole qəpik; two lines of 1.5 qəpik would give 4
            // here and 3 there.
            e.lineRevenue += qepik(after);
        }
        qint64 refunds = 0;
        for (const SeedPayment &p : o.payments) {
            if (p.refunded)
                refunds += qepik(p.amount);
            else
                e.payments[QString::fromLatin1(p.method)] += qepik(p.amount);
        }
        // For the first case 35.40 + 3.55 - 2.40 = 36.55. Refunds come off after the rounding,
        // being whole qəpik already. Discount and VAT below are not lowered by a refund: the order
        // of 18.00 with 9.00 refunded has a revenue of 9.00 and still a VAT of 2.75.
        e.revenue += qepik(net + o.serviceCharge - o.discountAmount) - refunds;
        e.orderDiscounts += qepik(o.discountAmount);
        e.charges += qepik(o.serviceCharge);
        e.refunds += refunds;
        // Both kinds of discount go into one figure: 3.60 on the kebab line and 2.40 on the order
        // make 6.00.
        discount += qepik(lineDiscounts + o.discountAmount);
        vat += qepik(orderVat);
    }
    e.summary.totalRevenue = e.revenue / 100.0;
    // Rounded to a whole qəpik, halves upwards: 3,003.75 over two orders is 150187.5 qəpik each,
    // so 1501.88. The check on paidOrders keeps a book without paid orders from dividing by zero.
    e.summary.avgTicket = e.summary.paidOrders
            ? std::llround(double(e.revenue) / e.summary.paidOrders) / 100.0
            : 0;
    e.summary.totalDiscount = discount / 100.0;
    e.summary.totalVat = vat / 100.0;
    return e;
}

// Builds the body for the server from the same seeds expectedOf reads. Opening times are made in
// the local zone and sent in UTC, so midnight in Baku leaves as 20:00 of the day before, and the
// milliseconds are kept for the cases at the edge of a day.
QJsonArray seedBody(const QList<SeedOrder> &orders, QDate day)
{
    QJsonArray body;
    for (const SeedOrder &o : orders) {
        QJsonArray lines;
        for (const SeedLine &l : o.lines)
            lines.append(QJsonObject{{"productId", l.productId},
                                     {"quantity", l.quantity},
                                     {"unitPrice", l.unitPrice},
                                     {"discountPercent", l.discountPercent}});
        QJsonArray payments;
        for (const SeedPayment &p : o.payments)
            payments.append(QJsonObject{
                    {"method", p.method}, {"amount", p.amount}, {"refunded", p.refunded}});
        QJsonObject order{{"status", o.status},
                          {"openedAt",
                           QDateTime(o.nextDay ? day.addDays(1) : day, o.at)
                                   .toUTC()
                                   .toString(Qt::ISODateWithMs)},
                          {"items", lines},
                          {"payments", payments},
                          {"discountAmount", o.discountAmount},
                          {"serviceCharge", o.serviceCharge}};
        // The key is left out of orders without a tip.
        if (o.tip > 0)
            order.insert("tips", QJsonArray{QJsonObject{{"amount", o.tip}}});
        body.append(order);
    }
    return body;
}

TEST(ReportsFiguresChild, SeededOrderBooksAddUp)
{
    if (!qEnvironmentVariableIsSet(kFiguresChild))
        GTEST_SKIP() << "runs only as the child of ReportsFiguresE2E";
    // Stops here if the zone did not reach this process; the seeds would otherwise be placed on
    // another clock than the one the cases are meant for.
    ASSERT_EQ(QTimeZone::systemTimeZoneId(), QByteArray("Asia/Baku"));
    // The zone is named for the server because this process itself runs in Baku time.
    DemoBackendProcess demo({{QStringLiteral("TZ"), QStringLiteral("UTC")}});
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    useInMemorySecureStore();
    // The client below is built on the same storage this token is written to.
    waitOrThrow(programSecureStorage().write(SecureStoreKeys::kAccessToken,
                                             demo.signIn(QStringLiteral("1111"))));
    ApiClient api(demo.baseUrl(), programSecureStorage());
    QTemporaryDir dir;
    AppDatabase db(dir.filePath(QStringLiteral("velmora.sqlite")));
    ReportsService service(api, db);

    struct Case
    {
        const char *what;
        QList<SeedOrder> orders;
        bool overnight = false;
    };
    // A paid order's payments must equal its lines less discounts plus the charge, or the
    // identities below fail on the data itself. In the first case 32.40 + 3.00 - 2.40 + 3.55 is
    // 36.55, paid as 20.00 and 16.55.
    const QList<Case> cases{
            {"cash and card, line and order discounts, charge and tip",
             {{"PAID",
               QTime(12, 0),
               {{"prd_kebab", 3, 12, 10}, {"prd_tea", 2, 1.5}},
               {{"CASH", 20}, {"CARD", 16.55}},
               2.4,
               3.55,
               5}}},
            {"a refund, a void, a cancel and open orders",
             {{"PAID", QTime(10, 0), {{"prd_dolma", 2, 9}}, {{"CASH", 9}, {"CARD", 9, true}}},
              {"VOID", QTime(11, 0), {{"prd_plov", 1, 18.5}}, {}},
              {"CANCELLED", QTime(11, 30), {{"prd_tea", 1, 1.5}}, {}},
              {"OPEN", QTime(12, 0), {{"prd_tea", 4, 1.5}}, {}},
              {"SERVED", QTime(13, 0), {{"prd_ayran", 1, 2}}, {}}}},
            {"VAT at 18 % and 0 %, half a unit, 30,000 x 0.10",
             {{"PAID", QTime(9, 0), {{"prd_water", 3, 1}, {"prd_tea", 0.5, 1.5}}, {{"CASH", 3.75}}},
              {"PAID", QTime(15, 0), {{"prd_tea", 30000, 0.1}}, {{"TRANSFER", 3000}}}}},
            {"the day's first and last millisecond",
             {{"PAID", QTime(0, 0), {{"prd_ayran", 1, 2}}, {{"CASH", 2}}},
              {"PAID", QTime(23, 59, 59, 999), {{"prd_kebab", 1, 12}}, {{"CARD", 12}}},
              {"PAID", QTime(0, 0), {{"prd_plov", 1, 18.5}}, {{"CARD", 18.5}}, 0, 0, 0, true}}},
            {"an overnight window 09 to 03",
             {{"PAID", QTime(8, 59, 59), {{"prd_tea", 1, 1.5}}, {{"CASH", 1.5}}},
              {"PAID", QTime(9, 0), {{"prd_ayran", 1, 2}}, {{"CASH", 2}}},
              {"PAID",
               QTime(2, 59, 59, 999),
               {{"prd_kebab", 1, 12}},
               {{"CARD", 12}},
               0,
               0,
               0,
               true},
              {"PAID", QTime(3, 0), {{"prd_plov", 1, 18.5}}, {{"CARD", 18.5}}, 0, 0, 0, true}},
             true},
    };
    // Each case on a day of its own, two days apart, well in the past.
    QDate day = QDate::currentDate().addDays(-40);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Moves on before the first case too, so the five books lie 38, 36, 34, 32 and 30 days
        // back. Orders marked nextDay fall on the free day between two books.
        day = day.addDays(2);
        const DemoBackendProcess::Reply seeded =
                demo.request("POST", QStringLiteral("/control/orders"), seedBody(c.orders, day));
        ASSERT_EQ(seeded.status, 200)
                << QJsonDocument(seeded.body.toObject()).toJson().toStdString();

        // An end hour below the start hour means the window runs on into the next day: 9 to 3 ends
        // at 03:00 of day + 1.
        const ReportHours hours = c.overnight ? ReportHours{9, 3} : ReportHours{0, 24};
        const ReportPeriod period = reportCustomPeriod(day, day, hours);
        // Both bounds count as inside. The times are compared as moments, so an order of the next
        // day is judged by the same two bounds.
        const auto inside = [&](const SeedOrder &o) {
            const QDateTime at(o.nextDay ? day.addDays(1) : day, o.at);
            return at >= period.start && at <= period.end;
        };
        const Expected want = expectedOf(c.orders, inside);

        const DashboardSummary got =
                waitOrThrow(service.dashboard(period.start, period.end)).value();
        EXPECT_EQ(got, want.summary);
        EXPECT_EQ(got.paidOrders + got.voidOrders + got.openOrders, got.totalOrders);

        QMap<QString, qint64> payments;
        qint64 paymentSum = 0;
        const QList<PaymentBreakdown> breakdown =
                waitOrThrow(service.paymentBreakdown(period.start, period.end)).value();
        for (const PaymentBreakdown &p : breakdown) {
            // The map keeps one amount per method while the sum takes in each row, so a method
            // listed twice would pull the two checks apart.
            payments[p.method] = qepik(p.amount);
            paymentSum += qepik(p.amount);
        }
        EXPECT_EQ(payments, want.payments);
        // Payments sum to revenue: a refunded payment is in neither.
        EXPECT_EQ(paymentSum, want.revenue);

        // All products' revenue less order discounts plus charges, less refunds.
        EXPECT_EQ(want.lineRevenue - want.orderDiscounts + want.charges - want.refunds,
                  want.revenue);
        qint64 lineSum = 0;
        // Asked of the server directly with a limit of 100, because the sum needs all the products
        // sold and not just the best few. A reply without a data array sums to 0, which fails as
        // each book has paid lines in its period.
        const DemoBackendProcess::Reply all =
                demo.request("GET",
                             QStringLiteral("/reports/top-products?limit=100&from=%1&to=%2")
                                     .arg(reportWireTime(period.start), reportWireTime(period.end)),
                             {}, demo.signIn(QStringLiteral("1111")));
        for (const QJsonValue &p : all.body.toObject().value("data").toArray())
            lineSum += qepik(p.toObject().value("revenue").toDouble());
        EXPECT_EQ(lineSum, want.lineRevenue);

        // The Z-report is asked for by date alone, so it is compared for the whole-day books and
        // not for the window that spans two dates.
        if (!c.overnight) {
            const ZReport z = waitOrThrow(service.zReport(day)).value();
            EXPECT_EQ(z.summary, want.summary);
            EXPECT_EQ(z.date, day.toString(Qt::ISODate));
            // Splitting the same orders by sales type must lose nothing: the parts add up to the
            // revenue.
            qint64 typeSum = 0;
            for (const SalesTypeBreakdown &s : z.orderTypes)
                typeSum += qepik(s.amount);
            EXPECT_EQ(typeSum, want.revenue);
        }
    }

    // The screen shows the figures of the last case's days.
    SettingsService &settings = TerminalServices::current().settings();
    // The screen gets its report hours from these settings, so they are set to the last case's
    // window and the state kept here is put back at the end.
    const RestaurantSettings before = settings.state();
    waitOrThrow(settings.update(before.copyWith({.reportHourFrom = 9, .reportHourTo = 3})));
    ReportsScreen screen(ReportsSources{.service = service,
                                        .settings = settings,
                                        .now = [] { return QDateTime::currentDateTime(); },
                                        .seesProfit = [] { return false; },
                                        .back = {},
                                        .print = {}});
    screen.applyCustomDays(day, day);
    // The bundle arrives asynchronously; qWaitFor keeps the event loop running until it is there
    // or 30 seconds have passed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.bundle().has_value(); }, 30000));
    const auto *revenue = screen.findChild<DataLabel *>(QStringLiteral("kpiRevenueValue"));
    ASSERT_NE(revenue, nullptr);
    // Written out instead of taken from the period, so it also pins the window: 2.00 at 09:00 and
    // 12.00 just before 03:00. The order of 08:59:59 would make it 15.50, the one of 03:00 would
    // make it 32.50.
    EXPECT_EQ(revenue->text(), QStringLiteral("14.00 ₼"));
    waitOrThrow(settings.update(before));
}

} // namespace
