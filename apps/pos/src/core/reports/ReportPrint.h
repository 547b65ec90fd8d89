#pragma once

#include "core/reports/ReportRecords.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::pos {

// The printed sales report, as pure builders over the loaded records: the
// content the thermal printer gets (PrintDispatch items), the 32-column text
// copy kept beside it, the A4 plain text, and the note put into the server's
// A4 page. Money has two decimals and "."; product quantities are whole;
// `now` is written "dd.MM.yyyy HH:mm". An empty note (after trimming) adds
// nothing anywhere.

struct ReportPrintInput
{
    QString note;
    QList<PaymentBreakdown> payments;
    QString periodLabel;
    std::optional<DashboardSummary> summary;
    QList<TopProduct> topProducts;
    std::optional<ZReport> zReport;
    QDateTime now;
};

// Label and value on one line: padded to 32 characters with the value flush
// right, or one space apart when they do not fit.
QString reportPair(const QString &label, const QString &value);
// The page with the note block after its first `<hr class="rule">`; the note
// is escaped as text. Without the rule, or without a note, the page unchanged.
QString withReportNote(const QString &html, const QString &note);
// What PrintDispatch::send prints.
QJsonArray buildReportContent(const ReportPrintInput &input, const QString &restaurantName);
QString buildThermalText(const ReportPrintInput &input);
QString buildA4Text(const ReportPrintInput &input);
// The page with a Content-Security-Policy first in its head: no scripts, no
// remote loads; only inline styles and embedded pictures.
QString withReportPagePolicy(const QString &html);

} // namespace velmora::pos
