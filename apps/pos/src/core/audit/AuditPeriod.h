#pragma once

#include <QDateTime>
#include <QString>

namespace velmora::pos {

// The start of an audit period ("today", "week" or "month") on the terminal's
// wall clock at `now`: today's midnight; that midnight less seven days of
// seconds; or the midnight of today's day number in the month before, a day
// that month lacks running on into the next (31 March gives 3 March, 2 March
// in a leap year). Any other word counts as "today".
QDateTime auditPeriodStart(const QString &period, const QDateTime &now);

} // namespace velmora::pos
