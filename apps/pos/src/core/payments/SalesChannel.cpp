/*
 * Converts a sales channel between JSON and the struct. fromJson passes each member through a
 * helper that decides what missing or odd input means, and toJson writes the result back with its
 * types settled. Reading that output again gives an equal channel, which the local cache relies
 * on.
 */
#include "core/payments/SalesChannel.h"

#include "platform/api/ApiException.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

// Any JSON value as text: a number by its digits, null and an absent value
// as "null", a list or object as compact JSON.
QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    // Going through QVariant writes a whole number without a decimal part: an id of 42 becomes
    // "42".
    case QJsonValue::Double: return value.toVariant().toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("null");
}

bool truthValue(const QJsonObject &json, QLatin1String key, bool absent)
{
    // The server writes null for a value it does not have: the same as absent.
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return absent;
    // The exception leaves fromJson, so one such channel makes SalesChannelService give up the
    // whole fetched list and use the cached one.
    if (!value.isBool())
        throw DataFormatError(
                QStringLiteral("sales channel: \"%1\" is no truth value").arg(key).toStdString());
    return value.toBool();
}

int wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    // NaN is handled first because std::clamp would let it through. Clamping comes before the
    // cast, as casting a double outside int's range is undefined: 3e9 becomes 2147483647, and -2.7
    // is cut to -2.
    const double number = value.toDouble();
    if (std::isnan(number))
        return 0;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(std::clamp(number, lowest, highest)));
}

} // namespace

SalesChannel SalesChannel::fromJson(const QJsonObject &json)
{
    SalesChannel channel;
    channel.id = textOf(json.value(QLatin1String("id")));
    const QJsonValue name = json.value(QLatin1String("name"));
    // Tested before textOf, which would turn a missing name into the word "null".
    channel.name = name.isUndefined() || name.isNull() ? QString() : textOf(name);
    channel.requiresAddress = truthValue(json, QLatin1String("requiresAddress"), false);
    // A missing isActive means active, while a missing requiresAddress means no address is needed.
    channel.isActive = truthValue(json, QLatin1String("isActive"), true);
    channel.sortOrder = wholeNumber(json.value(QLatin1String("sortOrder")));
    return channel;
}

// The id is written as text even when the server sent a number.
QJsonObject SalesChannel::toJson() const
{
    return QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("requiresAddress"), requiresAddress},
            {QStringLiteral("isActive"), isActive},
            {QStringLiteral("sortOrder"), sortOrder},
    };
}

} // namespace velmora::pos
