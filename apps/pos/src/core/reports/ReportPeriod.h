#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora::pos {

// The periods of the reports: a range of calendar days narrowed to the
// restaurant's report-day hours. Pure rules over an injected "now".
//
// Hours run 0..24 (24: the day's end); 0 and 24 are the whole day, a first
// hour below the last a same-day window, any other pair an overnight window
// ending on the following day. Steps are calendar days (QDate::addDays and the
// day's local midnight), so a day across a time change still starts at
// midnight. An end on a boundary (a day's end, the window's last hour) is its
// last millisecond, so adjacent periods neither overlap nor leave a gap.
// With an overnight window, before its last hour "today" is the business day
// that began yesterday; week and month end on that day too.

enum class ReportRange { today, week, month, custom };

struct ReportHours
{
    int from = 0;
    int to = 24;

    // Each hour clamped into 0..24.
    ReportHours clamped() const;
    bool wholeDay() const { return from == 0 && to == 24; }
    bool overnight() const { return !wholeDay() && from >= to; }
    friend bool operator==(const ReportHours &, const ReportHours &) = default;
};

struct ReportPeriod
{
    ReportRange range = ReportRange::today;
    QDate firstDay;
    QDate lastDay;
    QDateTime start;
    QDateTime end;
};

// The business day of `now` under the hours.
QDate reportBusinessDay(const QDateTime &now, const ReportHours &hours);
// Today, the last seven days or this month up to now, narrowed to the hours.
ReportPeriod reportPeriodOf(ReportRange range, const QDateTime &now, const ReportHours &hours);
// Chosen days, from the first one's midnight to the last one's end, narrowed.
ReportPeriod reportCustomPeriod(QDate firstDay, QDate lastDay, const ReportHours &hours);
// The start and end narrowed to the hours (the whole day keeps them as they are).
std::pair<QDateTime, QDateTime> applyReportHours(const QDateTime &start, const QDateTime &end,
                                                 const ReportHours &hours);

// The period's label in Azerbaijani, whatever the interface's language:
// "5 mart 2024", "mart 2024" or "5 mar – 7 mar", followed by the hours' suffix.
QString reportRangeLabel(const ReportPeriod &period, const ReportHours &storedHours);
// " · 08:00–20:00", " · 09:00 → 03:00 (+1 gün)", or "" for the whole day;
// from the stored hours as they are.
QString reportHoursSuffix(const ReportHours &storedHours);
// "08:00"; 24 as "24:00".
QString reportHourLabel(int hour);

// The Z-report's day stepped by `days` (its time of day kept), or none when
// that day is after today.
std::optional<QDateTime> zReportStep(const QDateTime &selected, int days, const QDateTime &now);

// Whether a staff period counts as one day: at most 24 whole hours long.
bool reportIsSingleDay(const QDateTime &start, const QDateTime &end);
// "—" below 1 minute, "59 dəq", "2 saat 15 dəq".
QString reportDuration(qint64 minutes);

} // namespace velmora::pos
