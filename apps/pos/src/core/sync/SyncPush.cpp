/*
 * Writes the push body as text straight from the queue rows, and reads the server's reply back
 * into one outcome per row or, when the request failed, into how the failure should be treated.
 * The body and its size estimate are built from the same pieces, so the bytes counted are the
 * bytes sent. Nothing here keeps state between calls. The caller checks the payloads first, then
 * cuts the batch to size, builds the body and reads the answer against that same batch.
 */
#include "core/sync/SyncPush.h"

#include "platform/api/ApiException.h"
#include "core/sync/SyncJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using namespace velmora::platform;

namespace velmora::pos {

namespace SyncPush {

QString timestamp(const QDateTime &createdAt)
{
    // The zeros are no format letters and are copied as they stand, so 14:05:09.730 also gives
    // "14:05:09.000".
    return createdAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000"));
}

bool isObjectText(const QString &payload)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}

namespace {

QByteArray itemText(const SyncQueueEntity &row)
{
    // The payload goes in unquoted and unparsed, so a broken one would spoil the whole body and
    // not just its own item. Trimming removes only the white space around it.
    return "{\"clientId\":" + SyncJson::quoted(row.clientId())
            + ",\"entityType\":" + SyncJson::quoted(row.entityType()) + ",\"operation\":"
            + SyncJson::quoted(row.operation()) + ",\"payload\":" + row.payload().trimmed().toUtf8()
            + ",\"timestamp\":" + SyncJson::quoted(timestamp(row.createdAt())) + '}';
}

QByteArray bodyStart(const QString &deviceId)
{
    return "{\"deviceId\":" + SyncJson::quoted(deviceId) + ",\"items\":[";
}

const QByteArray kBodyEnd = "]}";

// Long enough for a server's message, short enough for a log line and an alert.
constexpr qsizetype kMaxReasonLength = 200;

} // namespace

QByteArray body(const QString &deviceId, const QList<SyncQueueEntity> &rows)
{
    QByteArray items;
    for (const SyncQueueEntity &row : rows) {
        if (!items.isEmpty())
            items += ',';
        items += itemText(row);
    }
    return bodyStart(deviceId) + items + kBodyEnd;
}

qsizetype rowsWithin(const QString &deviceId, const QList<SyncQueueEntity> &rows,
                     qsizetype maxBytes)
{
    // Counts the frame, each item and one comma before every item but the first. With a frame of
    // 40 bytes, items of 100 and a cap of 245, the sizes run 140, 241, 342, so two rows are taken.
    qsizetype size = bodyStart(deviceId).size() + kBodyEnd.size();
    qsizetype taken = 0;
    for (const SyncQueueEntity &row : rows) {
        size += itemText(row).size() + (taken > 0 ? 1 : 0);
        if (taken > 0 && size > maxBytes)
            break;
        ++taken;
    }
    return taken;
}

bool isUnreachable(const ApiException &error)
{
    if (error.status())
        return false;
    switch (error.kind()) {
    case ApiErrorKind::connectionTimeout:
    case ApiErrorKind::sendTimeout:
    case ApiErrorKind::receiveTimeout:
    case ApiErrorKind::connectionError: return true;
    default: return false;
    }
}

namespace {

// Declared ahead because refusalTextOf needs it; the definition further down lies in the same
// unnamed namespace.
std::optional<QString> textOrNone(const QJsonValue &value);

// The server's own explanation in a refusal's body: its "message", else its
// "error" (the local-network master's form), when not blank.
std::optional<QString> refusalTextOf(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    // A blank "message" does not end the search: {"message":" ","error":"closed"} gives "closed".
    for (const char *key : {"message", "error"}) {
        const std::optional<QString> text = textOrNone(body.toObject().value(QLatin1String(key)));
        if (text && !text->trimmed().isEmpty())
            return text->trimmed();
    }
    return std::nullopt;
}

} // namespace

bool isWholeRefusal(const ApiException &error)
{
    const std::optional<int> status = error.status();
    if (error.kind() != ApiErrorKind::badResponse || !status || *status < 400 || *status >= 500
        || *status == 401 || *status == 408 || *status == 429)
        return false;
    return *status == 413 || refusalTextOf(error.body()).has_value();
}

namespace {

std::optional<QString> textOrNone(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // A reason given as something else is kept as its JSON text.
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // Numbers and booleans are left here: 42 becomes "42".
    return value.toVariant().toString();
}

} // namespace

QString refusalReason(const ApiException &error)
{
    QString reason = QStringLiteral("HTTP %1").arg(error.status().value_or(0));
    if (const std::optional<QString> text = refusalTextOf(error.body()))
        reason += QStringLiteral(": ") + *text;
    // Keeps 199 characters and adds the ellipsis, so the result is exactly 200 long.
    if (reason.size() > kMaxReasonLength)
        reason = reason.left(kMaxReasonLength - 1) + QChar(0x2026);
    return reason;
}

Answer readAnswer(const QJsonValue &answer, const QList<SyncQueueEntity> &batch)
{
    // Anything but an object turns into an empty object here, so a text or a list fails the same
    // check as a missing "data".
    const QJsonValue data = answer.toObject().value(QStringLiteral("data"));
    if (!data.isArray())
        throw DataFormatError("the push answer has no \"data\" list of results");

    Answer read;
    // Holds row positions and not client ids, because several rows may share one id. With rows A,
    // B, A the results A, A close positions 0 and 2.
    QSet<qsizetype> closed;
    const QJsonArray results = data.toArray();
    for (qsizetype i = 0; i < results.size(); ++i) {
        const QJsonObject result = results.at(i).toObject();
        const QJsonValue clientId = result.value(QStringLiteral("clientId"));
        const QJsonValue status = result.value(QStringLiteral("status"));
        if (!clientId.isString() || !status.isString()) {
            read.malformed =
                    QStringLiteral("result %1 of the push answer has no clientId or status")
                            .arg(i + 1);
            break;
        }
        qsizetype match = -1;
        for (qsizetype r = 0; r < batch.size(); ++r) {
            if (!closed.contains(r) && batch.at(r).clientId() == clientId.toString()) {
                match = r;
                break;
            }
        }
        if (match < 0)
            continue;
        closed.insert(match);
        Outcome outcome{batch.at(match)};
        outcome.accepted = status.toString() == QLatin1String("success");
        if (outcome.accepted) {
            const std::optional<QString> serverId =
                    textOrNone(result.value(QStringLiteral("serverId")));
            // An empty id counts as none, so it is never written to the order as its server id.
            if (serverId && !serverId->isEmpty())
                outcome.serverId = serverId;
        } else {
            outcome.error = textOrNone(result.value(QStringLiteral("error")));
        }
        read.outcomes << outcome;
    }
    // A malformed result is left to the caller, which first stores the outcomes read before it.
    if (read.outcomes.isEmpty() && !read.malformed && !batch.isEmpty())
        throw DataFormatError("the push answer names none of the entries sent");
    return read;
}

} // namespace SyncPush

} // namespace velmora::pos
