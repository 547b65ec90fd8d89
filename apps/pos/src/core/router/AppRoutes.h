#pragma once

#include "RouterSession.h"

#include <QMap>
#include <QString>
#include <QUrlQuery>

#include <optional>
#include <vector>

namespace velmora::pos {

// Who may open a route. Every route has exactly one entry in the access table
// beside the route table; a route without one is refused (deny by default).
enum class RouteAccess {
    splash,         // "/": never redirected
    signIn,         // the three sign-in pages (signed-out terminals)
    signedIn,       // any signed-in staff member
    notWaiter,      // signed in, but not a waiter
    catalogEditors, // managers and cashiers
    managers,       // OWNER, MANAGER, ADMIN, SUPER_ADMIN
    administrators, // OWNER, ADMIN, SUPER_ADMIN (the staff accounts, the hub's own settings)
};

struct RouteDef
{
    QString path;     // "/settings/integrations/:provider"
    QString name;     // "delivery_provider_settings"
    QString titleKey; // text-table key of the title the placeholder page shows until the real
                      // screen exists
};

// One location resolved against the route table.
struct RouteMatch
{
    const RouteDef *route = nullptr;
    QString location;              // as navigated, with its query
    QString path;                  // without query, no trailing slash
    QMap<QString, QString> params; // path parameters
    QUrlQuery query;
};

// The route table, in matching order (the first route whose path matches wins).
const std::vector<RouteDef> &appRoutes();

// The access entry of a route name; none when the table has no entry.
std::optional<RouteAccess> routeAccessOf(const QString &routeName);

// Whether the session may open the route (false for a route without an entry).
bool routeAllowed(const QString &routeName, const RouterSession &session);

// The path of a location: query and fragment dropped, trailing "/" removed
// (except for "/" itself).
QString locationPath(const QString &location);

std::optional<RouteMatch> matchRoute(const QString &location);

// The sign-in page of a signed-out terminal at that set-up stage.
QString signInLocation(SignInStage stage);

// The global redirect: where a navigation to `location` must go instead, or
// none to stay. Runs at every navigation with the session of that moment.
std::optional<QString> redirectFor(const QString &location, const RouterSession &session);

// The delivery platforms, in order; their lower-case names are the parameter
// of "/settings/integrations/:provider".
enum class DeliveryProvider { wolt, bolt, yandex };
QString deliveryProviderName(DeliveryProvider provider);

// Arguments the routes hand to their pages.
int printCenterTabOf(const RouteMatch &match); // "tab", 0 when absent or not a number
DeliveryProvider deliveryProviderOf(const RouteMatch &match); // wolt when missing or unknown

} // namespace velmora::pos
