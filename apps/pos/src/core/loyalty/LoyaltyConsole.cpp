/*
 * Picks the console address from the environment or the build setting and gives it only when it
 * passes the https check.
 */
#include "core/loyalty/LoyaltyConsole.h"

#ifndef VELMORA_LOYALTY_CONSOLE_URL
#define VELMORA_LOYALTY_CONSOLE_URL ""
#endif

namespace velmora::pos {

std::optional<QUrl> loyaltyConsoleUrlFrom(const QString &configured)
{
    const QUrl url(configured.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> loyaltyConsoleUrl()
{
    const QString fromEnvironment = qEnvironmentVariable("VELMORA_LOYALTY_CONSOLE_URL");
    // A blank variable falls back to the build setting, but a filled one that fails the check
    // gives none, with no second try.
    return loyaltyConsoleUrlFrom(fromEnvironment.trimmed().isEmpty()
                                         ? QStringLiteral(VELMORA_LOYALTY_CONSOLE_URL)
                                         : fromEnvironment);
}

} // namespace velmora::pos
