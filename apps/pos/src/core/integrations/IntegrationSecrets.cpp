/*
 * Masks integration secrets, checks typed values before they are sent, and builds the addresses an
 * owner copies into a platform's portal. The address functions form a chain:
 * deliveryWebhookAddress asks publicApiBase, which normalises the setting and passes it to
 * shareableAddress. None from one step makes the whole address none.
 */
#include "core/integrations/IntegrationSecrets.h"

#include "platform/api/ApiBase.h"

#include <QUrl>

#ifndef VELMORA_PUBLIC_API_URL
// The macro is expanded where it is used, so the default defined just below is known by then.
#define VELMORA_PUBLIC_API_URL VELMORA_DEFAULT_SERVER_URL
#endif
#ifndef VELMORA_DEFAULT_SERVER_URL
#define VELMORA_DEFAULT_SERVER_URL "https://api.velmora.app"
#endif

using namespace velmora::platform;

namespace velmora::pos {

namespace IntegrationSecrets {

namespace {

const QString kBullets = QStringLiteral("••••");
constexpr int kShownTail = 4;
constexpr int kHiddenUpTo = 8;

} // namespace

QString masked(const QString &secret)
{
    if (secret.isEmpty())
        return QString();
    if (secret.size() <= kHiddenUpTo)
        return kBullets;
    // Nine characters show their last four; with eight, the tail would give away half the secret,
    // so the bullets stand alone.
    return kBullets + secret.right(kShownTail);
}

bool isSendableSecret(const QString &secret)
{
    if (secret.isEmpty() || secret.size() > kMaxSecretLength)
        return false;
    for (const QChar c : secret) {
        if (c.isSpace() || !c.isPrint())
            return false;
    }
    return true;
}

bool isSendableVenueId(const QString &venueId)
{
    return venueId.size() <= kMaxVenueIdLength;
}

QString publicApiSetting()
{
    const QString fromEnvironment = qEnvironmentVariable("VELMORA_PUBLIC_API_URL").trimmed();
    // An environment value that is unset or blank falls back to the build setting.
    return fromEnvironment.isEmpty() ? QStringLiteral(VELMORA_PUBLIC_API_URL) : fromEnvironment;
}

std::optional<QString> shareableAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // User info is refused because a name or password in it would be shown and copied along with
    // the address.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")
        || (scheme == QLatin1String("http") && isLoopbackHost(url.host())))
        return address.trimmed();
    return std::nullopt;
}

std::optional<QString> publicApiBase(const QString &publicApi)
{
    const QString base = normalizeApiBase(publicApi, QString());
    if (base.isEmpty())
        return std::nullopt;
    return shareableAddress(base);
}

std::optional<QString> deliveryWebhookAddress(const QString &publicApi, const QString &slug,
                                              const QString &brandSlug)
{
    const std::optional<QString> base = publicApiBase(publicApi);
    if (!base)
        return std::nullopt;
    const std::optional<QString> slugSegment = apiPathSegment(slug);
    const std::optional<QString> brandSegment = apiPathSegment(brandSlug.trimmed());
    if (!slugSegment || !brandSegment)
        return std::nullopt;
    return *base + QStringLiteral("/integrations/delivery/") + *slugSegment
            + QStringLiteral("/webhook/") + *brandSegment;
}

} // namespace IntegrationSecrets

} // namespace velmora::pos
