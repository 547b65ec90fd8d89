/*
 * Checks where the router sends a location for a given session, and how locations are matched to
 * routes. Sessions are built by hand, signed out at a stage or signed in with a role's flags, and
 * landing() turns the redirect's optional answer into the page reached. The table tests run their
 * locations at each sign-in stage, since the stage picks the sign-in page before sign-in and must
 * have no effect after it. The last two tests cover the access entries of the routes and the
 * reading of path and query values.
 */
#include "platform/i18n/LanguageCase.h"
#include "core/router/AppRoutes.h"

#include <gtest/gtest.h>

#include <QString>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

RouterSession signedOut(SignInStage stage)
{
    RouterSession s;
    s.signedIn = false;
    s.stage = stage;
    return s;
}

// The role checks as the sign-in session computes them.
RouterSession signedInAs(const QString &role, SignInStage stage = SignInStage::pin)
{
    RouterSession s;
    s.signedIn = true;
    s.stage = stage;
    // Roles are compared in upper case, so "waiter" gets the flags of "WAITER". For that the "i"
    // has to become a plain "I", not the dotted capital of Azerbaijani.
    const QString r = upperAscii(role);
    // MANAGER is a manager without being an administrator, the difference that the staff and audit
    // cases turn on. KITCHEN and an empty role get none of the flags.
    s.manager = r == "OWNER" || r == "MANAGER" || r == "ADMIN" || r == "SUPER_ADMIN";
    s.administrator = r == "OWNER" || r == "ADMIN" || r == "SUPER_ADMIN";
    s.waiter = r == "WAITER";
    s.catalogEditor = s.manager || r == "CASHIER";
    return s;
}

// No value from redirectFor() means that the location stands, so it is returned unchanged, query
// included.
QString landing(const QString &location, const RouterSession &session)
{
    return redirectFor(location, session).value_or(location);
}

const SignInStage kStages[] = {SignInStage::brand, SignInStage::email, SignInStage::pin};

QString targetOf(SignInStage stage)
{
    // The switch has no default, so a compiler can warn when a stage is added without its page;
    // the empty return serves values outside the enum.
    switch (stage) {
    case SignInStage::brand: return "/setup/brand";
    case SignInStage::email: return "/setup/email";
    case SignInStage::pin: return "/login";
    }
    return {};
}

} // namespace

TEST(RedirectTable, SignedOutGoesToTheSignInPageOfItsStage)
{
    const QStringList signIn = {"/setup/brand", "/setup/email", "/login"};
    // Even an unknown path leads to sign-in here, while a signed-in user keeps it and gets the
    // error page.
    const QStringList elsewhere = {"/pos",
                                   "/dashboard",
                                   "/settings",
                                   "/settings/audit",
                                   "/orders/history",
                                   "/settings/integrations/bolt",
                                   "/settings/print-center?tab=2",
                                   "/reports",
                                   "/no/such/page"};
    for (SignInStage stage : kStages) {
        const RouterSession session = signedOut(stage);
        SCOPED_TRACE(targetOf(stage).toStdString());
        EXPECT_EQ(landing("/", session), "/") << "the splash is never redirected";
        // Each sign-in page stays at each stage: "/login" is kept even at the brand stage.
        for (const QString &loc : signIn)
            EXPECT_EQ(landing(loc, session), loc) << "sign-in pages stay: " << loc.toStdString();
        for (const QString &loc : elsewhere)
            EXPECT_EQ(landing(loc, session), targetOf(stage)) << loc.toStdString();
    }
}

TEST(RedirectTable, SignedInLeavesTheSignInPagesAndRespectsRoles)
{
    struct Case
    {
        const char *role;
        const char *location;
        const char *expected;
    };
    // A row whose expected value equals its location asserts that there is no redirect; a refused
    // page leads to "/pos". The query does not hide the page from the check: a waiter is turned
    // away from "/settings/print-center?tab=1" too.
    const Case cases[] = {
            // every role
            {"CASHIER", "/login", "/pos"},
            {"OWNER", "/setup/brand", "/pos"},
            {"WAITER", "/setup/email", "/pos"},
            {"KITCHEN", "/", "/"},
            {"WAITER", "/pos", "/pos"},
            {"WAITER", "/dashboard", "/dashboard"},
            {"KITCHEN", "/orders/open", "/orders/open"},
            // the order history is kept from waiters only
            {"WAITER", "/orders/history", "/pos"},
            {"waiter", "/orders/history", "/pos"},
            {"CASHIER", "/orders/history", "/orders/history"},
            {"MANAGER", "/orders/history", "/orders/history"},
            // the pages under the settings hub: managers
            {"OWNER", "/settings/audit", "/settings/audit"},
            {"SUPER_ADMIN", "/settings", "/settings"},
            {"ADMIN", "/settings/integrations/wolt", "/settings/integrations/wolt"},
            {"CASHIER", "/settings", "/pos"},
            {"CASHIER", "/settings/audit", "/pos"},
            {"WAITER", "/settings/print-center?tab=1", "/pos"},
            {"KITCHEN", "/settings/inventory/low-stock", "/pos"},
            // the hub: managers too (it shows them only their rows); the staff
            // accounts: owners and administrators only
            {"owner", "/settings", "/settings"},
            {"MANAGER", "/settings", "/settings"},
            {"MANAGER", "/settings/modifiers", "/settings/modifiers"},
            {"MANAGER", "/settings/staff", "/pos"},
            {"ADMIN", "/settings/staff", "/settings/staff"},
            // the audit: owners and administrators, as the hub lists it
            {"MANAGER", "/settings/audit", "/pos"},
            {"ADMIN", "/settings/audit", "/settings/audit"},
            {"SUPER_ADMIN", "/settings/audit", "/settings/audit"},
            // launcher cards listed for managers only
            {"CASHIER", "/reports", "/pos"},
            {"CASHIER", "/expenses", "/pos"},
            {"MANAGER", "/expenses", "/expenses"},
            {"MANAGER", "/reports", "/reports"},
            // catalog edit mode: managers and cashiers
            {"CASHIER", "/catalog/combos", "/catalog/combos"},
            {"WAITER", "/catalog/combos", "/pos"},
            // no role at all counts as no manager
            {"", "/settings", "/pos"},
            {"", "/pos", "/pos"},
            // an unknown path is not redirected: the router shows its error page
            {"OWNER", "/no/such/page", "/no/such/page"},
    };
    for (SignInStage stage : kStages) {
        for (const Case &c : cases) {
            EXPECT_EQ(landing(c.location, signedInAs(c.role, stage)), QString(c.expected))
                    << c.role << " at " << c.location;
        }
    }
}

TEST(RedirectTable, EveryRouteHasAnAccessEntryAndUnlistedNamesAreRefused)
{
    for (const RouteDef &route : appRoutes())
        EXPECT_TRUE(routeAccessOf(route.name).has_value()) << route.name.toStdString();
    // A route added or removed fails here until the number is changed.
    EXPECT_EQ(appRoutes().size(), 41u);
    // An owner has the manager, administrator and catalog editor flags, so the refusal comes from
    // the missing entry and not from the role.
    EXPECT_FALSE(routeAllowed("not_a_route", signedInAs("OWNER")));
}

TEST(RouteMatching, PathAndQueryParameters)
{
    auto nameOf = [](const QString &loc) {
        const auto m = matchRoute(loc);
        return m ? m->route->name : QStringLiteral("<none>");
    };
    // "bot" and "delivery" are pages of their own and must win over the provider parameter in the
    // same place; "bolt" falls through to it.
    EXPECT_EQ(nameOf("/settings/integrations/bot"), "bot_settings");
    EXPECT_EQ(nameOf("/settings/integrations/delivery"), "delivery_integrations");
    EXPECT_EQ(nameOf("/settings/integrations/bolt"), "delivery_provider_settings");
    EXPECT_EQ(nameOf("/settings/integrations"), "integrations_hub");
    EXPECT_EQ(nameOf("/settings/main-screen/appearance"), "ui_scale_settings");
    EXPECT_EQ(nameOf("/pos/"), "pos");
    EXPECT_EQ(nameOf("/nothing"), "<none>");

    EXPECT_EQ(deliveryProviderOf(*matchRoute("/settings/integrations/bolt")),
              DeliveryProvider::bolt);
    EXPECT_EQ(deliveryProviderOf(*matchRoute("/settings/integrations/yandex")),
              DeliveryProvider::yandex);
    // An unknown provider reads as wolt, and so does "Bolt", because the names are compared with
    // their case.
    EXPECT_EQ(deliveryProviderOf(*matchRoute("/settings/integrations/glovo")),
              DeliveryProvider::wolt);
    EXPECT_EQ(deliveryProviderOf(*matchRoute("/settings/integrations/Bolt")),
              DeliveryProvider::wolt);

    EXPECT_EQ(printCenterTabOf(*matchRoute("/settings/print-center?tab=3")), 3);
    // A tab that is missing or not a number reads as 0.
    EXPECT_EQ(printCenterTabOf(*matchRoute("/settings/print-center?tab=x")), 0);
    EXPECT_EQ(printCenterTabOf(*matchRoute("/settings/print-center")), 0);
    EXPECT_EQ(matchRoute("/settings/print-center?tab=3")->path, "/settings/print-center");
}
