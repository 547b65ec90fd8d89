/*
 * Reduces an address to the bare origin the realtime socket connects to. The environment variable
 * is looked at first, then the build setting, then the API base, and the choice passes through a
 * strict URL parse. The program-wide value is resolved at its first use and kept, so a later
 * change of the environment has no effect.
 */
#include "RealtimeAddress.h"

#include "platform/api/ApiBase.h"

#include <QUrl>

#ifndef VELMORA_REALTIME_URL
#define VELMORA_REALTIME_URL ""
#endif

using namespace velmora::platform;

namespace velmora::pos {

namespace {

std::optional<QString> originOf(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    QString origin = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    if (url.host().contains(QLatin1Char(':'))) // an IPv6 literal keeps its brackets
        origin = url.scheme() + QStringLiteral("://[") + url.host(QUrl::FullyEncoded)
                + QLatin1Char(']');
    if (url.port() != -1)
        origin += QLatin1Char(':') + QString::number(url.port());
    return origin;
}

} // namespace

QString resolveRealtimeOrigin(const QString &configured, const QString &apiBase)
{
    QString address = configured.trimmed();
    if (address.isEmpty())
        address = apiBase;
    // The API base stands in only for a blank setting; a configured address that does not parse
    // goes straight to the built-in server.
    if (const std::optional<QString> origin = originOf(address))
        return *origin;
    return originOf(builtInServerAddress()).value_or(builtInServerAddress());
}

QString configuredRealtimeAddress()
{
    const QString fromEnvironment = qEnvironmentVariable("VELMORA_REALTIME_URL");
    return fromEnvironment.trimmed().isEmpty() ? QStringLiteral(VELMORA_REALTIME_URL)
                                               : fromEnvironment;
}

const QString &realtimeOrigin()
{
    static const QString origin = resolveRealtimeOrigin(configuredRealtimeAddress(), kApiBaseUrl());
    return origin;
}

} // namespace velmora::pos
