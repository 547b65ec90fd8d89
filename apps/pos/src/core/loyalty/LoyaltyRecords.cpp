/*
 * Turns the server's JSON into loyalty settings and customers. Settings are read leniently: a
 * missing or odd value falls back to a default. Customers are stricter: a text or a visits count
 * of the wrong type throws DataFormatError, while points and money spent still fall back to 0. The
 * small helpers at the top carry these two policies, and both `fromJson` functions are put
 * together from them.
 */
#include "core/loyalty/LoyaltyRecords.h"

#include "platform/i18n/LanguageCase.h"
#include "platform/api/ApiException.h"

#include <QJsonValue>

#include <algorithm>
#include <climits>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

// A number, or a text that reads as one; anything else 0.
double loyaltyNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        // The conversion follows the C locale, whatever the terminal's language: "12.5" reads
        // 12.5, while "12,5" is refused and reads 0.
        const double parsed = value.toString().trimmed().toDouble(&ok);
        return ok ? parsed : 0;
    }
    return 0;
}

bool loyaltySwitch(const QJsonValue &value)
{
    // Only a real true or false counts, so a missing key, a 0 or the text "false" all read as on.
    return value.isBool() ? value.toBool() : true;
}

bool loyaltyAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// For a text that must be there: a missing key throws as well, since an undefined value is not a
// string.
QString loyaltyText(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isString())
        throw DataFormatError(std::string("loyalty customer: \"") + key + "\" is not text");
    return value.toString();
}

// Missing or null gives no value, while an empty text counts as given.
std::optional<QString> loyaltyOptionalText(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (loyaltyAbsent(value))
        return std::nullopt;
    if (!value.isString())
        throw DataFormatError(std::string("loyalty customer: \"") + key + "\" is not text");
    return value.toString();
}

} // namespace

LoyaltyConfig LoyaltyConfig::fromJson(const QJsonObject &json)
{
    LoyaltyConfig config;
    config.enabled = loyaltySwitch(json.value(QLatin1String("enabled")));
    config.autoAward = loyaltySwitch(json.value(QLatin1String("autoAward")));
    config.allowRedeem = loyaltySwitch(json.value(QLatin1String("allowRedeem")));
    // Only a missing or null "earned" falls through to the longer key. An "earned" of 0, or one
    // that cannot be read, is kept and gives a rate of 0.
    const QJsonValue earned = json.value(QLatin1String("earned"));
    config.pointsPerManatEarned = loyaltyNumber(
            loyaltyAbsent(earned) ? json.value(QLatin1String("pointsPerManatEarned")) : earned);
    // Without a "tiers" object this is empty, and the four thresholds read 0.
    const QJsonObject tiers = json.value(QLatin1String("tiers")).toObject();
    config.bronzeThreshold = loyaltyNumber(tiers.value(QLatin1String("bronze")));
    config.silverThreshold = loyaltyNumber(tiers.value(QLatin1String("silver")));
    config.goldThreshold = loyaltyNumber(tiers.value(QLatin1String("gold")));
    config.platinumThreshold = loyaltyNumber(tiers.value(QLatin1String("platinum")));
    return config;
}

LoyaltyConfig LoyaltyConfig::builtIn()
{
    return LoyaltyConfig{.enabled = true,
                         .autoAward = true,
                         .allowRedeem = true,
                         .pointsPerManatEarned = 1,
                         .bronzeThreshold = 0,
                         .silverThreshold = 100,
                         .goldThreshold = 500,
                         .platinumThreshold = 2000};
}

LoyaltyCustomer LoyaltyCustomer::fromJson(const QJsonObject &json)
{
    LoyaltyCustomer customer;
    customer.id = loyaltyText(json, "id");
    // An empty "fullName" still wins over "name", because only a missing or null one falls
    // through. With neither, the name stays empty and the customer is kept.
    if (const auto full = loyaltyOptionalText(json, "fullName"))
        customer.name = *full;
    else if (const auto name = loyaltyOptionalText(json, "name"))
        customer.name = *name;
    customer.phone = loyaltyOptionalText(json, "phone");
    customer.email = loyaltyOptionalText(json, "email");
    const QJsonValue points = json.value(QLatin1String("loyaltyPoints"));
    customer.points =
            loyaltyNumber(loyaltyAbsent(points) ? json.value(QLatin1String("points")) : points);
    customer.totalSpent = loyaltyNumber(json.value(QLatin1String("totalSpent")));
    const QJsonValue visits = json.value(QLatin1String("visitsCount"));
    if (!loyaltyAbsent(visits)) {
        if (!visits.isDouble())
            throw DataFormatError("loyalty customer: \"visitsCount\" is not a number");
        // Clamped before the cast, as a double outside the range of int has no defined conversion:
        // -3 gives 0, 2.9 gives 2 and 3e9 gives INT_MAX.
        customer.visitsCount = int(std::clamp(visits.toDouble(), 0.0, double(INT_MAX)));
    }
    const QJsonValue tier = json.value(QLatin1String("tier"));
    if (!loyaltyAbsent(tier))
        customer.tier = upperAscii(tier.toVariant().toString());
    return customer;
}

} // namespace velmora::pos
