#pragma once

#include "core/router/AppRoutes.h"

#include <QString>

#include <functional>

class QWidget;

namespace velmora::pos {

class AppRouter;

// How each route's page is made. A subsystem registers the factory of its
// screen under the route name; routes without one show the placeholder page
// with the route's title. A factory gets the resolved location (path and
// query parameters) and returns a new widget owned by the caller.
class AppPages
{
public:
    using Factory = std::function<QWidget *(const RouteMatch &)>;

    static void setFactory(const QString &routeName, Factory factory);
    static bool hasFactory(const QString &routeName);

    // The page of a location: the registered screen, the placeholder page, or
    // the error page for a path that matches no route. The last two go back
    // through `router` when it has a page below (none: no back button).
    static QWidget *build(const QString &location, AppRouter *router = nullptr);
};

} // namespace velmora::pos
