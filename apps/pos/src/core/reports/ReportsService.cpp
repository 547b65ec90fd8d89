/*
 * Fetches the server's reports for a period or a day as records, and works out a period's profit
 * from the local database. A server call builds its query, awaits the client and, save for the
 * printed page, takes the JSON answer apart; what is thrown inside the try comes back as a
 * Failure, so callers test the result instead of catching. The profit takes its revenue from the
 * caller, so load reads the dashboard first and passes that total on. The client and the database
 * are held by reference and must outlive a running coroutine.
 */
#include "core/reports/ReportsService.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/api/FriendlyErrors.h"
#include "core/catalog/ComboItem.h"
#include "core/database/AppDatabase.h"
#include "orders/SqlValue.h"
#include "orders/Money.h"
#include "core/sync/OrderPayloads.h"

#include <QHash>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSet>
#include <QUrlQuery>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcReports, "velmora.reports")

namespace {

// An object without a usable "data" is returned whole, so {"a":1} and {"data":{"a":1}} read the
// same. Only one level is taken off.
QJsonValue unwrapReport(const QJsonValue &answer)
{
    if (answer.isObject()) {
        const QJsonValue data = answer.toObject().value(QLatin1String("data"));
        if (!data.isUndefined() && !data.isNull())
            return data;
    }
    return answer;
}

QJsonObject reportObject(const QJsonValue &answer)
{
    const QJsonValue value = unwrapReport(answer);
    if (!value.isObject())
        throw DataFormatError("report: the answer is not an object");
    return value.toObject();
}

template<typename T>
QList<T> reportList(const QJsonValue &answer)
{
    QList<T> out;
    const QJsonValue value = unwrapReport(answer);
    if (!value.isArray())
        return out;
    for (const QJsonValue &item : value.toArray()) {
        // One element of the wrong kind refuses the whole list, unlike riskyOperations, which
        // skips it: totals over a shortened list would look complete.
        if (!item.isObject())
            throw DataFormatError("report: a list item is not an object");
        out.append(T::fromJson(item.toObject()));
    }
    return out;
}

QUrlQuery periodQuery(const QDateTime &from, const QDateTime &to)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("from"), reportWireTime(from));
    query.addQueryItem(QStringLiteral("to"), reportWireTime(to));
    return query;
}

// The exact error goes to the log, with `what` naming the report; the caller gets only the kind
// and the friendly message.
Failure reportFailureOf(const std::exception &error, const char *what)
{
    qCWarning(lcReports) << what << "not read:" << error.what();
    return Failure{failureKindOf(error), friendlyMessageOf(error)};
}

// The profit's select: every product's quantity over the paid orders of the
// period, with its cost and, for a combo, its components.
// Summed per product first, then joined: the products and combos are looked
// up once per product, not once per line.
const QString kProfitSql =
        QStringLiteral("SELECT q.product_id AS product_id, q.quantity AS quantity, "
                       "p.id IS NOT NULL AS known, p.cost AS cost, c.items_json AS combo_items "
                       "FROM (SELECT oi.product_id AS product_id, TOTAL(oi.quantity) AS quantity "
                       "FROM orders o JOIN order_items oi ON oi.order_id = o.id "
                       "WHERE o.status = ? AND o.opened_at BETWEEN ? AND ? "
                       "GROUP BY oi.product_id) q "
                       "LEFT JOIN products p ON p.id = q.product_id "
                       "LEFT JOIN combos c ON q.product_id = ? || c.id");

// A cost of 0 is treated like a missing one. A default QVariant, which a hash lookup gives for an
// absent key, is null and so has no cost either.
bool hasCost(const QVariant &cost)
{
    return !cost.isNull() && cost.toDouble() != 0.0;
}

} // namespace

// The conversion comes first because the text carries no zone: a time held in UTC would otherwise
// be sent with the wrong hour. Milliseconds take three digits, so 5 ms is written ".005".
QString reportWireTime(const QDateTime &at)
{
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// An invalid date gives an empty text, which is why zReport tests the day itself as well.
QString reportDayText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

ReportsService::ReportsService(ApiClient &api, AppDatabase &db)
    : m_api(api)
    , m_db(db)
{
}

// The bounds are taken by value, here and in the other calls, because the coroutine goes on after
// its caller's expression has ended; references to temporaries would dangle after the first
// suspension.
QCoro::Task<Result<DashboardSummary>> ReportsService::dashboard(QDateTime from, QDateTime to)
{
    try {
        const QJsonValue answer =
                co_await m_api.get(QStringLiteral("/reports/dashboard"), periodQuery(from, to));
        co_return DashboardSummary::fromJson(reportObject(answer));
    } catch (const std::exception &error) {
        co_return reportFailureOf(error, "dashboard");
    }
}

QCoro::Task<Result<QList<TopProduct>>> ReportsService::topProducts(QDateTime from, QDateTime to)
{
    QUrlQuery query;
    // The limit is left to the server; the answer is not cut here, so a longer list would be
    // passed on whole.
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("5"));
    query.addQueryItem(QStringLiteral("from"), reportWireTime(from));
    query.addQueryItem(QStringLiteral("to"), reportWireTime(to));
    try {
        const QJsonValue answer =
                co_await m_api.get(QStringLiteral("/reports/top-products"), query);
        co_return reportList<TopProduct>(answer);
    } catch (const std::exception &error) {
        co_return reportFailureOf(error, "top products");
    }
}

QCoro::Task<Result<QList<PaymentBreakdown>>> ReportsService::paymentBreakdown(QDateTime from,
                                                                              QDateTime to)
{
    try {
        const QJsonValue answer = co_await m_api.get(QStringLiteral("/reports/payment-breakdown"),
                                                     periodQuery(from, to));
        co_return reportList<PaymentBreakdown>(answer);
    } catch (const std::exception &error) {
        co_return reportFailureOf(error, "payment breakdown");
    }
}

QCoro::Task<Result<QList<StaffPerformance>>> ReportsService::staffPerformance(QDateTime from,
                                                                              QDateTime to)
{
    try {
        const QJsonValue answer = co_await m_api.get(QStringLiteral("/reports/staff-performance"),
                                                     periodQuery(from, to));
        co_return reportList<StaffPerformance>(answer);
    } catch (const std::exception &error) {
        co_return reportFailureOf(error, "staff performance");
    }
}

QCoro::Task<Result<ZReport>> ReportsService::zReport(QDate day)
{
    try {
        const std::optional<QString> segment = apiPathSegment(reportDayText(day));
        // Checked before the request, so a bad day never reaches the network. The throw lands in
        // the catch below and returns as a Failure like a failed request.
        if (!day.isValid() || !segment)
            throw DataFormatError("report: the day cannot be sent");
        const QJsonValue answer =
                co_await m_api.get(QStringLiteral("/reports/z-report/") + *segment);
        co_return ZReport::fromJson(reportObject(answer), QDateTime::currentDateTime());
    } catch (const std::exception &error) {
        co_return reportFailureOf(error, "Z-report");
    }
}

QCoro::Task<Result<QString>> ReportsService::printHtml(QDateTime from, QDateTime to)
{
    try {
        // The await stands inside the try, so a failed request is caught here. The answer is plain
        // text and is not unwrapped.
        co_return co_await m_api.getText(QStringLiteral("/reports/print"), periodQuery(from, to));
    } catch (const std::exception &error) {
        co_return reportFailureOf(error, "A4 page");
    }
}

QCoro::Task<Result<QList<QJsonObject>>> ReportsService::riskyOperations(QDateTime from,
                                                                        QDateTime to)
{
    try {
        const QJsonValue answer =
                co_await m_api.get(QStringLiteral("/orders/item-deletions"), periodQuery(from, to));
        // Unlike unwrapReport, an object is replaced by its "data" even when that is absent or
        // null; toArray() then gives an empty array and the result is an empty list.
        QJsonValue rows = answer;
        if (answer.isObject())
            rows = answer.toObject().value(QLatin1String("data"));
        QList<QJsonObject> out;
        for (const QJsonValue &row : rows.toArray())
            if (row.isObject())
                out.append(row.toObject());
        co_return out;
    } catch (const std::exception &error) {
        co_return reportFailureOf(error, "risky operations");
    }
}

QCoro::Task<Result<ProfitSummary>> ReportsService::profit(QDateTime from, QDateTime to,
                                                          double revenue)
{
    // Works in two passes: sold products are costed at once while combo components are gathered,
    // then one more select prices the components. For example, 3 of a product costing 2.5 give
    // 7.5; 2 combos, each of 1 A (cost 4) and 2 B (cost 0.5), gather A 2 and B 4 and add 8 and 2,
    // so the cost is 17.5.
    try {
        // The values fill the select's marks in order: the status, the two bounds and the prefix
        // joined to a combo's id, so a line sold as "combo:12" finds the combo with id 12.
        const QList<SqlRow> rows =
                co_await m_db.customSelect(kProfitSql,
                                           {QStringLiteral("PAID"), SqlValue::secondsOf(from),
                                            SqlValue::secondsOf(to), QStringLiteral("combo:")});
        long double cost = 0;
        // A set, because one product can turn up both sold on its own and as a component, and must
        // count once.
        QSet<QString> withoutCost;
        // Quantities of combo components, by product, to be costed below.
        QHash<QString, long double> components;
        for (const SqlRow &row : rows) {
            const QString productId = row.value(QStringLiteral("product_id")).toString();
            const long double quantity = row.value(QStringLiteral("quantity")).toDouble();
            const QVariant comboItems = row.value(QStringLiteral("combo_items"));
            // A combo id with no matching combo, or one whose items are null, goes on to the
            // product branch, where it counts as without cost unless a costed product row has that
            // id.
            if (OrderPayloads::isComboProductId(productId) && !comboItems.isNull()) {
                const QList<ComboItem> items = parseComboItems(comboItems.toString());
                // With no components there is nothing to cost, so the combo itself is counted as
                // without cost.
                if (items.isEmpty())
                    withoutCost.insert(productId);
                for (const ComboItem &item : items)
                    components[item.productId] += quantity * item.quantity;
                continue;
            }
            const QVariant unitCost = row.value(QStringLiteral("cost"));
            if (!row.value(QStringLiteral("known")).toBool() || !hasCost(unitCost)) {
                withoutCost.insert(productId);
                continue;
            }
            cost += static_cast<long double>(unitCost.toDouble()) * quantity;
        }
        if (!components.isEmpty()) {
            QStringList marks;
            QVariantList ids;
            // Marks and ids grow in the same loop, so their numbers agree: three components give
            // "IN (?,?,?)" and three bound ids. The hash has already merged components shared by
            // several combos.
            for (auto it = components.cbegin(); it != components.cend(); ++it) {
                marks << QStringLiteral("?");
                ids << it.key();
            }
            const QList<SqlRow> costs = co_await m_db.customSelect(
                    QStringLiteral("SELECT id, cost FROM products WHERE id IN (%1)")
                            .arg(marks.join(QLatin1Char(','))),
                    ids);
            QHash<QString, QVariant> costOf;
            for (const SqlRow &row : costs)
                costOf.insert(row.value(QStringLiteral("id")).toString(),
                              row.value(QStringLiteral("cost")));
            for (auto it = components.cbegin(); it != components.cend(); ++it) {
                // A component whose product row is gone has no entry in costOf and yields a null
                // value, so it is counted as without cost.
                const QVariant unitCost = costOf.value(it.key());
                if (!hasCost(unitCost))
                    withoutCost.insert(it.key());
                else
                    cost += static_cast<long double>(unitCost.toDouble()) * it.value();
            }
        }
        // Rounding each product first would add up the errors: three costs of 0.004 would give 0,
        // while their sum of 0.012 gives 0.01.
        co_return ProfitSummary::of(revenue, Money::round(static_cast<double>(cost)),
                                    withoutCost.size());
    } catch (const std::exception &error) {
        co_return reportFailureOf(error, "profit");
    }
}

QCoro::Task<Result<ReportBundle>> ReportsService::load(QDateTime from, QDateTime to,
                                                       bool seesProfit)
{
    ReportBundle bundle;
    Result<DashboardSummary> summary = co_await dashboard(from, to);
    // A failure here ends the load at once: the later requests are not made and the half-filled
    // bundle is dropped.
    if (!summary)
        co_return summary.failure();
    bundle.summary = summary.value();
    Result<QList<TopProduct>> top = co_await topProducts(from, to);
    if (!top)
        co_return top.failure();
    bundle.topProducts = top.value();
    Result<QList<PaymentBreakdown>> payments = co_await paymentBreakdown(from, to);
    if (!payments)
        co_return payments.failure();
    bundle.payments = payments.value();
    // Without the right the local select is not run, and bundle.profit stays none rather than a
    // summary of zeros.
    if (seesProfit) {
        Result<ProfitSummary> profitSummary =
                co_await profit(from, to, bundle.summary.totalRevenue);
        if (!profitSummary)
            co_return profitSummary.failure();
        bundle.profit = profitSummary.value();
    }
    Result<QList<StaffPerformance>> staff = co_await staffPerformance(from, to);
    // A staff failure has already been logged by reportFailureOf, and the load still counts as a
    // success.
    if (staff)
        bundle.staff = staff.value();
    co_return bundle;
}

} // namespace velmora::pos
