#pragma once

#include "core/reports/ReportRecords.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

namespace velmora::pos {

// The display blocks of the report pages: each takes a record or list as it
// was loaded and shows it; they fetch nothing and keep no state.

// The label and colour of a payment method, by its code in upper case; an
// unknown code is shown as sent, in grey.
QString reportMethodLabel(const QString &method);
QColor reportMethodColor(const QString &method);
// "12.50 ₼".
QString reportMoney(double amount);
// A share as whole percent of a total; 0 when the total is 0 or less.
int reportSharePercent(double amount, double total);

QWidget *reportSectionTitle(const QString &icon, const QString &title, const QString &subtitle,
                            QWidget *parent);
QWidget *reportEmptyCard(const QString &text, QWidget *parent);
QWidget *reportSummaryGrid(const DashboardSummary &summary, QWidget *parent);
QWidget *reportProfitGrid(const ProfitSummary &profit, QWidget *parent);
QWidget *reportTopProductsCard(const QList<TopProduct> &products, QWidget *parent);
QWidget *reportStaffCard(const QList<StaffPerformance> &staff, const QDateTime &start,
                         const QDateTime &end, QWidget *parent);
QWidget *reportPaymentsCard(const QList<PaymentBreakdown> &payments, QWidget *parent);
QWidget *reportSalesTypeCard(const QList<SalesTypeBreakdown> &types, QWidget *parent);

} // namespace velmora::pos
