#pragma once

#include <QString>
#include <QUrl>

#include <array>

namespace velmora::pos {

// The maker's three companion phone apps (manager, waiter, mobile) and the web
// application iOS users open instead. The four addresses are deployment values:
// VELMORA_COMPANION_MANAGER_URL, VELMORA_COMPANION_WAITER_URL,
// VELMORA_COMPANION_MOBILE_URL and VELMORA_COMPANION_WEB_URL override the
// built-in defaults (which the build may set under the same names).
struct CompanionApp
{
    QString android;     // the app's page in the Android app store
    const char *nameKey; // text-table key of its name
    const char *subKey;  // and of its subtitle
};

struct CompanionAppLinks
{
    QString managerAndroid;
    QString waiterAndroid;
    QString mobileAndroid;
    QString webApp;

    static CompanionAppLinks fromEnvironment();

    // The three apps in the order they are offered.
    std::array<CompanionApp, 3> apps() const;
};

// An address a staff member's phone may be sent to: https with a host. Anything
// else (a mistyped setting, plain http) is neither opened nor put in a QR code.
bool isOpenableCompanionAddress(const QString &address);

// The address as people read it: without its scheme and trailing slash.
QString addressWithoutScheme(const QString &address);

} // namespace velmora::pos
