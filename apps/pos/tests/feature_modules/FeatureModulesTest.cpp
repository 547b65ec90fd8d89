/*
 * Exercises the registry through which feature modules contribute pages, settings entries and kept
 * services, first with scripted modules and then with the program's own module list. Bodies handed
 * to scripted() are installed into a local registry, and their effect is read back through
 * AppPages::build, which yields a PlaceholderPage for a route that has no page. A registry's pages
 * are unbound when it is destroyed, so each test holds its registry in its own scope and leaves
 * nothing behind for the next. Role checks pass a RouterSession to settingsEntries and compare the
 * offered route names with an expected list or with routeAllowed.
 */
#include "core/app/TerminalServices.h"
#include "core/auth/AuthSession.h"
#include "core/router/AppRoutes.h"
#include "features/pos/topbar/ProfileMenu.h"
#include "features/app/FeatureModules.h"
#include "fixtures/StandInFrame.h"
#include "features/module/FeatureRegistry.h"
#include "ui/router/AppPages.h"
#include "ui/router/PlaceholderPage.h"
#include "uikit/NetworkImage.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// A module that registers whatever its test hands it.
class ScriptedModule final : public FeatureModule
{
public:
    ScriptedModule(QString name, std::function<void(FeatureRegistry &)> body)
        : m_name(std::move(name))
        , m_body(std::move(body))
    {
    }
    QString name() const override { return m_name; }
    // Runs the body directly on the registry being filled, so an exception thrown by a
    // registration leaves through install. An empty body would throw std::bad_function_call here,
    // which is why the refusal test looks at the earlier body before scripting it.
    void install(FeatureRegistry &registry) override { m_body(registry); }

private:
    QString m_name;
    std::function<void(FeatureRegistry &)> m_body;
};

using ModuleBody = std::function<void(FeatureRegistry &)>;

// Keeps the order of the pairs, which the tests rely on: a later module meets what an earlier one
// registered, and kept services end in reverse. The name is copied and the body moved out of the
// by-value parameter.
std::vector<std::unique_ptr<FeatureModule>>
scripted(std::vector<std::pair<QString, ModuleBody>> bodies)
{
    std::vector<std::unique_ptr<FeatureModule>> modules;
    for (auto &[name, body] : bodies)
        modules.push_back(std::make_unique<ScriptedModule>(name, std::move(body)));
    return modules;
}

// The factory holds its own copy of the name, so it can run long after the argument is gone. Each
// page records which factory made it and the location it was given, and those two properties are
// what the tests read back. The widget has no parent, so whoever asked for it must delete it.
AppPages::Factory namedPage(const QString &objectName)
{
    return [objectName](const RouteMatch &match) -> QWidget * {
        auto *page = new QWidget;
        page->setObjectName(objectName);
        page->setProperty("location", match.location);
        return page;
    };
}

// Takes ownership of the built page, which is deleted as soon as the returned pointer goes out of
// scope.
std::unique_ptr<QWidget> pageAt(const QString &location)
{
    return std::unique_ptr<QWidget>(AppPages::build(location));
}

// A picture loader that tells how many receivers its arrivals have.
class WatchedPictures final : public NetworkImageLoader
{
public:
    WatchedPictures()
        : NetworkImageLoader({})
    {
    }
    // QObject::receivers is protected, so a subclass is needed to ask for the count. It counts the
    // connections made to ready(QString) on this one loader and sees nothing of those made to
    // another loader.
    int readyWatchers() const { return receivers(SIGNAL(ready(QString))); }
};

// The temporary pointer lives to the end of the full expression, so the page still exists while
// the cast looks at it.
bool isPlaceholder(const QString &location)
{
    return qobject_cast<PlaceholderPage *>(pageAt(location).get()) != nullptr;
}

// A cashier is the case with both flags false. Catalog editing follows the manager flag, and
// administrator keeps its default, so a test that needs an administrator sets that flag itself.
RouterSession signedInAs(bool manager, bool waiter)
{
    RouterSession session;
    session.signedIn = true;
    session.manager = manager;
    session.waiter = waiter;
    session.catalogEditor = manager;
    return session;
}

} // namespace

// The inner block ends the registry before the last check, which shows that a page binding lasts
// exactly as long as the registry that made it.
TEST(FeatureRegistry, AModulesPageIsBuiltForItsRouteWhileTheRegistryLives)
{
    {
        FeatureRegistry registry;
        registry.install(scripted({{"receipts", [](FeatureRegistry &r) {
                                        r.addPage("receipt_settings", namedPage("receiptPage"));
                                    }}}));
        EXPECT_TRUE(registry.hasPage("receipt_settings"));
        // The page is registered by route name but asked for by path. The query plays no part in
        // finding the route, yet it reaches the factory in match.location unchanged.
        const auto page = pageAt("/settings/receipt?copy=2");
        EXPECT_EQ(page->objectName(), "receiptPage");
        EXPECT_EQ(page->property("location").toString(), "/settings/receipt?copy=2");
        EXPECT_TRUE(isPlaceholder("/settings/audit")) << "a route no module took";
    }
    EXPECT_TRUE(isPlaceholder("/settings/receipt")) << "the page went with its registry";
}

// Each case installs an optional earlier module and then one whose registration must throw
// std::logic_error. The message has to name the refused module and route and, for a duplicate,
// also the module that came first.
TEST(FeatureRegistry, ARegistrationThatCannotBeRightIsRefusedNamingTheModule)
{
    const ModuleBody receiptPage = [](FeatureRegistry &r) {
        r.addPage("receipt_settings", namedPage("first"));
    };
    const ModuleBody receiptEntry = [](FeatureRegistry &r) {
        r.addSettingsEntry({.routeName = "receipt_settings", .sectionId = "printing"});
    };
    const struct
    {
        const char *label;
        // Left empty when the case needs no earlier registration; an empty std::function tests as
        // false below.
        ModuleBody earlier;
        ModuleBody refused;
        // Fragments that must each occur somewhere in the exception's text; their order is not
        // checked.
        std::vector<std::string> said;
    } cases[] = {
            {"a route's second page",
             receiptPage,
             receiptPage,
             {"late", "receipt_settings", "early"}},
            {"a page for a route not in the table",
             {},
             [](FeatureRegistry &r) { r.addPage("no_such_route", namedPage("x")); },
             {"late", "no_such_route", "not in the route table"}},
            {"a page without a factory",
             {},
             [](FeatureRegistry &r) { r.addPage("receipt_settings", {}); },
             {"late", "receipt_settings"}},
            {"a route's second settings entry",
             receiptEntry,
             receiptEntry,
             {"late", "receipt_settings", "early"}},
            {"a settings entry for a route not in the table",
             {},
             [](FeatureRegistry &r) { r.addSettingsEntry({.routeName = "no_such_route"}); },
             {"late", "no_such_route"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh registry for each case, so a page bound by one case cannot turn up as a
        // duplicate in the next.
        FeatureRegistry registry;
        if (c.earlier)
            registry.install(scripted({{"early", c.earlier}}));
        try {
            registry.install(scripted({{"late", c.refused}}));
            // Reached only if install returned normally. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const std::logic_error &e) {
            for (const std::string &part : c.said)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
                        << e.what() << " does not say " << part;
        }
        if (c.earlier && registry.hasPage("receipt_settings"))
            EXPECT_EQ(pageAt("/settings/receipt")->objectName(), "first")
                    << "the refused page replaced the registered one";
    }
}

// Entries come back grouped by section and, inside a section, ordered by rank across modules. For
// a manager the printing section gives ranks 1, 2 and 3 as print_center, receipt_settings and
// terminals, although the last comes from the other module; order_history in the records section
// follows.
TEST(FeatureRegistry, SettingsEntriesAreThoseTheRoleMayOpenAndWhosePageIsRegistered)
{
    FeatureRegistry registry;
    registry.install(scripted(
            {{"printing",
              [](FeatureRegistry &r) {
                  r.addPage("receipt_settings", namedPage("receipt"));
                  r.addPage("print_center", namedPage("printCenter"));
                  // Registered before print_center but with the higher rank, so the expected order
                  // cannot come from the order of registration.
                  r.addSettingsEntry({.routeName = "receipt_settings",
                                      .sectionId = "printing",
                                      .rank = 2,
                                      .titleKey = "route.receiptSettings",
                                      .iconName = "receipt",
                                      .badge = [] { return 3; }});
                  r.addSettingsEntry(
                          {.routeName = "print_center", .sectionId = "printing", .rank = 1});
              }},
             {"records", [](FeatureRegistry &r) {
                  r.addPage("order_history", namedPage("history"));
                  r.addPage("terminals", namedPage("terminals"));
                  // No page: the entry is not offered.
                  r.addSettingsEntry({.routeName = "audit_log", .sectionId = "records"});
                  r.addSettingsEntry({.routeName = "order_history", .sectionId = "records"});
                  r.addSettingsEntry(
                          {.routeName = "terminals", .sectionId = "printing", .rank = 3});
              }}}));

    const struct
    {
        const char *role;
        RouterSession session;
        // The exact list in the exact order, so an entry too many fails as surely as a missing
        // one.
        QStringList routes;
    } cases[] = {
            {"manager",
             signedInAs(true, false),
             {"print_center", "receipt_settings", "terminals", "order_history"}},
            {"cashier", signedInAs(false, false), {"order_history"}},
            {"waiter", signedInAs(false, true), {}},
            {"signed out", RouterSession{}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        QStringList routes;
        for (const SettingsEntry &entry : registry.settingsEntries(c.session))
            routes << entry.routeName;
        EXPECT_EQ(routes, c.routes);
    }
    const auto entries = registry.settingsEntries(signedInAs(true, false));
    // Must stop the test on a mismatch, because the lines below index into the list.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].titleKey, "route.receiptSettings");
    EXPECT_EQ(entries[1].iconName, "receipt");
    // Calling an empty badge would throw, so its presence is asserted first. The entry at index 1
    // is receipt_settings, the one registered with a badge that returns 3, while print_center at
    // index 0 was given none.
    ASSERT_TRUE(entries[1].badge);
    EXPECT_EQ(entries[1].badge(), 3);
    EXPECT_FALSE(entries[0].badge);
}

// Each service writes its name to a shared list when it is destroyed, and the list is compared
// once the registry has gone. Module "first" keeps "a" and "second" keeps "b", so ending in
// reverse order gives "b", "a".
TEST(FeatureRegistry, KeptServicesEndWithTheRegistryLastMadeFirstAfterTheirPagesAreGone)
{
    QStringList ended;
    struct Service
    {
        // A reference to the test's list, which is declared outside the inner block and so
        // outlives the registry and its services.
        QStringList &ended;
        QString name;
        // Builds "/pos" at the moment of destruction. A placeholder means the page is already
        // unbound, and the bare name is logged; a real page adds a suffix that makes the final
        // comparison fail.
        ~Service()
        {
            ended << name
                            + (qobject_cast<PlaceholderPage *>(
                                       std::unique_ptr<QWidget>(AppPages::build("/pos")).get())
                                       ? QString()
                                       : QStringLiteral(" while its page was bound"));
        }
    };
    {
        FeatureRegistry registry;
        registry.install(scripted({{"first",
                                    [&ended](FeatureRegistry &r) {
                                        r.keep<Service>(ended, QStringLiteral("a"));
                                        r.addPage("pos", namedPage("pos"));
                                    }},
                                   {"second", [&ended](FeatureRegistry &r) {
                                        r.keep<Service>(ended, QStringLiteral("b"));
                                    }}}));
        // Nothing may end during installation; a temporary copy of a service made and dropped by
        // keep would already show here.
        EXPECT_TRUE(ended.isEmpty());
    }
    EXPECT_EQ(ended, (QStringList{"b", "a"}));
}

// A conflicting registration makes install throw, so getting past that call is itself the proof
// that the modules agree with one another. The two lists are samples checked for presence, and
// further pages or entries do not fail the test.
TEST(FeatureModules, TheProgramsModulesInstallWithoutConflictAndBindTheirPages)
{
    StandInFrame frame;
    FeatureRegistry registry;
    registry.install(featureModules(frame.services(), TerminalServices::current().featureServices(),
                                    frame.pictures, frame.pictureLoader));
    for (const char *route : {"splash", "setup_brand", "setup_email", "login", "dashboard", "pos",
                              "combos", "open_orders", "terminals", "recipes"})
        EXPECT_TRUE(registry.hasPage(QString::fromLatin1(route))) << route;
    // The settings screens are reached from the hub: each has its row there.
    QStringList offered;
    for (const SettingsEntry &entry : registry.settingsEntries(signedInAs(true, false)))
        offered << entry.routeName;
    for (const char *route :
         {"print_center", "hardware_settings", "print_routing_settings", "receipt_settings",
          "service_mode", "modifiers_settings", "terminals", "recipes"})
        EXPECT_TRUE(offered.contains(QString::fromLatin1(route))) << route;
}

// Every page that draws pictures loads them with the one loader the program
// hands the modules, so a picture loaded for one page is drawn from memory on
// the others.
TEST(FeatureModules, ThePagesThatDrawPicturesLoadThemWithTheProgramsLoader)
{
    StandInFrame frame;
    // Declared before the registry, so the page factories that were handed this loader are gone
    // before the loader is.
    WatchedPictures pictures;
    FeatureRegistry registry;
    registry.install(featureModules(frame.services(), TerminalServices::current().featureServices(),
                                    frame.pictures, pictures));
    for (const char *location : {"/pos", "/catalog/combos", "/settings/inventory"}) {
        // Taken afresh for each location, since the previous page was deleted at the end of its
        // iteration and Qt dropped its connections with it. A page that used another loader, such
        // as the frame's own, would leave the count unchanged and fail.
        const int before = pictures.readyWatchers();
        const std::unique_ptr<QWidget> page = pageAt(QString::fromLatin1(location));
        EXPECT_GT(pictures.readyWatchers(), before) << location;
    }
}

TEST(FeatureModules, TheAuditIsOfferedToOwnersAndAdministratorsOnly)
{
    StandInFrame frame;
    FeatureRegistry registry;
    registry.install(featureModules(frame.services(), TerminalServices::current().featureServices(),
                                    frame.pictures, frame.pictureLoader));
    EXPECT_TRUE(registry.hasPage(QStringLiteral("audit_log")));
    // Asks the registry anew for each session, so one installation serves all three roles.
    const auto offers = [&registry](const RouterSession &session) {
        QStringList routes;
        for (const SettingsEntry &entry : registry.settingsEntries(session))
            routes << entry.routeName;
        return routes.contains(QStringLiteral("audit_log"));
    };
    // Adds the administrator flag to a manager's session, so this flag is the only difference from
    // the session refused just below.
    RouterSession administrator = signedInAs(true, false);
    administrator.administrator = true;
    EXPECT_TRUE(offers(administrator));
    EXPECT_FALSE(offers(signedInAs(true, false))) << "a manager who is no administrator";
    EXPECT_FALSE(offers(signedInAs(false, false)));
}

// From the selling screen where the PIN pad lands, a member reaches the
// settings pages through the profile menu's settings entry and the hub's rows;
// a few pages open from inside another one. Every page under "/settings" the
// route table admits a role to is reached that way, and none it refuses
// (the router sends such a member back to the selling screen).
TEST(FeatureModules, EveryRoleReachesBySightExactlyTheSettingsPagesItMayOpen)
{
    StandInFrame frame;
    FeatureRegistry registry;
    registry.install(featureModules(frame.services(), TerminalServices::current().featureServices(),
                                    frame.pictures, frame.pictureLoader));
    // Pages opened from inside another page (tabs, cards, toolbar buttons).
    const QHash<QString, QString> insidePage = {
            {"low_stock", "inventory"},
            {"movement_history", "inventory"},
            {"stock_categories", "inventory"},
            {"bot_settings", "integrations_hub"},
            {"delivery_integrations", "integrations_hub"},
            {"delivery_provider_settings", "integrations_hub"},
            {"ekassa_receipts", "integrations_hub"},
    };
    const struct
    {
        const char *role;
        QStringList rows; // the hub's rows, in registration-independent order
    } cases[] = {
            {"OWNER",
             {"audit_log",
              "hardware_settings",
              "integrations_hub",
              "inventory",
              "loyalty_settings",
              "main_screen_settings",
              "modifiers_settings",
              "payment_methods_settings",
              "print_center",
              "print_routing_settings",
              "receipt_settings",
              "recipes",
              "restaurant_info",
              "sales_channels_settings",
              "service_mode",
              "staff_settings",
              "status",
              "support",
              "table_status",
              "terminals",
              "theme_settings",
              "ui_scale_settings"}},
            {"MANAGER",
             {"hardware_settings", "inventory", "main_screen_settings", "modifiers_settings",
              "print_center", "print_routing_settings", "receipt_settings", "recipes",
              "service_mode", "terminals"}},
            {"CASHIER", {}},
            {"WAITER", {}},
            {"KITCHEN", {}},
    };
    // Serves as Qt parent of every menu built in the loop. Each menu is deleted by its unique_ptr
    // before this widget goes, and a deleted child leaves its parent's list, so it is not deleted
    // twice.
    QWidget parent;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        const AuthState staff = [&c] {
            AuthState state;
            state.status = AuthStatus::authenticated;
            state.tenantId = QStringLiteral("t1");
            state.userId = QStringLiteral("u1");
            state.role = QString::fromLatin1(c.role);
            return state;
        }();
        // The role text becomes router flags through the program's own conversion, so the test
        // follows a change in what a role means.
        const RouterSession session = AuthSession::toRouterSession(staff);
        QStringList pushed;
        // The push callback stores into a list declared before the menu, which therefore outlives
        // it.
        std::unique_ptr<QMenu> menu(buildProfileMenu(
                staff, {.push = [&pushed](const QString &location) { pushed << location; }},
                &parent));
        auto *settingsEntry = menu->findChild<QAction *>(QStringLiteral("nav.settings"));
        const bool hubReached = settingsEntry != nullptr;
        // The menu entry must be there exactly when the route table admits the role to the hub: a
        // missing entry and a needless one both fail.
        EXPECT_EQ(hubReached, routeAllowed(QStringLiteral("settings"), session));
        if (settingsEntry) {
            settingsEntry->trigger();
            // Lets a push that was queued, and not made inside trigger(), arrive before the list
            // is compared.
            QCoreApplication::processEvents();
            EXPECT_EQ(pushed, QStringList{"/settings"});
        }

        // Stays empty when the hub cannot be reached, so entries the registry would offer such a
        // role do not count as reachable.
        QStringList rows;
        if (hubReached) {
            for (const SettingsEntry &entry : registry.settingsEntries(session))
                rows << entry.routeName;
        }
        // Drops the section and rank order, which is why the expected lists above are
        // alphabetical.
        rows.sort();
        EXPECT_EQ(rows, c.rows);
        for (const RouteDef &route : appRoutes()) {
            // The trailing slash leaves out "/settings" itself, which was already compared through
            // the menu entry.
            if (!route.path.startsWith(QLatin1String("/settings/")))
                continue;
            // A page counts as reached through its own row or through the row of the page that
            // opens it. A manager gets to low_stock because inventory is among the rows, but not
            // to bot_settings, because integrations_hub is not.
            const bool reached = rows.contains(route.name)
                    || (insidePage.contains(route.name)
                        && rows.contains(insidePage.value(route.name)));
            // Compared for equality, so it catches an admitted page with no way in as well as a
            // refused page that is still offered.
            EXPECT_EQ(reached, routeAllowed(route.name, session)) << route.path.toStdString();
        }
    }
}
