#pragma once

#include <QJsonObject>

namespace velmora::pos {

// The tenant's loyalty programme settings.
struct LoyaltyFlags
{
    bool enabled = true;
    bool autoAward = true;
    bool allowRedeem = true;
    double pointsPerManat = 1.0;

    // Throws DataFormatError when "pointsPerManat" is present and not a number.
    static LoyaltyFlags fromJson(const QJsonObject &json);
    bool operator==(const LoyaltyFlags &) const = default;
};

// One on/off switch of the tenant.
struct FeatureToggle
{
    bool enabled = false;

    static FeatureToggle fromJson(const QJsonObject &json);
    bool operator==(const FeatureToggle &) const = default;
};

// The tenant's feature switches the terminal keeps. Defaults: loyalty on (award
// and redemption, 1 point per manat), delivery off, take-away on.
struct FeatureFlags
{
    LoyaltyFlags loyalty;
    FeatureToggle delivery{false};
    FeatureToggle takeaway{true};

    // From the server's reply object; throws DataFormatError on a bad
    // "pointsPerManat". Missing "loyalty" turns the programme off.
    static FeatureFlags fromJson(const QJsonObject &json);
    bool operator==(const FeatureFlags &) const = default;
};

} // namespace velmora::pos
