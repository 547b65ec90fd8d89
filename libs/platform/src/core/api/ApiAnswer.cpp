#include "core/api/ApiAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent>

#include <QCoroFuture>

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
