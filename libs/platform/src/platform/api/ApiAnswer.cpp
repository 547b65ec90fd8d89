/*
 * Turns the raw bytes of an answer into a JSON value and draws the server's own message out of
 * such a value. Decoding tries a whole document, then a lone scalar, then plain text, so it always
 * yields some value. The asynchronous form runs the same decoding, on a worker once the data
 * reaches the size limit.
 */
#include "platform/api/ApiAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent>

#include <QCoroFuture>

namespace velmora::platform {

QJsonValue decodeApiBody(const QByteArray &data)
{
    if (data.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Null);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error == QJsonParseError::NoError) {
        if (document.isObject())
            return document.object();
        if (document.isArray())
            return document.array();
    }
    // A bare JSON scalar, else plain text.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + data + "]", &error);
    // For example 42 is no document, but "[42]" gives one entry, 42; the bytes 1,2 give two
    // entries and so stay text.
    if (error.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return wrapped.array().first();
    return QString::fromUtf8(data);
}

QCoro::Task<QJsonValue> decodeApiAnswer(QByteArray data)
{
    if (data.size() < kDecodeOnWorkerBytes)
        co_return decodeApiBody(data);
    // The bytes move to the worker; the decoded value is the worker's alone
    // until the future hands it back here.
    QFuture<QJsonValue> decoding =
            QtConcurrent::run([bytes = std::move(data)] { return decodeApiBody(bytes); });
    const QJsonValue decoded = co_await decoding;
    co_return decoded;
}

std::optional<QString> serverMessageOf(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonValue message = body.toObject().value(QLatin1String("message"));
    if (message.isString())
        return message.toString();
    if (message.isArray() && !message.toArray().isEmpty()) {
        const QJsonValue first = message.toArray().first();
        if (first.isString())
            return first.toString();
        // A document must be a list or an object, so the entry is wrapped and the brackets cut
        // off: 7 becomes "[7]", then "7".
        return QString::fromUtf8(QJsonDocument(QJsonArray{first}).toJson(QJsonDocument::Compact))
                .mid(1)
                .chopped(1);
    }
    return std::nullopt;
}

} // namespace velmora::platform
