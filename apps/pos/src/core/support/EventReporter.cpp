/*
 * Posts failure alerts to the server, thinned out by type. The named methods fix the type and pass
 * through report(), which checks m_lastSent, reads the device and user names from storage and
 * posts one JSON object. m_lastSent lives in memory only, so the hold-back starts afresh with each
 * reporter.
 */
#include "core/support/EventReporter.h"
#include "platform/storage/SecureStoreKeys.h"

#include "platform/api/ApiClient.h"
#include "platform/storage/AppSecureStorage.h"

#include <QDebug>
#include <QJsonObject>

using namespace velmora::platform;

namespace velmora::pos {

namespace {
constexpr qint64 kHoldBackMs = 5 * 60 * 1000;
}

// `api` and `storage` are kept as references and must outlive the reporter. An empty clock means
// the system time; a given one controls the hold-back.
EventReporter::EventReporter(ApiClient &api, AppSecureStorage &storage,
                             std::function<QDateTime()> clock)
    : m_api(api)
    , m_storage(storage)
    , m_clock(clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); })
{
}

QCoro::Task<> EventReporter::report(QString type, QString message, QString details)
{
    const QDateTime now = m_clock();
    const auto last = m_lastSent.constFind(type);
    // A type recorded at 12:00:00 is dropped at 12:04:59 and passes again at 12:05:00, as the
    // comparison is strict.
    if (last != m_lastSent.cend() && last->msecsTo(now) < kHoldBackMs)
        co_return;
    // Recorded before the first wait: a burst of one type sends one alert, and
    // an alert that fails to send still holds its type back.
    m_lastSent.insert(type, now);
    // Covers the storage reads as well as the post, so a store that cannot be read costs the alert
    // but does not disturb the caller.
    try {
        const std::optional<QString> device = co_await m_storage.read(SecureStoreKeys::kDeviceName);
        const std::optional<QString> user = co_await m_storage.read(SecureStoreKeys::kLastUserName);
        // The fallbacks apply only to a missing entry; a stored empty name is sent as it is.
        const QJsonObject alert{
                {QStringLiteral("type"), type},
                {QStringLiteral("message"), message},
                {QStringLiteral("device"), device.value_or(QStringLiteral("POS"))},
                {QStringLiteral("user"), user.value_or(QString())},
                {QStringLiteral("details"), details},
        };
        co_await m_api.post(QStringLiteral("/alerts/pos-event"), alert,
                            ApiRequestOptions{.silent = true});
    } catch (const std::exception &error) {
        qDebug() << "Event alert not sent:" << error.what();
    }
}

// The type is also the hold-back key, so a sync error does not silence an order or payment error.
QCoro::Task<> EventReporter::syncError(QString message, QString details)
{
    co_await report(QStringLiteral("sync_error"), std::move(message), std::move(details));
}

QCoro::Task<> EventReporter::orderError(QString message, QString details)
{
    co_await report(QStringLiteral("order_error"), std::move(message), std::move(details));
}

QCoro::Task<> EventReporter::paymentError(QString message, QString details)
{
    co_await report(QStringLiteral("payment_error"), std::move(message), std::move(details));
}

// The fixed message says that a payment receipt was about to go to a station printer and was
// stopped; the caller adds only the details.
QCoro::Task<> EventReporter::blocked(QString details)
{
    co_await report(
            QStringLiteral("blocked"),
            QStringLiteral("Ödəniş çeki stansiya printerinə göndərilməyə çalışıldı — bloklandı"),
            std::move(details));
}

} // namespace velmora::pos
