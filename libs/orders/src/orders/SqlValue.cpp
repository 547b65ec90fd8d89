/*
 * Converts date-times to stored seconds and back, and writes date-times and decimals as text.
 * Storing drops the fraction of a second, while the JSON and text forms keep milliseconds.
 */
#include "orders/SqlValue.h"

#include <cmath>

namespace velmora::orders {

namespace SqlValue {

// Before 1970, -1 ms gives -((1 + 999) / 1000) = -1, and -1000 ms gives -1 too.
qint64 secondsOf(const QDateTime &dateTime)
{
    const qint64 ms = dateTime.toMSecsSinceEpoch();
    // Round towards the past, also before 1970, so a time never moves forward.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

QDateTime dateTimeFromSeconds(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
}

QJsonValue toJson(const QDateTime &v)
{
    return v.toMSecsSinceEpoch();
}

QString toText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    // A whole number still reads as a decimal: 12 gives "12.0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString toText(const QDateTime &v)
{
    return v.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

bool same(const QDateTime &a, const QDateTime &b)
{
    // == compares the instant alone, so the second test tells a UTC time from a local one of the
    // same moment.
    return a == b && (a.timeSpec() == Qt::UTC) == (b.timeSpec() == Qt::UTC);
}

} // namespace SqlValue

} // namespace velmora::orders
