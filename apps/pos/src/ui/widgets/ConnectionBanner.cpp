/*
 * Turns the connection state and the number of waiting operations into the colour, symbol and
 * texts shown to the user. The emoji tag chosen in resolve or sessionExpired is also the key by
 * which titleFor and descriptionFor find the longer texts, so a new tag has to be added to both
 * lookups as well.
 */
#include "ui/widgets/ConnectionBanner.h"

#include "theme/AppTheme.h"
#include "platform/i18n/keys/cat.h"

using namespace velmora::platform;
using namespace velmora::theme;

namespace velmora::pos {

// Connection trouble wins over the count: offline only words the count into its label (n = 3 puts
// a 3 between prefix and suffix), and serverDown ignores it.
ConnectionBanner ConnectionBanner::resolve(ConnectionStatus status, int n, const Translations &t)
{
    switch (status) {
    case ConnectionStatus::offline:
        return {AppTheme::color(Semantic::danger), Symbol::wifiOff, QStringLiteral("📡"),
                n == 0 ? t.t(tr::catConnOfflineLocal)
                       : t.t(tr::catConnOfflinePendingPrefix) + QString::number(n)
                                + t.t(tr::catConnOfflinePendingSuffix)};
    case ConnectionStatus::serverDown:
        return {AppTheme::color(Semantic::danger), Symbol::cloudOff, QStringLiteral("🔴"),
                t.t(tr::catConnServerDownLabel)};
    // Only the online state goes on to the split by count below.
    case ConnectionStatus::online: break;
    }
    if (n == 0)
        return {AppTheme::color(Semantic::synced), Symbol::cloudDone, QStringLiteral("🟢"),
                t.t(tr::catConnOnlineSynced)};
    return {AppTheme::color(Semantic::pending), Symbol::cloudSync, QStringLiteral("🟠"),
            QString::number(n) + t.t(tr::catConnSyncPendingSuffix)};
}

ConnectionBanner ConnectionBanner::sessionExpired(const Translations &t)
{
    return {AppTheme::color(Semantic::danger), Symbol::locked, QStringLiteral("🔒"),
            t.t(tr::catConnSessionExpiredLabel)};
}

QString ConnectionBanner::badgeText(int n)
{
    // Negative counts give no badge either; 9 is still written out.
    if (n <= 0)
        return {};
    return n >= 10 ? QStringLiteral("9+") : QString::number(n);
}

QString ConnectionBanner::titleFor(const QString &tag, const Translations &t)
{
    if (tag == QStringLiteral("🟢"))
        return t.t(tr::catConnTitleConnected);
    if (tag == QStringLiteral("🟠"))
        return t.t(tr::catConnTitleSyncPending);
    if (tag == QStringLiteral("🔴"))
        return t.t(tr::catConnTitleServerDown);
    if (tag == QStringLiteral("📡"))
        return t.t(tr::catConnTitleOffline);
    if (tag == QStringLiteral("🔒"))
        return t.t(tr::catConnTitleSessionExpired);
    // An unknown tag gets the general heading, while descriptionFor answers it with an empty text.
    return t.t(tr::catConnStatusTitle);
}

QString ConnectionBanner::descriptionFor(const QString &tag, const Translations &t)
{
    if (tag == QStringLiteral("🟢"))
        return t.t(tr::catConnDescConnected);
    if (tag == QStringLiteral("🟠"))
        return t.t(tr::catConnDescSyncPending);
    if (tag == QStringLiteral("🔴"))
        return t.t(tr::catConnDescServerDown);
    if (tag == QStringLiteral("📡"))
        return t.t(tr::catConnDescOffline);
    if (tag == QStringLiteral("🔒"))
        return t.t(tr::catConnDescSessionExpired);
    return {};
}

} // namespace velmora::pos
