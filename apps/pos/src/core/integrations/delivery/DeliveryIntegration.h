#pragma once

#include "core/router/AppRoutes.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>

namespace velmora::pos {

// The delivery platforms, always in this order.
const std::array<DeliveryProvider, 3> &deliveryProviders();
// The platform's word in the back end's paths and the terminal's route.
QString deliveryProviderSlug(DeliveryProvider provider);
QString deliveryProviderDisplayName(DeliveryProvider provider);
// The platform's source word on its orders ("WOLT", "BOLT_FOOD", "YANDEX_FOOD").
QString deliveryProviderSource(DeliveryProvider provider);

// One platform's settings as the back end answers them. The API key and the
// webhook secret are held as answered (the back end masks them) and never
// shown whole (IntegrationSecrets::masked).
struct DeliveryIntegrationConfig
{
    bool enabled = false;
    std::optional<QString> apiKey;
    std::optional<QString> venueId;
    std::optional<QString> webhookSecret;
    bool dryRun = true;
    bool autoAccept = false;
    int prepTimeMin = 20;
    std::optional<QDateTime> lastTestAt; // local time
    std::optional<bool> lastTestOk;

    bool operator==(const DeliveryIntegrationConfig &) const = default;

    // Whether orders of the platform can arrive: on, with a key and a venue id.
    bool isComplete() const;

    // Strict about kinds: a truth value that is no JSON boolean, a text that is
    // no JSON text or minutes that are no number throw DataFormatError.
    static DeliveryIntegrationConfig fromJson(const QJsonObject &json);
};

// The answer of a connection test.
struct DeliveryTestResult
{
    bool ok = false;
    QString message;

    bool operator==(const DeliveryTestResult &) const = default;

    // "ok" counts only as the JSON true; "message" must be a text or absent.
    static DeliveryTestResult fromJson(const QJsonObject &json);
};

// What a save sends. A key or secret that is none (or empty) is left out, so
// the stored one stays.
struct DeliveryIntegrationUpdate
{
    std::optional<QString> apiKey;
    bool autoAccept = false;
    bool dryRun = true;
    bool enabled = false;
    int prepTimeMin = 20;
    std::optional<QString> venueId;
    std::optional<QString> webhookSecret;
};

// The body of a save, members in the order the back end reads them:
// "enabled", "apiKey"?, "venueId" (null when none), "webhookSecret"?,
// "dryRun", "autoAccept", "prepTimeMin".
QByteArray deliveryUpdateBody(const DeliveryIntegrationUpdate &update);

// The payload of a reply: the object under "data" when it is one, else the
// body when it is an object; none otherwise.
std::optional<QJsonObject> deliveryPayloadOf(const QJsonValue &body);

// The "url" text of a menu link answer; throws DataFormatError without one.
QString menuLinkOf(const QJsonValue &body);

} // namespace velmora::pos
