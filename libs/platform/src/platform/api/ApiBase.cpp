/*
 * Derives the base address of the requests from the environment or the build-time default, and
 * holds the rules for addresses: which may be sent to, which count as the same server, and how
 * outside text enters a path or query. The base is computed at the first call and kept; the other
 * functions work on their arguments alone.
 */
#include "platform/api/ApiBase.h"

#include <QHostAddress>
#include <QUrlQuery>
#include <QRegularExpression>

#ifndef VELMORA_DEFAULT_SERVER_URL
#define VELMORA_DEFAULT_SERVER_URL "https://api.velmora.app"
#endif

namespace velmora::platform {

namespace {
// Literal concatenation, so the macro must expand to a string literal.
const QString kFallbackAddress = QStringLiteral(VELMORA_DEFAULT_SERVER_URL "/api/v1");
}

QString configuredServerAddress()
{
    const QString fromEnvironment = qEnvironmentVariable("VELMORA_SERVER_URL");
    // A variable of blanks counts as unset. One holding only slashes counts as set, and
    // normalizeApiBase then falls back.
    return fromEnvironment.trimmed().isEmpty() ? QStringLiteral(VELMORA_DEFAULT_SERVER_URL)
                                               : fromEnvironment;
}

QString builtInServerAddress()
{
    return QStringLiteral(VELMORA_DEFAULT_SERVER_URL);
}

QString normalizeApiBase(const QString &configured, const QString &fallback)
{
    QString address = configured.trimmed();
    // Slashes go before the version test, whose pattern is tied to the end: "/api/v2/" must become
    // "/api/v2" to match, or a second version would be appended.
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    if (address.isEmpty())
        return fallback;
    static const QRegularExpression versioned(QStringLiteral("/api/v\\d+$"));
    if (versioned.match(address).hasMatch())
        return address;
    return address + QStringLiteral("/api/v1");
}

const QString &kApiBaseUrl()
{
    static const QString base = normalizeApiBase(configuredServerAddress(), kFallbackAddress);
    return base;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Parses numeric addresses only and looks up no name, so any other host name gives a null
    // address and false.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isHttpsAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
            && !url.host().isEmpty();
}

bool maySendTo(const QUrl &url)
{
    return url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0
            || isLoopbackHost(url.host());
}

bool isSameOrigin(const QUrl &a, const QUrl &b)
{
    const auto portOf = [](const QUrl &url) {
        const QString scheme = url.scheme().toLower();
        const int known = scheme == QLatin1String("https") || scheme == QLatin1String("wss") ? 443
                : scheme == QLatin1String("http") || scheme == QLatin1String("ws")           ? 80
                                                                                             : -1;
        // An explicit port wins, so https without a port equals https with 443. Unknown schemes
        // without a port both give -1.
        return url.port(known);
    };
    return !a.host().isEmpty() && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
            && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

QString serverAddressOf(const QUrl &url)
{
    return url
            .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                      | QUrl::RemoveFragment)
            .toString();
}

std::optional<QString> apiPathSegment(const QString &text)
{
    // Percent-encoding leaves dots as they are, so these texts are rejected rather than encoded.
    if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String(".."))
        return std::nullopt;
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString encodedQueryText(const QUrlQuery &query)
{
    // QUrlQuery writes a blank as %20, so each "+" left is one the caller gave.
    return query.query(QUrl::FullyEncoded).replace(QLatin1Char('+'), QStringLiteral("%2B"));
}

QString literalQueryValue(const QString &text)
{
    return QString(text).replace(QLatin1Char('%'), QStringLiteral("%25"));
}

} // namespace velmora::platform
