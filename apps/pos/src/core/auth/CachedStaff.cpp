/*
 * Converts remembered staff members between their record and the JSON kept on the device. Reading
 * is strict: a bad entry throws instead of giving a half-filled member. Writing goes through
 * toJson for the values and through a fixed key list for the order, so both places must know the
 * same fields.
 */
#include "core/auth/CachedStaff.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <stdexcept>

namespace velmora::pos {

namespace {

QString requiredText(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isString())
        throw std::runtime_error(std::string("cached staff entry without a text \"") + key + "\"");
    return value.toString();
}

// Only a missing key gives the fallback. A key that is present with null or a text such as "true"
// throws, so a damaged grant is never taken for the default.
bool optionalBool(const QJsonObject &json, const char *key, bool fallback)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined())
        return fallback;
    if (!value.isBool())
        throw std::runtime_error(std::string("cached staff entry with a non-boolean \"") + key
                                 + "\"");
    return value.toBool();
}

} // namespace

CachedStaff CachedStaff::fromJson(const QJsonObject &json)
{
    CachedStaff staff;
    staff.id = requiredText(json, "id");
    staff.email = requiredText(json, "email");
    staff.fullName = requiredText(json, "fullName");
    staff.role = requiredText(json, "role");
    staff.pinSalt = requiredText(json, "pinSalt");
    staff.pinHash = requiredText(json, "pinHash");
    // Entries without the grants get the same defaults as a new record: payments allowed, freeing
    // tables not.
    staff.canAcceptPayment = optionalBool(json, "canAcceptPayment", true);
    staff.canFreeTable = optionalBool(json, "canFreeTable", false);
    // A stamp without a zone is read as local time, which matches what toJson writes.
    staff.cachedAt = QDateTime::fromString(requiredText(json, "cachedAt"), Qt::ISODateWithMs);
    if (!staff.cachedAt.isValid())
        throw std::runtime_error("cached staff entry with an unreadable \"cachedAt\"");
    return staff;
}

QJsonObject CachedStaff::toJson() const
{
    // Local time without a zone, with microsecond digits (the stored form other
    // terminals of the same restaurant write too).
    const QDateTime local = cachedAt.toLocalTime();
    // Qt gives milliseconds, so three zeros fill up the microsecond digits: ".250" becomes
    // ".250000".
    const QString stamp =
            local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000");
    return QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("email"), email},
            {QStringLiteral("fullName"), fullName},
            {QStringLiteral("role"), role},
            {QStringLiteral("pinSalt"), pinSalt},
            {QStringLiteral("pinHash"), pinHash},
            {QStringLiteral("canAcceptPayment"), canAcceptPayment},
            {QStringLiteral("canFreeTable"), canFreeTable},
            {QStringLiteral("cachedAt"), stamp},
    };
}

QByteArray CachedStaff::listToJsonText(const QList<CachedStaff> &entries)
{
    // A field added to toJson must be added here too, or it is left out of the stored text. A name
    // here that toJson lacks would be written as null.
    static const char *const order[] = {"id",      "email",   "fullName",         "role",
                                        "pinSalt", "pinHash", "canAcceptPayment", "canFreeTable",
                                        "cachedAt"};
    QByteArray text("[");
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject object = entries.at(i).toJson();
        if (i > 0)
            text += ',';
        text += '{';
        bool first = true;
        for (const char *key : order) {
            if (!first)
                text += ',';
            first = false;
            // A one-element array gives the correctly escaped JSON form of the value.
            QByteArray value = QJsonDocument(QJsonArray{object.value(QLatin1String(key))})
                                       .toJson(QJsonDocument::Compact);
            // Cuts the array's brackets: [true] becomes true, and ["WAITER"] becomes "WAITER" with
            // its quotes kept.
            value = value.mid(1, value.size() - 2);
            text += '"';
            text += key;
            text += "\":";
            text += value;
        }
        text += '}';
    }
    text += ']';
    return text;
}

} // namespace velmora::pos
