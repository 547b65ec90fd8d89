/*
 * Reads and saves the end-of-day hour through ApiClient, using one path for both directions. The
 * two directions treat errors differently: load logs an exception, whether from the request or
 * from hourOf, and answers the default, while save returns it as a Failure with a message. A
 * caller of load therefore cannot tell a stored 5 from a failed read.
 */
#include "EndOfDayHour.h"

#include "platform/api/ApiClient.h"
#include "platform/api/FriendlyErrors.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcEndOfDay, "velmora.settings.endofday")

namespace {
const QString kPath = QStringLiteral("/tenants/me/eod");

// Zero and false do not count as empty: "data": 0 is taken as the record and makes hourOf throw,
// while "data": {} leaves the outer object in use.
bool isEmptyValue(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined() || (value.isObject() && value.toObject().isEmpty())
            || (value.isArray() && value.toArray().isEmpty())
            || (value.isString() && value.toString().isEmpty());
}
} // namespace

EndOfDayHour::EndOfDayHour(ApiClient &api)
    : m_api(api)
{
}

int EndOfDayHour::hourOf(const QJsonValue &reply)
{
    if (!reply.isObject())
        throw std::runtime_error("end-of-day answer is not an object");
    QJsonValue record = reply;
    const QJsonValue data = reply.toObject().value(QStringLiteral("data"));
    if (!isEmptyValue(data))
        record = data;
    if (!record.isObject())
        throw std::runtime_error("end-of-day record is not an object");
    const QJsonValue hour = record.toObject().value(QStringLiteral("hour"));
    if (hour.isUndefined() || hour.isNull())
        return kDefault;
    if (!hour.isDouble())
        throw std::runtime_error("end-of-day hour is not a number");
    // Cut first, then clamped while still a double, so a huge number cannot overflow the int
    // conversion: 7.9 gives 7, 30 gives 23.
    const double whole = std::trunc(hour.toDouble());
    return int(std::clamp(whole, 0.0, 23.0));
}

QString EndOfDayHour::label(int hour)
{
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

QCoro::Task<int> EndOfDayHour::load()
{
    try {
        co_return hourOf(co_await m_api.get(kPath));
    } catch (const std::exception &e) {
        qCWarning(lcEndOfDay) << "end-of-day hour not read:" << e.what();
        co_return kDefault;
    }
}

QCoro::Task<Result<>> EndOfDayHour::save(int hour)
{
    try {
        // Sent as given; keeping it within 0 to 23 is up to the caller.
        co_await m_api.patch(kPath, QJsonObject{{QStringLiteral("hour"), hour}});
    } catch (const std::exception &e) {
        co_return Failure{failureKindOf(e), friendlyMessageOf(e)};
    }
    co_return Result<>{};
}

} // namespace velmora::pos
