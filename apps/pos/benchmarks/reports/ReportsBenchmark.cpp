// The reports' two costs:
//   - profit: the cost of the paid orders of a month from the local store,
//     120,000 orders over four months, 30,000 of them paid in the month with
//     three lines each (90,000 lines). The bare baseline runs the same
//     aggregate statement through sqlite3 directly on a copy of the file and
//     sums its rows. Goals: at most 100 ms and 1.5 x the bare statement.
//   - the month's load: dashboard, best sellers, payments, profit and staff
//     against the demo back end holding 30,000 orders of the month. Goal: 1 s.
#include "../BenchPair.h"
#include "../BenchStart.h"
#include "DemoBackendProcess.h"

#include "platform/api/ApiClient.h"
#include "core/database/AppDatabase.h"
#include "core/reports/ReportsService.h"
#include "core/app/TerminalServices.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

constexpr int kOrders = 120'000;
constexpr int kMonthPaid = 30'000;
// Has to divide by ten: the products without a cost are counted on as exactly kProducts / 10 = 4.
constexpr int kProducts = 40;
constexpr int kRounds = 15;
const QString kTenant = QStringLiteral("tnt_bench");

// First day of the calendar month before today's, a finished month, so none of its orders lies in
// the future. Run on 15 March it gives 1 February; run in January, addMonths(-1) steps back to
// December of the year before.
QDate monthStart()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1).addMonths(-1);
}

void fillStore(AppDatabase &db)
{
    const OrdersTable orders = db.orders();
    const OrderItemsTable items = db.orderItems();
    const ProductsTable products = db.products();
    // One transaction around the 40 products, 120,000 orders and 360,000 lines, so they share one
    // commit. waitFor returns after it, and main() can copy the file straight away.
    QCoro::waitFor(db.transaction([=](Session &s) {
        for (int p = 0; p < kProducts; ++p) {
            ProductsCompanion more;
            // Products 0, 10, 20 and 30 are left without a cost; the others rise by 0.17, so
            // product 1 costs 0.52 and product 39 costs 6.98.
            if (p % 10 != 0)
                more.cost = 0.35 + p * 0.17;
            products.insert(s,
                            ProductsCompanion::insert(QStringLiteral("prd_%1").arg(p), kTenant,
                                                      QStringLiteral("Məhsul %1").arg(p), 1 + p,
                                                      more));
        }
        const QDate first = monthStart();
        const int daysInMonth = first.daysInMonth();
        for (int i = 0; i < kOrders; ++i) {
            // Orders 0 to 29,999 spread over the month's days, the rest lie 1 to 90 days before
            // it: i = 30,000 has i % 90 = 30 and lands 31 days before the first.
            const bool inMonth = i < kMonthPaid;
            // The rest lies in the three months before, a third of them paid.
            const QDate day =
                    inMonth ? first.addDays(i % daysInMonth) : first.addDays(-1 - (i % 90));
            // Outside the month 30,000 orders are paid as well, so the status leaves 60,000 and
            // the date range has to drop half of them.
            const QString status =
                    inMonth || i % 3 == 0 ? QStringLiteral("PAID") : QStringLiteral("VOID");
            const QString id = QStringLiteral("ord_%1").arg(i, 6, 10, QLatin1Char('0'));
            // Opened between 09:00:00 and 20:06:39 (i % 40000 adds at most 39,999 seconds), so the
            // order stays on its day and inside the month's limits.
            orders.insert(s,
                          OrdersCompanion::insert(
                                  id, kTenant, QStringLiteral("DINE_IN"),
                                  {.status = status,
                                   .totalAmount = 12,
                                   .openedAt = day.startOfDay().addSecs(9 * 3600 + i % 40000)}));
            // Three different products for an order, with the quantities 1, 1.5 and 2 in rotation:
            // order 0 takes products 0, 7 and 14. Over 30,000 orders each product is sold in the
            // month, the four without a cost included.
            for (int l = 0; l < 3; ++l)
                items.insert(s,
                             OrderItemsCompanion::insert(
                                     QStringLiteral("%1-%2").arg(id).arg(l), id,
                                     QStringLiteral("prd_%1").arg((i + l * 7) % kProducts),
                                     QStringLiteral("Məhsul"), 1 + (i + l) % 3 * 0.5, 4, 4));
        }
    }));
}

// The profit's statement, straight through sqlite3, its rows summed.
class BareProfit
{
public:
    // Prepares the statement once, so the timed calls just bind and step. The inner query sums the
    // lines to one row per product before the left joins, which keep a product whose row or combo
    // is missing, with NULL columns. The fourth parameter goes before c.id to form the product id
    // of a combo.
    explicit BareProfit(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        const char *sql =
                "SELECT q.product_id AS product_id, q.quantity AS quantity, "
                "p.id IS NOT NULL AS known, p.cost AS cost, c.items_json AS combo_items "
                "FROM (SELECT oi.product_id AS product_id, TOTAL(oi.quantity) AS quantity "
                "FROM orders o JOIN order_items oi ON oi.order_id = o.id "
                "WHERE o.status = ? AND o.opened_at BETWEEN ? AND ? "
                "GROUP BY oi.product_id) q "
                "LEFT JOIN products p ON p.id = q.product_id "
                "LEFT JOIN combos c ON q.product_id = ? || c.id";
        if (sqlite3_prepare_v2(m_db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            qFatal("bare statement: %s", sqlite3_errmsg(m_db));
    }
    ~BareProfit()
    {
        sqlite3_finalize(m_statement);
        sqlite3_close(m_db);
    }
    // Sum of quantity times cost over the products sold in paid orders opened from `from` to `to`,
    // in epoch seconds, both ends included by BETWEEN. Products without a cost add nothing.
    double cost(qint64 from, qint64 to)
    {
        // A stepped statement takes new bindings only after a reset, so this comes before the
        // binds.
        sqlite3_reset(m_statement);
        sqlite3_bind_text(m_statement, 1, "PAID", -1, SQLITE_STATIC);
        sqlite3_bind_int64(m_statement, 2, from);
        sqlite3_bind_int64(m_statement, 3, to);
        sqlite3_bind_text(m_statement, 4, "combo:", -1, SQLITE_STATIC);
        long double sum = 0;
        while (sqlite3_step(m_statement) == SQLITE_ROW)
            if (sqlite3_column_type(m_statement, 3) != SQLITE_NULL)
                sum += sqlite3_column_double(m_statement, 3)
                        * sqlite3_column_double(m_statement, 1);
        return double(sum);
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    BenchStart::Process<QCoreApplication> process(argc, argv, {.demo = true});
    DemoBackendProcess &demo = *process.demo;
    BenchStart::signInTerminal(demo, QStringLiteral("1111"));
    ApiClient api(demo.baseUrl(), TerminalServices::current().secureStorage());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    AppDatabase db(path);
    fillStore(db);
    const QString copy = dir.filePath(QStringLiteral("bare.sqlite"));
    {
        sqlite3 *source = nullptr;
        sqlite3_open(path.toUtf8().constData(), &source);
        // VACUUM INTO writes a complete copy through SQLite, pages still in a write-ahead log
        // included, which a plain file copy could miss.
        const QByteArray vacuum = "VACUUM INTO '" + copy.toUtf8() + "'";
        if (sqlite3_exec(source, vacuum.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("copy for the bare baseline: %s", sqlite3_errmsg(source));
        sqlite3_close(source);
    }
    BareProfit bare(copy);
    ReportsService service(api, db);
    const QDateTime from = monthStart().startOfDay();
    // One millisecond before the next month. In seconds, as the bare run takes it, this becomes
    // 23:59:59 of the last day, so the inclusive BETWEEN leaves out an order opened at the next
    // month's first midnight.
    const QDateTime to = monthStart().addMonths(1).startOfDay().addMSecs(-1);

    const BenchPair::Samples profit = BenchPair::alternate(
            kRounds,
            [&] {
                QElapsedTimer timer;
                timer.start();
                const Result<ProfitSummary> result =
                        BenchPair::waitForValue(service.profit(from, to, 1000));
                const double ms = BenchPair::millisecondsOf(timer);
                // The four products without a cost were all sold in the month, so another count
                // means that rows were lost or the range was wrong.
                if (!result || result.value().productsWithoutCost != kProducts / 10)
                    qFatal("the profit was not read whole");
                return ms;
            },
            [&] {
                QElapsedTimer timer;
                timer.start();
                if (bare.cost(from.toSecsSinceEpoch(), to.toSecsSinceEpoch()) <= 0)
                    qFatal("the bare profit read nothing");
                return BenchPair::millisecondsOf(timer);
            });
    BenchPair::reportMedians(QStringLiteral("reports: profit of a month"), QStringLiteral("ms"),
                             profit,
                             QStringLiteral("30,000 paid (90,000 lines) among 120,000; goals "
                                            "<= 100 ms, <= 1.5 x bare"));

    // The demo back end's month: 30,000 paid orders, sent in parts.
    QJsonArray part;
    const int days = monthStart().daysInMonth();
    for (int i = 0; i < kMonthPaid; ++i) {
        // Between 10:00:00 and 18:19:59, sent as UTC. The two lines come to 2 x 1.5 + 12 = 15, the
        // amount of the payment, and cash and card take 15,000 orders each.
        const QDateTime opened =
                monthStart().addDays(i % days).startOfDay().addSecs(10 * 3600 + i % 30000);
        part.append(QJsonObject{
                {"status", "PAID"},
                {"openedAt", opened.toUTC().toString(Qt::ISODateWithMs)},
                {"items",
                 QJsonArray{
                         QJsonObject{{"productId", "prd_tea"}, {"quantity", 2}, {"unitPrice", 1.5}},
                         QJsonObject{
                                 {"productId", "prd_kebab"}, {"quantity", 1}, {"unitPrice", 12}}}},
                {"payments",
                 QJsonArray{QJsonObject{{"method", i % 2 ? "CASH" : "CARD"}, {"amount", 15}}}}});
        // Fifteen posts of 2,000 orders. The second condition sends a shorter last part; with
        // 30,000 it falls together with the fifteenth full one, so no empty part follows.
        if (part.size() == 2000 || i + 1 == kMonthPaid) {
            if (demo.request("POST", QStringLiteral("/control/orders"), part).status != 200)
                qFatal("the demo refused the month's orders");
            part = QJsonArray();
        }
    }
    std::vector<double> loads;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        const Result<ReportBundle> bundle = BenchPair::waitForValue(service.load(from, to, true));
        loads.push_back(BenchPair::millisecondsOf(timer));
        if (!bundle || bundle.value().summary.paidOrders != kMonthPaid)
            qFatal("the month's load did not count the month");
    }
    BenchPair::report(QStringLiteral("reports: the month's load"), QStringLiteral("ms"),
                      BenchPair::median(loads), 0,
                      QStringLiteral("demo back end, 30,000 orders; goal <= 1 s"));
    return 0;
}
