/*
 * Supplies the companion app addresses and prepares address texts for use. Each address comes from
 * its environment variable, else from the macro of the same name, which the build may define
 * beforehand. apps() pairs the three Android addresses with their text keys and leaves the web
 * address to be read from the struct.
 */
#include "CompanionApps.h"

#include "core/support/DeploymentSetting.h"
#include "platform/i18n/keys/qrd.h"

#include <QtGlobal>

// Build defaults; a deployment sets its own at build time or in the environment.
#ifndef VELMORA_COMPANION_MANAGER_URL
#define VELMORA_COMPANION_MANAGER_URL \
    "https://play.google.com/store/apps/details?id=az.velmora.manager"
#endif
#ifndef VELMORA_COMPANION_WAITER_URL
#define VELMORA_COMPANION_WAITER_URL \
    "https://play.google.com/store/apps/details?id=az.velmora.waiter"
#endif
#ifndef VELMORA_COMPANION_MOBILE_URL
#define VELMORA_COMPANION_MOBILE_URL \
    "https://play.google.com/store/apps/details?id=az.velmora.mobile"
#endif
#ifndef VELMORA_COMPANION_WEB_URL
#define VELMORA_COMPANION_WEB_URL "https://app.velmora.az"
#endif

using namespace velmora::platform;

namespace velmora::pos {

CompanionAppLinks CompanionAppLinks::fromEnvironment()
{
    // Filled by position: the order must follow the members of CompanionAppLinks. All four are
    // QString, so a swapped pair would still compile.
    return {
            deploymentSetting("VELMORA_COMPANION_MANAGER_URL",
                              QStringLiteral(VELMORA_COMPANION_MANAGER_URL)),
            deploymentSetting("VELMORA_COMPANION_WAITER_URL",
                              QStringLiteral(VELMORA_COMPANION_WAITER_URL)),
            deploymentSetting("VELMORA_COMPANION_MOBILE_URL",
                              QStringLiteral(VELMORA_COMPANION_MOBILE_URL)),
            deploymentSetting("VELMORA_COMPANION_WEB_URL",
                              QStringLiteral(VELMORA_COMPANION_WEB_URL)),
    };
}

std::array<CompanionApp, 3> CompanionAppLinks::apps() const
{
    return {{
            {managerAndroid, tr::qrdManager, tr::qrdManagerSub},
            {waiterAndroid, tr::qrdWaiter, tr::qrdWaiterSub},
            {mobileAndroid, tr::qrdMobile, tr::qrdMobileSub},
    }};
}

bool isOpenableCompanionAddress(const QString &address)
{
    // Strict mode rejects malformed text instead of repairing it. QUrl lowers the scheme, so
    // "HTTPS" passes the comparison too.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

QString addressWithoutScheme(const QString &address)
{
    QString shown = address.trimmed();
    const qsizetype scheme = shown.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        shown.remove(0, scheme + 3);
    while (shown.endsWith(QLatin1Char('/')))
        shown.chop(1);
    return shown;
}

} // namespace velmora::pos
