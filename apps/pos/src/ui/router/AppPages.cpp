/*
 * Turns a location into a page widget: matchRoute() finds the route, then the factory registered
 * under its name builds the page, with placeholder and not-found pages as fallbacks.
 */
#include "AppPages.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/router/AppRouter.h"
#include "ui/router/PlaceholderPage.h"

#include <QHash>

using namespace velmora::platform;

namespace velmora::pos {

static QHash<QString, AppPages::Factory> &factories()
{
    static QHash<QString, AppPages::Factory> map;
    return map;
}

void AppPages::setFactory(const QString &routeName, Factory factory)
{
    // Registering a name again replaces its earlier factory.
    factories().insert(routeName, std::move(factory));
}

bool AppPages::hasFactory(const QString &routeName)
{
    return factories().contains(routeName);
}

QWidget *AppPages::build(const QString &location, AppRouter *router)
{
    std::function<void()> back;
    if (router && router->canPop())
        back = [router] { router->pop(); };
    const auto match = matchRoute(location);
    if (!match)
        return PlaceholderPage::notFound(location, std::move(back));
    const auto it = factories().constFind(match->route->name);
    // An empty factory stored under the name counts as none here and leads to the placeholder,
    // although hasFactory() reports true for it.
    if (it != factories().constEnd() && *it)
        return (*it)(*match);
    return new PlaceholderPage(translationsProvider().state().t(match->route->titleKey),
                               match->location, std::move(back));
}

} // namespace velmora::pos
