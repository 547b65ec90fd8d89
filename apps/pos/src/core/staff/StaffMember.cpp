/*
 * Builds a staff member from one JSON object. Small readers fetch each key, treat a missing key
 * and a null alike, and throw on a value of the wrong kind, so a malformed answer is not mistaken
 * for a default.
 */
#include "core/staff/StaffMember.h"

#include "platform/api/ApiException.h"

#include <QJsonValue>

#include <optional>
#include <string>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

bool isAbsent(const QJsonValue &value)
{
    // QJsonObject::value gives Undefined for a missing key, which is a different kind from an
    // explicit null.
    return value.isUndefined() || value.isNull();
}

std::optional<QString> memberText(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isString())
        throw DataFormatError(std::string("staff member: \"") + key + "\" is not a text");
    return value.toString();
}

bool memberTruth(const QJsonObject &json, const char *key, bool fallback)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (isAbsent(value))
        return fallback;
    if (!value.isBool())
        throw DataFormatError(std::string("staff member: \"") + key + "\" is not a truth value");
    return value.toBool();
}

} // namespace

StaffMember StaffMember::fromJson(const QJsonObject &json)
{
    StaffMember member;
    const std::optional<QString> id = memberText(json, "id");
    if (!id)
        throw DataFormatError("staff member without an \"id\"");
    member.id = *id;
    std::optional<QString> fullName = memberText(json, "fullName");
    // Only an absent or null "fullName" falls back to "name"; an empty text counts as given and
    // stays empty.
    if (!fullName)
        fullName = memberText(json, "name");
    member.fullName = fullName.value_or(QString());
    member.email = memberText(json, "email").value_or(QString());
    // Assigned only when given, so the default role set in the struct survives a missing key.
    if (const std::optional<QString> role = memberText(json, "role"))
        member.role = *role;
    member.isActive = memberTruth(json, "isActive", true);
    member.canAcceptPayment = memberTruth(json, "canAcceptPayment", true);
    return member;
}

} // namespace velmora::pos
