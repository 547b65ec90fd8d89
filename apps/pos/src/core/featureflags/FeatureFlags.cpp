/*
 * Builds the feature flags out of JSON, each group from its own nested object. Missing or mistyped
 * switches are tolerated, but a points rate that is present and not a number throws, and then no
 * flags come back at all.
 */
#include "core/featureflags/FeatureFlags.h"

#include "platform/api/ApiException.h"

using namespace velmora::platform;

namespace velmora::pos {

namespace {
// Only a JSON true counts: a missing key, the text "true" or the number 1 gives false. The
// defaults of true in LoyaltyFlags therefore do not survive parsing: {} gives all three switches
// off, at 1 point.
bool isTrue(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isBool() && value.toBool();
}
} // namespace

LoyaltyFlags LoyaltyFlags::fromJson(const QJsonObject &json)
{
    LoyaltyFlags flags;
    flags.enabled = isTrue(json, "enabled");
    flags.autoAward = isTrue(json, "autoAward");
    flags.allowRedeem = isTrue(json, "allowRedeem");
    const QJsonValue points = json.value(QStringLiteral("pointsPerManat"));
    if (points.isUndefined() || points.isNull())
        flags.pointsPerManat = 1.0;
    else if (points.isDouble())
        flags.pointsPerManat = points.toDouble();
    else
        throw DataFormatError("loyalty.pointsPerManat is not a number");
    return flags;
}

FeatureToggle FeatureToggle::fromJson(const QJsonObject &json)
{
    return FeatureToggle{isTrue(json, "enabled")};
}

FeatureFlags FeatureFlags::fromJson(const QJsonObject &json)
{
    FeatureFlags flags;
    flags.loyalty = LoyaltyFlags::fromJson(json.value(QStringLiteral("loyalty")).toObject());
    // The fallback is for a value that is no object: a missing "takeaway" gives on, while an empty
    // object is parsed and gives off.
    const QJsonValue delivery = json.value(QStringLiteral("delivery"));
    flags.delivery = delivery.isObject() ? FeatureToggle::fromJson(delivery.toObject())
                                         : FeatureToggle{false};
    const QJsonValue takeaway = json.value(QStringLiteral("takeaway"));
    flags.takeaway = takeaway.isObject() ? FeatureToggle::fromJson(takeaway.toObject())
                                         : FeatureToggle{true};
    return flags;
}

} // namespace velmora::pos
