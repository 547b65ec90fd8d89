/*
 * Follows the router's page stack and the widgets that mirror it. The session is read through a
 * callback over a local variable, so a test changes that variable between navigations and the next
 * go() or push() sees it. RouterView keeps one widget for each stack entry, which is why the tests
 * watch single widgets by pointer through push, pop and go.
 */
#include "ui/router/PlaceholderPage.h"
#include "core/router/AppRouter.h"
#include "ui/router/RouterView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {
RouterSession owner()
{
    RouterSession s;
    s.signedIn = true;
    s.manager = true;
    s.administrator = true;
    s.catalogEditor = true;
    return s;
}

RouterSession waiter()
{
    RouterSession s;
    s.signedIn = true;
    s.waiter = true;
    return s;
}
} // namespace

TEST(AppRouter, StartsAtTheSplashAndGoReplacesTheStack)
{
    AppRouter router;
    EXPECT_EQ(router.stack(), QStringList{"/"});
    RouterSession session = owner();
    router.setSessionSource([&] { return session; });

    router.go("/pos");
    router.push("/settings");
    router.push("/settings/print-center?tab=2");
    EXPECT_EQ(router.stack(), (QStringList{"/pos", "/settings", "/settings/print-center?tab=2"}));
    EXPECT_EQ(router.currentMatch()->route->name, "print_center");

    router.pop();
    EXPECT_EQ(router.location(), "/settings");
    router.go("/dashboard");
    EXPECT_EQ(router.stack(), QStringList{"/dashboard"});
    router.pop(); // the last page stays
    EXPECT_EQ(router.stack(), QStringList{"/dashboard"});

    // A back arrow: to the page below, or from a page opened directly to the given one.
    router.push("/settings");
    // With a page below, popOr() just pops and ignores its argument; on a lone page it goes there
    // instead, as the next call shows.
    router.popOr("/pos");
    EXPECT_EQ(router.stack(), QStringList{"/dashboard"});
    router.popOr("/settings");
    EXPECT_EQ(router.stack(), QStringList{"/settings"});
}

TEST(AppRouter, RedirectReadsTheSessionAtEachNavigation)
{
    AppRouter router;
    RouterSession session; // signed out at the brand stage
    router.setSessionSource([&] { return session; });
    QSignalSpy spy(&router, &AppRouter::locationChanged);

    router.go("/pos");
    EXPECT_EQ(router.location(), "/setup/brand");
    // The stage changes without telling the router, which picks it up at the next go().
    session.stage = SignInStage::pin;
    router.go("/settings");
    EXPECT_EQ(router.location(), "/login");

    session = waiter();
    router.go("/pos");
    router.push("/orders/history");
    // The refused page is replaced by its redirect but still pushed, hence two equal entries.
    EXPECT_EQ(router.stack(), (QStringList{"/pos", "/pos"}))
            << "a refused push lands on the selling screen";
    EXPECT_EQ(spy.last().at(0).toString(), "/pos");
}

TEST(RouterView, PushKeepsThePageBelowPopDropsTheTopGoRebuilds)
{
    AppRouter router;
    RouterSession session = owner();
    router.setSessionSource([&] { return session; });
    router.go("/pos");
    RouterView view(router);
    ASSERT_EQ(view.count(), 1);
    // QPointer turns null when the widget is deleted, which tells a rebuilt page from one that was
    // kept.
    QPointer<QWidget> pos = view.currentWidget();
    auto *page = qobject_cast<PlaceholderPage *>(pos.data());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "POS");

    router.push("/settings");
    EXPECT_EQ(view.count(), 2);
    EXPECT_EQ(view.widget(0), pos.data());
    QPointer<QWidget> settings = view.currentWidget();
    EXPECT_EQ(qobject_cast<PlaceholderPage *>(settings.data())->title(), "Tənzimləmələr");

    router.pop();
    // No event loop runs here, so deletions queued by deleteLater() have to be delivered by hand
    // before the pointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(settings.isNull());
    EXPECT_EQ(view.currentWidget(), pos.data());

    router.go("/pos");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pos.isNull()) << "go opens the page anew";
    EXPECT_EQ(view.count(), 1);

    router.go("/not/a/route");
    EXPECT_EQ(qobject_cast<PlaceholderPage *>(view.currentWidget())->title(), "Səhifə tapılmadı");
}
