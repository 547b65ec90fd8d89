#pragma once

#include "core/orders/IncomingNotifications.h"
#include "platform/result/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class Translations;
}

namespace velmora::pos {

class NotificationNotifier;

// The cashier's answers to an incoming order, bill request or manager call.
enum class NotificationAnswer { accept, reject, ready };

// One server call of an answer: method, path relative to the API base, body.
struct NotificationAnswerRequest
{
    QByteArray method;
    QString path;
    QJsonObject body;

    friend bool operator==(const NotificationAnswerRequest &,
                           const NotificationAnswerRequest &) = default;
};

namespace NotificationAnswers {

// Answers go to the delivery platform's own path only for an order of one of
// the platforms that carries that platform's order id; every other order
// (a platform order without its id included) is answered on the order path.
bool takesPlatformPath(const QrOrderNotification &notification);

// Whether the row offers that answer at all: ready only for a platform order
// answered on the platform path.
bool offers(const QrOrderNotification &notification, NotificationAnswer answer);

// The call of an answer. Every piece taken from the notification (id, source
// word, platform order id) is one percent-encoded path segment. None when the
// row does not offer the answer or a piece cannot be a path segment (empty,
// "." or ".."): sending it would name another resource.
std::optional<NotificationAnswerRequest> requestFor(const QrOrderNotification &notification,
                                                    NotificationAnswer answer);

// Sends the answer; on success the notification leaves the list (also when
// no screen waits for the result any more). A status outside 2xx, no answer
// or a call that cannot be made is the failure, with the text to show; the
// list is then left as it was. The answer's body is not read.
QCoro::Task<velmora::platform::Result<>> send(velmora::platform::ApiClient &api,
                                              NotificationNotifier &list,
                                              QrOrderNotification notification,
                                              NotificationAnswer answer);

// The age of a row: "Just now" under a minute (and for a time ahead of now),
// then whole minutes, whole hours under a day, whole days.
QString ageText(const QDateTime &receivedAt, const QDateTime &now,
                const velmora::platform::Translations &t);

// The lines as one text: up to three labels joined by ", ", more than three
// give the first three and " +" with the number of the others.
QString linesSummary(const QList<OrderNotificationItem> &items);

} // namespace NotificationAnswers

} // namespace velmora::pos
