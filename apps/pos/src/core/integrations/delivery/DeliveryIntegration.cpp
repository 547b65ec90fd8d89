/*
 * Translates between the back end's delivery JSON and the terminal's types, and fixes each
 * platform's names and their order. Replies are unwrapped with deliveryPayloadOf, then read by the
 * fromJson functions or menuLinkOf; deliveryUpdateBody writes the opposite way. A member of the
 * wrong kind mostly raises DataFormatError, which callers have to catch, while an absent one takes
 * its default. Nothing here sends a request or keeps state beyond the constant platform list.
 */
#include "core/integrations/delivery/DeliveryIntegration.h"

#include "platform/api/ApiException.h"
#include "core/sync/SyncJson.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

// A missing member and an explicit null are treated alike, so either one leads to the default.
bool absentValue(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Does not return, which is why the readers below can go on to convert the value straight after
// calling it.
[[noreturn]] void unreadableSettings(const char *member, const char *rule)
{
    throw DataFormatError(std::string("delivery settings: \"") + member + "\" " + rule);
}

std::optional<bool> optionalTruth(const QJsonObject &json, const char *member)
{
    const QJsonValue value = json.value(QLatin1String(member));
    if (absentValue(value))
        return std::nullopt;
    if (!value.isBool())
        unreadableSettings(member, "must be true, false or absent");
    return value.toBool();
}

std::optional<QString> optionalSettingText(const QJsonObject &json, const char *member)
{
    const QJsonValue value = json.value(QLatin1String(member));
    if (absentValue(value))
        return std::nullopt;
    if (!value.isString())
        unreadableSettings(member, "must be a text or absent");
    return value.toString();
}

// Clamped before the cast, because converting a double outside the range of int is undefined
// behaviour. The fraction is dropped towards zero: 20.9 gives 20, -3.7 gives -3 and 1e12 gives
// 2147483647.
int wholeMinutes(double value)
{
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(std::clamp(value, lowest, highest)));
}

} // namespace

const std::array<DeliveryProvider, 3> &deliveryProviders()
{
    // DeliveryIntegrationService::getAll pairs its calls with platforms by position in this array,
    // so the order has to stay fixed while the program runs.
    static const std::array<DeliveryProvider, 3> all = {
            DeliveryProvider::wolt, DeliveryProvider::bolt, DeliveryProvider::yandex};
    return all;
}

QString deliveryProviderSlug(DeliveryProvider provider)
{
    return deliveryProviderName(provider);
}

QString deliveryProviderDisplayName(DeliveryProvider provider)
{
    switch (provider) {
    case DeliveryProvider::bolt: return QStringLiteral("Bolt Food");
    case DeliveryProvider::yandex: return QStringLiteral("Yandex Eda");
    // Wolt leaves the switch for the return below it, so the function has a result on every path.
    case DeliveryProvider::wolt: break;
    }
    return QStringLiteral("Wolt");
}

QString deliveryProviderSource(DeliveryProvider provider)
{
    switch (provider) {
    case DeliveryProvider::bolt: return QStringLiteral("BOLT_FOOD");
    case DeliveryProvider::yandex: return QStringLiteral("YANDEX_FOOD");
    case DeliveryProvider::wolt: break;
    }
    return QStringLiteral("WOLT");
}

bool DeliveryIntegrationConfig::isComplete() const
{
    // A key or venue id that is present but empty counts as missing. Dry run plays no part in the
    // answer.
    return enabled && apiKey && !apiKey->isEmpty() && venueId && !venueId->isEmpty();
}

DeliveryIntegrationConfig DeliveryIntegrationConfig::fromJson(const QJsonObject &json)
{
    DeliveryIntegrationConfig config;
    config.enabled = optionalTruth(json, "enabled").value_or(false);
    config.apiKey = optionalSettingText(json, "apiKey");
    config.venueId = optionalSettingText(json, "venueId");
    config.webhookSecret = optionalSettingText(json, "webhookSecret");
    // Absent means dry run stays on, whereas the other switches default to off; a reply without
    // this member therefore never reads as live.
    config.dryRun = optionalTruth(json, "dryRun").value_or(true);
    config.autoAccept = optionalTruth(json, "autoAccept").value_or(false);
    const QJsonValue minutes = json.value(QLatin1String("prepTimeMin"));
    // When the member is absent or null, the 20 minutes set by the struct remain.
    if (!absentValue(minutes)) {
        if (!minutes.isDouble())
            unreadableSettings("prepTimeMin", "must be a number or absent");
        config.prepTimeMin = wholeMinutes(minutes.toDouble());
    }
    const QJsonValue tested = json.value(QLatin1String("lastTestAt"));
    // More lenient than the other members: a value that is no text, or a text that is no ISO date,
    // leaves the test time unset instead of throwing. A valid 10:00 UTC is held as 14:00 on a
    // terminal four hours ahead.
    if (tested.isString()) {
        const QDateTime at = QDateTime::fromString(tested.toString(), Qt::ISODateWithMs);
        if (at.isValid())
            config.lastTestAt = at.toLocalTime();
    }
    config.lastTestOk = optionalTruth(json, "lastTestOk");
    return config;
}

DeliveryTestResult DeliveryTestResult::fromJson(const QJsonObject &json)
{
    DeliveryTestResult result;
    // Anything but the JSON true, such as 1 or a missing member, counts as a failed test without
    // throwing.
    result.ok = json.value(QLatin1String("ok")) == QJsonValue(true);
    const QJsonValue message = json.value(QLatin1String("message"));
    if (!absentValue(message)) {
        if (!message.isString())
            throw DataFormatError("delivery test: \"message\" must be a text or absent");
        result.message = message.toString();
    }
    return result;
}

QByteArray deliveryUpdateBody(const DeliveryIntegrationUpdate &update)
{
    SyncJson body;
    body.boolean(QStringLiteral("enabled"), update.enabled);
    // Neither secret is trimmed here; the text goes out exactly as given.
    if (update.apiKey && !update.apiKey->isEmpty())
        body.text(QStringLiteral("apiKey"), *update.apiKey);
    // Written whether or not there is a venue id, so unlike a secret it cannot be left unchanged
    // by omission.
    body.nullableText(QStringLiteral("venueId"), update.venueId);
    if (update.webhookSecret && !update.webhookSecret->isEmpty())
        body.text(QStringLiteral("webhookSecret"), *update.webhookSecret);
    body.boolean(QStringLiteral("dryRun"), update.dryRun);
    body.boolean(QStringLiteral("autoAccept"), update.autoAccept);
    body.integer(QStringLiteral("prepTimeMin"), update.prepTimeMin);
    return body.bytes();
}

std::optional<QJsonObject> deliveryPayloadOf(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonObject object = body.toObject();
    const QJsonValue data = object.value(QLatin1String("data"));
    // A "data" that is null or a text is ignored and the whole body is the payload: {"data": null,
    // "url": "x"} still yields its "url".
    if (data.isObject())
        return data.toObject();
    return object;
}

QString menuLinkOf(const QJsonValue &body)
{
    const std::optional<QJsonObject> payload = deliveryPayloadOf(body);
    if (!payload)
        throw DataFormatError("menu link: the reply is no object");
    const QJsonValue url = payload->value(QLatin1String("url"));
    // An empty text passes; only a missing "url" or one of another kind throws.
    if (!url.isString())
        throw DataFormatError("menu link: \"url\" is no text");
    return url.toString();
}

} // namespace velmora::pos
