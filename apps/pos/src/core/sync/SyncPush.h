#pragma once

#include "core/database/tables/SyncQueue.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::platform {
class ApiException;
}

namespace velmora::pos {

// The wire form of the outgoing queue's push (POST "/sync/push"): the request
// body built from a batch of queue rows, and the answer read back against it.
namespace SyncPush {

// An entry's time as local wall-clock time without a zone, with the
// milliseconds the stored whole seconds do not have: "2025-03-07T14:05:09.000".
QString timestamp(const QDateTime &createdAt);

// Whether a stored payload is the text of one JSON object, which the body
// embeds unchanged.
bool isObjectText(const QString &payload);

// {"deviceId":…,"items":[{"clientId","entityType","operation","payload","timestamp"},…]},
// members in this order, one item per row in batch order. Each row's payload
// text goes in as it is stored (checked with isObjectText beforehand), so its
// member order and number forms reach the server unchanged.
QByteArray body(const QString &deviceId, const QList<SyncQueueEntity> &rows);

// How many leading rows fit into one body of at most maxBytes. Rows are taken
// in queue order and none is skipped for a smaller one behind it; the first
// row always counts, so one too big for the cap goes out alone.
qsizetype rowsWithin(const QString &deviceId, const QList<SyncQueueEntity> &rows,
                     qsizetype maxBytes);

// Whether the server refused the request as a whole, so sending the same rows
// again would be refused again: a 4xx but 401 (the token), 408 and 429 (try
// later) that the server itself explains, with a JSON object naming its
// "message" or "error", or a 413 (its status is its reason: a smaller body
// may pass). A 4xx without such a reason is as likely a captive portal's, a
// proxy's or a maintenance page as the server's word about the entries, and
// like any other failure it is worth repeating as it is.
bool isWholeRefusal(const velmora::platform::ApiException &error);
// Whether the request found no server at all: refused, no route, no answer in
// time. A status from the server, even 5xx, is not such a failure.
bool isUnreachable(const velmora::platform::ApiException &error);
// The reason kept with an entry parked after such a refusal: the status and
// the server's "message" (else its "error"), cut to a length fit for a log line.
QString refusalReason(const velmora::platform::ApiException &error);

// One result of the answer with the row of the batch it closes.
struct Outcome
{
    SyncQueueEntity row;
    bool accepted = false;           // status "success"
    std::optional<QString> error;    // the reason of a refusal
    std::optional<QString> serverId; // an accepted order's id on the server
};

struct Answer
{
    QList<Outcome> outcomes; // in the answer's order
    // Set when a result had no clientId or status: reading stopped there, the
    // results before it stand.
    std::optional<QString> malformed;
};

// Reads {"data":[{clientId, status, error, serverId},…]} against the batch.
// Each result closes the first row of the batch, in batch order, with its
// clientId that no earlier result closed; a result without such a row is
// skipped. Throws DataFormatError when the answer has no "data" list (a text,
// an empty or cut body, a web page, another shape) or when its results close
// none of the rows sent: such an answer is not the server's word about the
// entries, so the push fails and is repeated later, no row changed.
Answer readAnswer(const QJsonValue &answer, const QList<SyncQueueEntity> &batch);

} // namespace SyncPush

} // namespace velmora::pos
