#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class AppSecureStorage;
}

namespace velmora::pos {

// Sends selected failures to the server ("/alerts/pos-event"), at most one per
// alert type in five minutes. Never fails towards its caller; callers do not wait.
class EventReporter
{
public:
    // The alert names the device and the last user as `storage` holds them.
    EventReporter(velmora::platform::ApiClient &api, velmora::platform::AppSecureStorage &storage,
                  std::function<QDateTime()> clock = {});

    QCoro::Task<> report(QString type, QString message, QString details);
    QCoro::Task<> syncError(QString message, QString details);
    QCoro::Task<> orderError(QString message, QString details);
    QCoro::Task<> paymentError(QString message, QString details);
    QCoro::Task<> blocked(QString details);

private:
    velmora::platform::ApiClient &m_api;
    velmora::platform::AppSecureStorage &m_storage;
    std::function<QDateTime()> m_clock;
    QHash<QString, QDateTime> m_lastSent;
};

} // namespace velmora::pos
