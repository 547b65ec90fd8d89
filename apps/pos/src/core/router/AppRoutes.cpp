/*
 * Holds the terminal's routes and who may open them, and decides from both where a location leads.
 * matchRoute turns a location into a route with its path parameters and query; redirectFor weighs
 * that match against the session and names another location, or none when the visitor may stay.
 * The two tables are joined by the route's name, so a new route needs an entry in each. Both are
 * built on first use and only read afterwards; the last functions read a page's own settings out
 * of a match.
 */
#include "AppRoutes.h"
#include "platform/i18n/keys/route.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

using namespace velmora::platform;

namespace velmora::pos {

const std::vector<RouteDef> &appRoutes()
{
    // Order matters, since matchRoute takes the first pattern that fits:
    // "/settings/integrations/bot" and "/settings/integrations/delivery" must stand before
    // "/settings/integrations/:provider", which would otherwise take "bot" and "delivery" as
    // provider names. The list is static because a RouteMatch points into it.
    static const std::vector<RouteDef> routes = {
            {"/", "splash", tr::routeSplash},
            {"/setup/brand", "setup_brand", tr::routeSetupBrand},
            {"/setup/email", "setup_email", tr::routeSetupEmail},
            {"/login", "login", tr::routeLogin},
            {"/dashboard", "dashboard", tr::routeDashboard},
            {"/pos", "pos", tr::routePos},
            {"/catalog/combos", "combos", tr::routeCombos},
            {"/orders/open", "open_orders", tr::routeOpenOrders},
            {"/orders/history", "order_history", tr::routeOrderHistory},
            {"/settings", "settings", tr::routeSettings},
            {"/settings/hardware", "hardware_settings", tr::routeHardwareSettings},
            {"/settings/print-center", "print_center", tr::routePrintCenter},
            {"/settings/status", "status", tr::routeStatus},
            {"/settings/service-mode", "service_mode", tr::routeServiceMode},
            {"/settings/table-status", "table_status", tr::routeTableStatus},
            {"/settings/support", "support", tr::routeSupport},
            {"/settings/terminals", "terminals", tr::routeTerminals},
            {"/settings/receipt", "receipt_settings", tr::routeReceiptSettings},
            {"/settings/print-routing", "print_routing_settings", tr::routePrintRoutingSettings},
            {"/settings/sales-channels", "sales_channels_settings", tr::routeSalesChannelsSettings},
            {"/settings/modifiers", "modifiers_settings", tr::routeModifiersSettings},
            {"/settings/staff", "staff_settings", tr::routeStaffSettings},
            {"/settings/main-screen", "main_screen_settings", tr::routeMainScreenSettings},
            {"/settings/main-screen/appearance", "ui_scale_settings", tr::routeUiScaleSettings},
            {"/settings/theme", "theme_settings", tr::routeThemeSettings},
            {"/settings/payment-methods", "payment_methods_settings",
             tr::routePaymentMethodsSettings},
            {"/settings/integrations", "integrations_hub", tr::routeIntegrationsHub},
            {"/settings/integrations/bot", "bot_settings", tr::routeBotSettings},
            {"/settings/integrations/delivery", "delivery_integrations",
             tr::routeDeliveryIntegrations},
            {"/settings/integrations/:provider", "delivery_provider_settings",
             tr::routeDeliveryProviderSettings},
            {"/settings/audit", "audit_log", tr::routeAuditLog},
            {"/settings/ekassa-receipts", "ekassa_receipts", tr::routeEkassaReceipts},
            {"/settings/loyalty", "loyalty_settings", tr::routeLoyaltySettings},
            {"/settings/restaurant-info", "restaurant_info", tr::routeRestaurantInfo},
            {"/settings/inventory", "inventory", tr::routeInventory},
            {"/settings/inventory/low-stock", "low_stock", tr::routeLowStock},
            {"/settings/inventory/history", "movement_history", tr::routeMovementHistory},
            {"/settings/inventory/categories", "stock_categories", tr::routeStockCategories},
            {"/settings/inventory/recipes", "recipes", tr::routeRecipes},
            {"/reports", "reports", tr::routeReports},
            {"/expenses", "expenses", tr::routeExpenses},
    };
    return routes;
}

// Who may open each route. The staff accounts, the screens reached only from
// the hub (system status, table status, display sizes, sales channels,
// payment methods, restaurant information, theme, support, the loyalty
// programme, whose card links open customers' accounts) and the integrations
// (fiscal receipts, delivery platforms, the bot) are for owners and
// administrators; the other pages under "/settings" stay open to managers,
// who reach them through the hub (it shows a manager only those rows) and a
// few from elsewhere; the launcher lists
// inventory, reports and expenses only for managers; the catalog's edit mode
// (which opens the combos) is for managers and cashiers; waiters are kept out of
// the order history.
static const QHash<QString, RouteAccess> &accessTable()
{
    // Keyed by the route's name, not its path; routeAllowed refuses a name that is missing here,
    // even to an administrator. "pos" must stay open to each signed-in session, because
    // redirectFor sends refused visitors there: under a stricter rule "/pos" would redirect to
    // itself, and AppRouter::resolve would stop and show it anyway.
    static const QHash<QString, RouteAccess> table = {
            {"splash", RouteAccess::splash},
            {"setup_brand", RouteAccess::signIn},
            {"setup_email", RouteAccess::signIn},
            {"login", RouteAccess::signIn},
            {"dashboard", RouteAccess::signedIn},
            {"pos", RouteAccess::signedIn},
            {"combos", RouteAccess::catalogEditors},
            {"open_orders", RouteAccess::signedIn},
            {"order_history", RouteAccess::notWaiter},
            {"settings", RouteAccess::managers},
            {"hardware_settings", RouteAccess::managers},
            {"print_center", RouteAccess::managers},
            {"status", RouteAccess::administrators},
            {"service_mode", RouteAccess::managers},
            {"table_status", RouteAccess::administrators},
            {"support", RouteAccess::administrators},
            {"terminals", RouteAccess::managers},
            {"receipt_settings", RouteAccess::managers},
            {"print_routing_settings", RouteAccess::managers},
            {"sales_channels_settings", RouteAccess::administrators},
            {"modifiers_settings", RouteAccess::managers},
            {"staff_settings", RouteAccess::administrators},
            {"main_screen_settings", RouteAccess::managers},
            {"ui_scale_settings", RouteAccess::administrators},
            {"theme_settings", RouteAccess::administrators},
            {"payment_methods_settings", RouteAccess::administrators},
            {"integrations_hub", RouteAccess::administrators},
            {"bot_settings", RouteAccess::administrators},
            {"delivery_integrations", RouteAccess::administrators},
            {"delivery_provider_settings", RouteAccess::administrators},
            {"audit_log", RouteAccess::administrators},
            {"ekassa_receipts", RouteAccess::administrators},
            {"loyalty_settings", RouteAccess::administrators},
            {"restaurant_info", RouteAccess::administrators},
            {"inventory", RouteAccess::managers},
            {"low_stock", RouteAccess::managers},
            {"movement_history", RouteAccess::managers},
            {"stock_categories", RouteAccess::managers},
            {"recipes", RouteAccess::managers},
            {"reports", RouteAccess::managers},
            {"expenses", RouteAccess::managers},
    };
    return table;
}

std::optional<RouteAccess> routeAccessOf(const QString &routeName)
{
    const auto &table = accessTable();
    const auto it = table.constFind(routeName);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

bool routeAllowed(const QString &routeName, const RouterSession &session)
{
    const auto access = routeAccessOf(routeName);
    if (!access)
        return false;
    // The role flags are read one by one and none implies another: an administrator opens a
    // managers' page only if session.manager is set too. Role flags count for nothing while
    // signedIn is false.
    switch (*access) {
    case RouteAccess::splash: return true;
    case RouteAccess::signIn: return !session.signedIn;
    case RouteAccess::signedIn: return session.signedIn;
    case RouteAccess::notWaiter: return session.signedIn && !session.waiter;
    case RouteAccess::catalogEditors: return session.signedIn && session.catalogEditor;
    case RouteAccess::managers: return session.signedIn && session.manager;
    case RouteAccess::administrators: return session.signedIn && session.administrator;
    }
    // Reached only by a value without a case above, which is then refused.
    return false;
}

QString locationPath(const QString &location)
{
    QString path = location;
    // Cuts at whichever of "?" and "#" comes first: "/settings/?tab=3#x" becomes "/settings/", and
    // the loop below makes it "/settings". A location that is only a query, such as "?tab=3", is
    // left empty and ends as "/".
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        path.truncate(cut);
    // The size test keeps the root's own slash, so "//" is shortened to "/" and not to nothing.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        path = QStringLiteral("/");
    return path;
}

std::optional<RouteMatch> matchRoute(const QString &location)
{
    const QString path = locationPath(location);
    // Empty parts are dropped, so "/" has no segments and can match only the root's pattern, which
    // has none either.
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const RouteDef &route : appRoutes()) {
        const QStringList pattern = route.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (pattern.size() != segments.size())
            continue;
        QMap<QString, QString> params;
        bool ok = true;
        for (qsizetype i = 0; i < pattern.size() && ok; ++i) {
            // A part starting with ":" accepts whatever stands there and stores it under the name
            // after the colon: "/settings/integrations/wolt" gives provider = "wolt". Decoding
            // comes after the split, so an encoded slash ("%2F") stays inside one value. Fixed
            // parts are compared as written, with case.
            if (pattern[i].startsWith(QLatin1Char(':')))
                params.insert(pattern[i].mid(1), QUrl::fromPercentEncoding(segments[i].toUtf8()));
            else
                ok = pattern[i] == segments[i];
        }
        if (!ok)
            continue;
        RouteMatch match;
        match.route = &route;
        match.location = location;
        match.path = path;
        match.params = params;
        // The query is taken from the whole location, because path has already lost it;
        // "/settings/print-center?tab=3#x" leaves "tab=3". Without a "?" the match keeps an empty
        // query.
        const qsizetype q = location.indexOf(QLatin1Char('?'));
        if (q >= 0) {
            QString query = location.mid(q + 1);
            const qsizetype hash = query.indexOf(QLatin1Char('#'));
            if (hash >= 0)
                query.truncate(hash);
            match.query = QUrlQuery(query);
        }
        return match;
    }
    return std::nullopt;
}

// Expects a path already passed through locationPath: "/login?x=1" or "/login/" would not be
// recognised.
static bool isSignInLocation(const QString &path)
{
    return path == QLatin1String("/setup/brand") || path == QLatin1String("/setup/email")
            || path == QLatin1String("/login");
}

QString signInLocation(SignInStage stage)
{
    switch (stage) {
    case SignInStage::pin: return QStringLiteral("/login");
    case SignInStage::email: return QStringLiteral("/setup/email");
    // The brand stage leaves the switch for the return below, which also serves a value outside
    // the enum.
    case SignInStage::brand: break;
    }
    return QStringLiteral("/setup/brand");
}

std::optional<QString> redirectFor(const QString &location, const RouterSession &session)
{
    const QString path = locationPath(location);
    // Tested before the session, so the splash opens both signed in and signed out, and no later
    // rule can lead away from it.
    if (path == QLatin1String("/"))
        return std::nullopt;
    if (!session.signedIn) {
        const QString target = signInLocation(session.stage);
        // Signed out, the sign-in pages may be opened whatever the stage, so at the pin stage
        // "/setup/email" is still reachable, while "/reports" leads to "/login". Each target is
        // itself a sign-in page, so the next check ends the chain.
        if (path != target && !isSignInLocation(path))
            return target;
        return std::nullopt;
    }
    // The table's signIn rule would refuse a signed-in session with the same "/pos"; this settles
    // it without a match.
    if (isSignInLocation(path))
        return QStringLiteral("/pos");
    // Unknown paths are not redirected: the router shows its error page.
    const auto match = matchRoute(location);
    if (!match)
        return std::nullopt;
    // For example, a waiter asking for "/orders/history" is sent to "/pos", where the next check
    // lets the session stay.
    if (!routeAllowed(match->route->name, session))
        return QStringLiteral("/pos");
    return std::nullopt;
}

// These texts are also the values of ":provider" in the path, since deliveryProviderOf compares
// against them; changing one changes the location that opens that provider's page.
QString deliveryProviderName(DeliveryProvider provider)
{
    switch (provider) {
    case DeliveryProvider::bolt: return QStringLiteral("bolt");
    case DeliveryProvider::yandex: return QStringLiteral("yandex");
    case DeliveryProvider::wolt: break;
    }
    return QStringLiteral("wolt");
}

int printCenterTabOf(const RouteMatch &match)
{
    bool ok = false;
    // A missing "tab" reads as an empty text, which toInt refuses just like "abc", so both give 0;
    // "tab=3" gives 3. The number is passed on as parsed, without being held to the tabs that
    // exist.
    const int tab = match.query.queryItemValue(QStringLiteral("tab")).toInt(&ok);
    return ok ? tab : 0;
}

DeliveryProvider deliveryProviderOf(const RouteMatch &match)
{
    const QString name = match.params.value(QStringLiteral("provider"));
    // The comparison respects case, so "Bolt" finds nothing and gives wolt, as an absent or
    // unknown name does. A provider added to the enum must be listed here too, or its page would
    // open as wolt's.
    for (DeliveryProvider p :
         {DeliveryProvider::wolt, DeliveryProvider::bolt, DeliveryProvider::yandex}) {
        if (deliveryProviderName(p) == name)
            return p;
    }
    return DeliveryProvider::wolt;
}

} // namespace velmora::pos
