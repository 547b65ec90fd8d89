/*
 * Turns a period word into a local midnight, taking the calendar day from `now` after its
 * conversion to local time.
 */
#include "core/audit/AuditPeriod.h"

namespace velmora::pos {

QDateTime auditPeriodStart(const QString &period, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    const QDateTime midnight(today, QTime(0, 0), Qt::LocalTime);
    if (period == QLatin1String("week"))
        return midnight.addSecs(-7 * 24 * 3600);
    if (period == QLatin1String("month")) {
        const int year = today.month() == 1 ? today.year() - 1 : today.year();
        const int month = today.month() == 1 ? 12 : today.month() - 1;
        // Counting on from day 1 avoids building an invalid date: 31 May becomes 1 April plus 30
        // days, 1 May.
        const QDate day = QDate(year, month, 1).addDays(today.day() - 1);
        return QDateTime(day, QTime(0, 0), Qt::LocalTime);
    }
    return midnight;
}

} // namespace velmora::pos
