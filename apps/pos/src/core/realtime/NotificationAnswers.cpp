/*
 * Turns a cashier's answer to a notification into one server call and sends it, and builds the
 * short texts shown for a notification's age and lines. requestFor picks the call from the
 * notification's kind and, for orders, from takesPlatformPath; orderCall and platformCall build
 * the path and give nothing when an id cannot be part of one. send makes that call and takes the
 * notification off the list after success, so a failed answer can be given again.
 */
#include "core/realtime/NotificationAnswers.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/FriendlyErrors.h"
#include "platform/i18n/Translations.h"
#include "core/realtime/NotificationNotifier.h"

#include "platform/i18n/keys/notif.h"

#include <QJsonValue>
#include <QLoggingCategory>
#include <QStringList>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcNotificationAnswers, "velmora.realtime.answers")

namespace {

// Compared exactly with the kind word of a notification. NotificationNotifier.cpp holds the same
// two words in constants of its own, so a change has to be made in both.
const QString kManagerCall = QStringLiteral("manager_call");
const QString kBillRequest = QStringLiteral("bill_request");

// Keeps the key in the body with JSON null when the value is missing, instead of leaving the key
// out.
QJsonValue textOrNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

std::optional<NotificationAnswerRequest> orderCall(const QrOrderNotification &n,
                                                   const QByteArray &method, const char *ending,
                                                   QJsonObject body)
{
    const std::optional<QString> id = apiPathSegment(n.id);
    if (!id)
        return std::nullopt;
    return NotificationAnswerRequest{
            method, QStringLiteral("/orders/") + *id + QLatin1String(ending), std::move(body)};
}

std::optional<NotificationAnswerRequest> platformCall(const QrOrderNotification &n,
                                                      const char *ending, QJsonObject body)
{
    const std::optional<QString> source = apiPathSegment(n.source);
    // A missing platform id becomes empty text here, which apiPathSegment turns down, so the check
    // below covers missing and unusable ids alike.
    const std::optional<QString> platformId = apiPathSegment(n.platformOrderId.value_or(QString()));
    if (!source || !platformId)
        return std::nullopt;
    return NotificationAnswerRequest{"POST",
                                     QStringLiteral("/integrations/delivery/") + *source
                                             + QStringLiteral("/orders/") + *platformId
                                             + QLatin1String(ending),
                                     std::move(body)};
}

} // namespace

namespace NotificationAnswers {

bool takesPlatformPath(const QrOrderNotification &notification)
{
    // Kind comes first so that a bill request or manager call about a delivery order keeps its own
    // path. The optional is tested before it is dereferenced.
    return notification.kind != kManagerCall && notification.kind != kBillRequest
            && notification.isDelivery() && notification.platformOrderId
            && !notification.platformOrderId->isEmpty();
}

bool offers(const QrOrderNotification &notification, NotificationAnswer answer)
{
    return answer != NotificationAnswer::ready || takesPlatformPath(notification);
}

std::optional<NotificationAnswerRequest> requestFor(const QrOrderNotification &notification,
                                                    NotificationAnswer answer)
{
    // Has to come before accepted is worked out: ready for an ordinary order would give accepted
    // as false and end in the /void call, as if it had been rejected.
    if (!offers(notification, answer))
        return std::nullopt;
    const bool accepted = answer == NotificationAnswer::accept;

    if (notification.kind == kManagerCall) {
        // No path segment from the call: its id travels in the body.
        if (notification.id.isEmpty())
            return std::nullopt;
        const QJsonObject body{
                {QStringLiteral("callId"), notification.id},
                {QStringLiteral("waiterId"), textOrNull(notification.waiterId)},
                {QStringLiteral("tableId"), textOrNull(notification.tableId)},
                {QStringLiteral("tableNumber"), textOrNull(notification.tableNumber)},
                {QStringLiteral("accepted"), accepted}};
        return NotificationAnswerRequest{"POST", QStringLiteral("/orders/manager-response"), body};
    }
    if (notification.kind == kBillRequest)
        return orderCall(notification, "POST", "/bill-response",
                         {{QStringLiteral("accepted"), accepted}});
    // Source "abc" and platform id "77" give POST /integrations/delivery/abc/orders/77/accept.
    // Each answer returns inside the switch, so the order calls below serve the remaining orders.
    if (takesPlatformPath(notification)) {
        switch (answer) {
        case NotificationAnswer::accept: return platformCall(notification, "/accept", {});
        case NotificationAnswer::reject:
            return platformCall(
                    notification, "/reject",
                    {{QStringLiteral("reason"), QStringLiteral("Kassir tərəfindən rədd edildi")}});
        case NotificationAnswer::ready: return platformCall(notification, "/ready", {});
        }
    }
    if (accepted)
        return orderCall(notification, "PATCH", "/status",
                         {{QStringLiteral("status"), QStringLiteral("PREPARING")}});
    return orderCall(notification, "POST", "/void",
                     {{QStringLiteral("reason"),
                       QStringLiteral("QR sifariş kassir tərəfindən rədd edildi")}});
}

// The notification is taken by value because the coroutine still needs its id and kind after the
// wait. api and list are references, so both must outlive the task.
QCoro::Task<Result<>> send(ApiClient &api, NotificationNotifier &list,
                           QrOrderNotification notification, NotificationAnswer answer)
{
    const std::optional<NotificationAnswerRequest> request = requestFor(notification, answer);
    try {
        // Thrown inside the try so that an answer without a request takes the same way out as a
        // network failure: logged, returned as Failure, the list untouched.
        if (!request)
            throw DataFormatError("the notification cannot be answered: an id is missing or "
                                  "cannot be part of a path");
        // An answer sent again (the network layer's own resend) is one answer.
        if (request->method == "PATCH")
            co_await api.patch(request->path, request->body, {.idempotent = true});
        else
            co_await api.post(request->path, request->body, {.idempotent = true});
    } catch (const std::exception &error) {
        qCWarning(lcNotificationAnswers)
                << "answer to" << notification.kind << notification.id << "failed:" << error.what();
        co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
    }
    // Keyed by kind too: a bill request shares its order's id, and answering
    // one must not take the other off the list.
    list.dismiss(notification.id, notification.kind);
    co_return Result<>{};
}

QString ageText(const QDateTime &receivedAt, const QDateTime &now, const Translations &t)
{
    // Whole units by integer division: 59 seconds is still now, 3599 gives 59 minutes, 3600 gives
    // 1 hour and 90000 gives 1 day. secsTo returns 0 for an invalid time, which reads as now.
    const qint64 seconds = receivedAt.secsTo(now);
    if (seconds < 60)
        return t(tr::notifTimeNow);
    if (seconds < 60 * 60)
        return QString::number(seconds / 60) + QLatin1Char(' ') + t(tr::notifTimeMin);
    if (seconds < 24 * 60 * 60)
        return QString::number(seconds / 3600) + QLatin1Char(' ') + t(tr::notifTimeHour);
    return QString::number(seconds / 86400) + QLatin1Char(' ') + t(tr::notifTimeDay);
}

QString linesSummary(const QList<OrderNotificationItem> &items)
{
    constexpr int kShown = 3;
    QStringList labels;
    // Five lines give "a, b, c +2", exactly three give no suffix, and an empty list gives empty
    // text.
    for (qsizetype i = 0; i < items.size() && i < kShown; ++i)
        labels << items.at(i).displayLabel();
    QString text = labels.join(QStringLiteral(", "));
    if (items.size() > kShown)
        text += QStringLiteral(" +") + QString::number(items.size() - kShown);
    return text;
}

} // namespace NotificationAnswers

} // namespace velmora::pos
