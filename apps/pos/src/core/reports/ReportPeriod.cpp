/*
 * Works out which moments a report covers and words them for the screen. The hours are clamped,
 * reportBusinessDay picks the day that counts as today, reportPeriodOf or reportCustomPeriod
 * spreads it into first and last days, and applyReportHours moves both edges to the window. The
 * labels read the stored hours as given, without clamping. Nothing here reads the clock or keeps
 * state, so the same arguments give the same period.
 */
#include "core/reports/ReportPeriod.h"

#include <QLocale>

#include <algorithm>

namespace velmora::pos {

namespace {

// The local moment `hour` o'clock on `day`; 24 is the next day's midnight.
QDateTime reportHourOn(const QDate &day, int hour)
{
    // QTime has no hour 24, so the day's end has to be asked for as the next day's start.
    if (hour >= 24)
        return day.addDays(1).startOfDay();
    if (hour <= 0)
        return day.startOfDay();
    return QDateTime(day, QTime(hour, 0));
}

// The last millisecond before a boundary.
QDateTime lastMillisecondBefore(const QDateTime &boundary)
{
    return boundary.addMSecs(-1);
}

} // namespace

ReportHours ReportHours::clamped() const
{
    return ReportHours{std::clamp(from, 0, 24), std::clamp(to, 0, 24)};
}

QDate reportBusinessDay(const QDateTime &now, const ReportHours &hours)
{
    const ReportHours h = hours.clamped();
    const QDate today = now.date();
    // With hours 9 to 3, 02:30 on 6 March belongs to 5 March. At 03:00 sharp the comparison fails
    // and the day is 6 March.
    if (h.overnight() && now < reportHourOn(today, h.to))
        return today.addDays(-1);
    return today;
}

// With a window only the dates of start and end count; their times are replaced. Hours 9 to 3 on 5
// March give 5 March 09:00 to 6 March 02:59:59.999.
std::pair<QDateTime, QDateTime> applyReportHours(const QDateTime &start, const QDateTime &end,
                                                 const ReportHours &hours)
{
    const ReportHours h = hours.clamped();
    if (h.wholeDay())
        return {start, end};
    const QDate endDay = h.overnight() ? end.date().addDays(1) : end.date();
    return {reportHourOn(start.date(), h.from), lastMillisecondBefore(reportHourOn(endDay, h.to))};
}

ReportPeriod reportPeriodOf(ReportRange range, const QDateTime &now, const ReportHours &hours)
{
    // Without chosen days, custom means now's calendar date, not its business day.
    if (range == ReportRange::custom)
        return reportCustomPeriod(now.date(), now.date(), hours);
    ReportPeriod period;
    period.range = range;
    const QDate day = reportBusinessDay(now, hours);
    period.lastDay = day;
    switch (range) {
    // Six days back, because the last day is itself one of the seven.
    case ReportRange::week: period.firstDay = day.addDays(-6); break;
    // The month is the business day's: at 02:00 on 1 April, with hours 9 to 3, it starts on 1
    // March.
    case ReportRange::month: period.firstDay = QDate(day.year(), day.month(), 1); break;
    default: period.firstDay = day; break;
    }
    // The whole day runs up to now; a window ends with its own last hour.
    if (hours.clamped().wholeDay()) {
        period.start = period.firstDay.startOfDay();
        period.end = now;
        return period;
    }
    const auto [start, end] =
            applyReportHours(period.firstDay.startOfDay(), day.startOfDay(), hours);
    period.start = start;
    period.end = end;
    return period;
}

ReportPeriod reportCustomPeriod(QDate firstDay, QDate lastDay, const ReportHours &hours)
{
    ReportPeriod period;
    period.range = ReportRange::custom;
    // The days may come in either order.
    period.firstDay = std::min(firstDay, lastDay);
    period.lastDay = std::max(firstDay, lastDay);
    // The end must still lie on the last day: the next midnight would push a window one day too
    // far.
    const auto [start, end] =
            applyReportHours(period.firstDay.startOfDay(),
                             lastMillisecondBefore(period.lastDay.addDays(1).startOfDay()), hours);
    period.start = start;
    period.end = end;
    return period;
}

QString reportHourLabel(int hour)
{
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

QString reportHoursSuffix(const ReportHours &storedHours)
{
    if (storedHours.from == 0 && storedHours.to == 24)
        return QString();
    QString suffix = QStringLiteral(" · ") + reportHourLabel(storedHours.from);
    // Equal hours take the overnight form, as in overnight().
    if (storedHours.from < storedHours.to)
        return suffix + QStringLiteral("–") + reportHourLabel(storedHours.to);
    return suffix + QStringLiteral(" → ") + reportHourLabel(storedHours.to)
            + QStringLiteral(" (+1 gün)");
}

QString reportRangeLabel(const ReportPeriod &period, const ReportHours &storedHours)
{
    const QLocale az(QStringLiteral("az"));
    QString label;
    switch (period.range) {
    case ReportRange::today:
        label = az.toString(period.lastDay, QStringLiteral("d MMMM yyyy"));
        break;
    case ReportRange::month:
        label = az.toString(period.firstDay, QStringLiteral("MMMM yyyy"));
        break;
    // Week and custom both show two dates, even when they are the same day.
    default:
        label = az.toString(period.firstDay, QStringLiteral("d MMM")) + QStringLiteral(" – ")
                + az.toString(period.lastDay, QStringLiteral("d MMM"));
        break;
    }
    return label + reportHoursSuffix(storedHours);
}

std::optional<QDateTime> zReportStep(const QDateTime &selected, int days, const QDateTime &now)
{
    const QDateTime candidate = selected.addDays(days);
    // Dates are compared without times, so a later hour of today is still allowed.
    if (candidate.date() > now.date())
        return std::nullopt;
    return candidate;
}

bool reportIsSingleDay(const QDateTime &start, const QDateTime &end)
{
    // Whole hours are compared: 24 h 59 min divides down to 24 and passes, 25 h does not.
    return start.secsTo(end) / 3600 <= 24;
}

QString reportDuration(qint64 minutes)
{
    if (minutes < 1)
        return QStringLiteral("—");
    if (minutes < 60)
        return QStringLiteral("%1 dəq").arg(minutes);
    return QStringLiteral("%1 saat %2 dəq").arg(minutes / 60).arg(minutes % 60);
}

} // namespace velmora::pos
