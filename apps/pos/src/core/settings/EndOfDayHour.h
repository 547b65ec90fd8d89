#pragma once

#include "platform/result/Result.h"

#include <QJsonValue>
#include <QString>

#include <QCoroTask>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

// The hour at which the back end closes the tables left open and starts a
// clean day. The back end keeps it; the terminal reads it when asked and keeps
// no copy.
class EndOfDayHour
{
public:
    static constexpr int kDefault = 5;

    explicit EndOfDayHour(velmora::platform::ApiClient &api);

    // The stored hour; the default when it cannot be read (no message: the
    // dialog simply starts from the default).
    QCoro::Task<int> load();
    // Stores `hour` (0 to 23).
    QCoro::Task<velmora::platform::Result<>> save(int hour);

    // "hour" of the answer, or of its "data" object when that is not empty:
    // cut to a whole number and kept within 0 to 23; the default when absent.
    // Throws when the answer is no object or "hour" is no number.
    static int hourOf(const QJsonValue &reply);
    // Two digits and ":00" (5 → "05:00").
    static QString label(int hour);
    static int next(int hour) { return (hour + 1) % 24; }
    static int previous(int hour) { return (hour + 23) % 24; }

private:
    velmora::platform::ApiClient &m_api;
};

} // namespace velmora::pos
