/*
 * Turns an update manifest into a plain value and tells whether it announces a newer version than
 * the running one. fromJson() has no failure path: a missing or null text gets its fallback, so a
 * manifest without "latest" counts as version 0.0.0.
 */
#include "UpdateInfo.h"

#include "common/AppVersion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QVariant>

using namespace velmora::common;

namespace velmora::platform {

namespace {

QString textOf(const QJsonValue &value, const QString &fallback)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return fallback;
    case QJsonValue::String: return value.toString();
    // QJsonDocument can hold only an object or an array, so each has its own case and other values
    // go through QVariant. A "latest" given as the number 2.5 becomes "2.5".
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default: return value.toVariant().toString(); // numbers as their digits, true/false
    }
}

} // namespace

bool UpdateInfo::isUpdateAvailable() const
{
    return AppVersion::isNewer(latest, current);
}

UpdateInfo UpdateInfo::fromJson(const QJsonObject &json, const QString &running)
{
    UpdateInfo info;
    info.latest = textOf(json.value(QLatin1String("latest")), QStringLiteral("0.0.0"));
    info.current = running;
    info.downloadUrl = textOf(json.value(QLatin1String("downloadUrl")), QString());
    info.releaseNotes = textOf(json.value(QLatin1String("releaseNotes")), QString());
    const QJsonValue mandatory = json.value(QLatin1String("mandatory"));
    info.mandatory = mandatory.isBool() && mandatory.toBool();
    return info;
}

} // namespace velmora::platform
