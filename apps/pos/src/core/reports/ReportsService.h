#pragma once

#include "core/reports/ReportRecords.h"
#include "platform/result/Result.h"

#include <QCoroTask>

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

class AppDatabase;

// What one load of the reports screen gathers.
struct ReportBundle
{
    DashboardSummary summary;
    QList<TopProduct> topProducts;
    QList<PaymentBreakdown> payments;
    QList<StaffPerformance> staff;
    std::optional<ProfitSummary> profit; // none for a role that may not see it
};

// The terminal's one client of the server's reports, and the profit of a
// period from the paid orders this terminal keeps. Keeps nothing: every call
// asks again. Bounds are the restaurant's wall clock, sent without a zone to
// the millisecond (reportWireTime); a day goes into its path as one segment.
// Each answer is unwrapped from "data" when that is present and not null; a
// list call reads anything but a list as an empty list. A failure (the
// network, a status, an answer of the wrong kind) comes back as a Failure.
class ReportsService
{
public:
    ReportsService(velmora::platform::ApiClient &api, AppDatabase &db);

    QCoro::Task<velmora::platform::Result<DashboardSummary>> dashboard(QDateTime from,
                                                                       QDateTime to);
    QCoro::Task<velmora::platform::Result<QList<TopProduct>>> topProducts(QDateTime from,
                                                                          QDateTime to);
    QCoro::Task<velmora::platform::Result<QList<PaymentBreakdown>>> paymentBreakdown(QDateTime from,
                                                                                     QDateTime to);
    QCoro::Task<velmora::platform::Result<QList<StaffPerformance>>> staffPerformance(QDateTime from,
                                                                                     QDateTime to);
    QCoro::Task<velmora::platform::Result<ZReport>> zReport(QDate day);
    // The server's A4 page of the period, its text as sent.
    QCoro::Task<velmora::platform::Result<QString>> printHtml(QDateTime from, QDateTime to);
    // The rows of "/orders/item-deletions"; an element that is no object is left out.
    QCoro::Task<velmora::platform::Result<QList<QJsonObject>>> riskyOperations(QDateTime from,
                                                                               QDateTime to);

    // The cost of the paid orders opened within [from, to] (whole seconds,
    // both included) against the server's `revenue`. One aggregate select
    // gives each product's quantity with its cost; a combo costs its
    // components. The cost is summed unrounded and rounded to the qəpik once.
    // A product without a row or without a cost (or a cost of 0) counts once
    // in productsWithoutCost and costs nothing.
    QCoro::Task<velmora::platform::Result<ProfitSummary>> profit(QDateTime from, QDateTime to,
                                                                 double revenue);

    // The dashboard, best sellers, payments, then (only when `seesProfit`)
    // the profit, then the staff, one after the other. The first four fail
    // the load; a staff failure leaves the staff empty.
    QCoro::Task<velmora::platform::Result<ReportBundle>> load(QDateTime from, QDateTime to,
                                                              bool seesProfit);

private:
    velmora::platform::ApiClient &m_api;
    AppDatabase &m_db;
};

// A local date-time as the report paths take it: "2024-03-05T09:00:00.000".
QString reportWireTime(const QDateTime &at);
// A day as the Z-report's path segment: "2024-03-05".
QString reportDayText(const QDate &day);

} // namespace velmora::pos
