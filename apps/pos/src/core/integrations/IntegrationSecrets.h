#pragma once

#include <QString>

#include <optional>

namespace velmora::pos {

// What the integrations' secrets (a delivery platform's API key and webhook
// secret, the bot's key) may be and how they are shown, and the addresses the
// owner copies into a platform's portal.
//
// A secret is held in memory only, as the back end answers it, and shown only
// masked: four "•" and its last four characters, or four "•" alone when it
// has eight characters or fewer (nothing at all when there is none).
namespace IntegrationSecrets {

inline constexpr int kMaxSecretLength = 256;
inline constexpr int kMaxVenueIdLength = 100;

QString masked(const QString &secret);

// A typed secret that may be sent: 1 to 256 printable characters, no blanks.
bool isSendableSecret(const QString &secret);
// A venue id of at most 100 characters (empty is allowed: none).
bool isSendableVenueId(const QString &venueId);

// The public address of the back end's API that the platforms call: the
// build setting VELMORA_PUBLIC_API_URL, which the environment variable of the
// same name overrides.
QString publicApiSetting();

// An address the owner may be shown and copy: https with a host, or http to
// this machine (the demo back end); none otherwise.
std::optional<QString> shareableAddress(const QString &address);

// The public API address with "/api/v1" ensured, when it is shareable.
std::optional<QString> publicApiBase(const QString &publicApi);

// The webhook address of one platform for this restaurant: the public API
// address (with "/api/v1" ensured), then "/integrations/delivery/", the
// platform's slug and "/webhook/" and the brand slug, each one encoded path
// segment. None when the setting is no shareable address or a piece cannot
// stand as a segment.
std::optional<QString> deliveryWebhookAddress(const QString &publicApi, const QString &slug,
                                              const QString &brandSlug);

} // namespace IntegrationSecrets

} // namespace velmora::pos
