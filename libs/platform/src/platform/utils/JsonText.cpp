/*
 * Turns a JSON value into text by its type, passing arrays and objects through QJsonDocument.
 */
#include "platform/utils/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::platform {

QString jsonValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    // toString() on a number gives an empty text, so the number goes through QVariant.
    case QJsonValue::Double: return value.toVariant().toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Undefined falls out to the empty text, unlike null, which is written as "null".
    case QJsonValue::Undefined: break;
    }
    return QString();
}

} // namespace velmora::platform
