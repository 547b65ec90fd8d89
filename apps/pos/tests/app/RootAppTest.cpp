#include "core/app/StandInServices.h"
#include "fixtures/OwnerServices.h"
#include "core/sync/SyncService.h"
#include "core/app/TerminalServices.h"
#include "theme/AppTheme.h"
#include "core/app/DesignScale.h"
#include "features/dashboard/LauncherServices.h"
#include "features/pos/cart/CartLineRow.h"
#include "features/pos/cart/CartPanel.h"
#include "ui/app/RestartScope.h"
#include "core/app/SignedInSession.h"
#include "core/cart/CartNotifier.h"
#include "core/catalog/ProductFilter.h"
#include "core/database/AppDatabase.h"
#include "core/checkout/SellingScreenData.h"
#include "core/settings/DisplayServices.h"
#include "features/pos/CatalogColumn.h"
#include "features/catalog/CatalogEditors.h"
#include "core/auth/SessionInterface.h"
#include "core/sync/SyncServiceInterface.h"
#include "core/realtime/RealtimeInterfaces.h"
#include "core/router/AppRouter.h"
#include "uikit/NetworkImage.h"
#include "ui/router/RouterView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>

using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// One list for all recorders, which is what makes the order between different services visible. It
// outlives each test, so SetUp clears it, and tests clear it again between steps.
QStringList g_calls;

// The coroutine never suspends, and a QCoro task starts running when it is called, so the entry is
// in the list by the time connect() returns. The tests rely on this when they compare the list
// without running an event loop.
class RecSocket : public PosSocketServiceInterface
{
public:
    QCoro::Task<> connect() override
    {
        g_calls << "socket.connect";
        co_return;
    }
    void disconnect() override { g_calls << "socket.disconnect"; }
};
class RecPrintJobs : public PrintJobsClientInterface
{
public:
    // The callback is dropped without being called, so nothing has to exist behind it.
    void start(std::function<QObject *()>) override { g_calls << "printJobs.start"; }
    void stop() override { g_calls << "printJobs.stop"; }
};
// Only syncNow() leaves a trace. A call to start() or getDeviceId() would not appear in the list,
// so the tests say nothing about those two.
class RecSync : public SyncServiceInterface
{
public:
    QCoro::Task<> start() override { co_return; }
    QCoro::Task<QString> getDeviceId() override { co_return QString(); }
    QCoro::Task<> syncNow() override
    {
        g_calls << "sync.syncNow";
        co_return;
    }
};
class RecLowStock : public LowStockInterface
{
public:
    QCoro::Task<> refreshFromServer() override
    {
        g_calls << "lowStock.refresh";
        co_return;
    }
};

// Reports a signed-out state from current() at all times, even after a test has emitted a sign-in.
// The states that count are the ones passed along with `changed`.
class RecSession : public SessionInterface
{
public:
    QCoro::Task<> restore() override { co_return; }
    RouterSession current() const override { return {}; }
};

class SignedInSessionTest : public ::testing::Test
{
protected:
    void SetUp() override { g_calls.clear(); }
    // Hands the fixture's recorders to the object under test. They are fixture members, so they
    // outlive the `sessions` local of each test body. The database is the one of the running
    // TerminalServices and is not made anew here.
    SignedInChannels channels()
    {
        return {.socket = socket,
                .printJobs = printJobs,
                .sync = sync,
                .lowStock = lowStock,
                .notifications = [] { return nullptr; },
                .db = TerminalServices::current().database()};
    }
    RecSocket socket;
    RecPrintJobs printJobs;
    RecSync sync;
    RecLowStock lowStock;
    RecSession session;
};

// Signed in with every other field at its default; tests that need a role set it on the returned
// copy.
RouterSession in()
{
    RouterSession s;
    s.signedIn = true;
    return s;
}
RouterSession out()
{
    return RouterSession{};
}

} // namespace

// Feeds onChange() directly, so only the pair of states decides what happens. Calls are expected
// on a change between signed out and signed in, in either direction; pairs that stay on one side
// must leave the list empty.
TEST_F(SignedInSessionTest, SigningInStartsFourCallsOnceSigningOutStopsTwo)
{
    SignedInSessions sessions(session, channels());
    sessions.onChange(out(), in());
    EXPECT_EQ(
            g_calls,
            (QStringList{"socket.connect", "printJobs.start", "sync.syncNow", "lowStock.refresh"}));

    g_calls.clear();
    sessions.onChange(in(), in());
    EXPECT_TRUE(g_calls.isEmpty()) << "signing in again while signed in fires nothing";

    sessions.onChange(in(), out());
    EXPECT_EQ(g_calls, (QStringList{"socket.disconnect", "printJobs.stop"}));

    g_calls.clear();
    // An absent previous state occurs with both outcomes: followed by signed out it fires nothing,
    // followed by signed in it fires the full start.
    sessions.onChange(std::nullopt, out());
    sessions.onChange(out(), out());
    EXPECT_TRUE(g_calls.isEmpty());
    sessions.onChange(std::nullopt, in());
    EXPECT_EQ(g_calls.size(), 4) << "no previous state counts as not signed in";
}

TEST_F(SignedInSessionTest, TheSessionLivesFromSignInToSignOutOfTheSignInService)
{
    SignedInSessions sessions(session, channels());
    EXPECT_EQ(sessions.current(), nullptr);

    // The slots run within this statement, so the new session can be checked on the next line
    // without processing events.
    emit session.changed(out(), in());
    ASSERT_NE(sessions.current(), nullptr);
    EXPECT_EQ(
            g_calls,
            (QStringList{"socket.connect", "printJobs.start", "sync.syncNow", "lowStock.refresh"}));

    g_calls.clear();
    emit session.changed(in(), out());
    EXPECT_EQ(sessions.current(), nullptr);
    EXPECT_EQ(g_calls, (QStringList{"socket.disconnect", "printJobs.stop"}));
}

// Each staff member finds the catalog's controls as they start, whatever the
// one before left; a page built in an ended session still works when it is
// shown after the next sign-in, and lets that session's data go with it.
TEST_F(SignedInSessionTest, EachSignInStartsFreshSellingDataAndAnOlderPageKeepsItsOwn)
{
    // `leave` moves one control away from its starting value, and `atStart` tells whether it still
    // has that value. A control added to the selling data needs a row here to be covered.
    struct Control
    {
        const char *name;
        std::function<void(SellingScreenData &)> leave;
        std::function<bool(SellingScreenData &)> atStart;
    };
    const Control controls[] = {
            {"search text", [](SellingScreenData &d) { d.searchQuery().set("soup"); },
             [](SellingScreenData &d) { return d.searchQuery().state().isEmpty(); }},
            {"search open", [](SellingScreenData &d) { d.searchOpen().set(true); },
             [](SellingScreenData &d) { return !d.searchOpen().state(); }},
            {"favourites only", [](SellingScreenData &d) { d.favoritesOnly().set(true); },
             [](SellingScreenData &d) { return !d.favoritesOnly().state(); }},
            {"category", [](SellingScreenData &d) { d.selectedCategory().set("c-soup"); },
             [](SellingScreenData &d) { return !d.selectedCategory().state(); }},
            {"combo category",
             [](SellingScreenData &d) { d.selectedComboCategory().set("cc-lunch"); },
             [](SellingScreenData &d) { return !d.selectedComboCategory().state(); }},
            {"edit mode", [](SellingScreenData &d) { d.catalogEditMode().set(true); },
             [](SellingScreenData &d) { return !d.catalogEditMode().state(); }},
            {"view mode",
             [](SellingScreenData &d) { d.catalogViewMode().set(CatalogViewMode::list); },
             [](SellingScreenData &d) {
                 return d.catalogViewMode().state() == CatalogViewMode::grid;
             }},
            {"price filter", [](SellingScreenData &d) { d.productFilter().setRange(5, 20); },
             [](SellingScreenData &d) { return !d.productFilter().state().isSet(); }},
    };

    SignedInSessions sessions(session, channels());
    emit session.changed(out(), in());
    std::shared_ptr<SellingScreenData> first = sessions.sellingData();
    ASSERT_TRUE(first);
    EXPECT_EQ(sessions.sellingData(), first) << "one set for the whole session";
    for (const Control &control : controls) {
        control.leave(*first);
        // Proves that each `leave` really changed something. Otherwise the check on the second
        // session's data could pass for a control that was never touched.
        EXPECT_FALSE(control.atStart(*first)) << control.name;
    }

    // A page of the first session, kept as the router keeps a page it shows.
    DeviceDisplay display;
    NoCatalogEditors editors;
    NetworkImageLoader pictures({});
    TerminalServices &owner = TerminalServices::current();
    // The page is built over a reference to the first session's data, which does not keep that
    // data alive by itself.
    auto page = std::make_unique<CatalogColumn>(
            *first, session, display, editors,
            CatalogServices{.auth = owner.authService(),
                            .database = owner.database(),
                            .pictures = pictures,
                            .categoryOrder = owner.sync().categoryOrder()});
    // Makes the page a co-owner of the data. It has to happen while `first` still holds it;
    // without it the page would refer to destroyed data after the sign-out below.
    keepSellingData(*page, *first);
    page->show();
    // Watches the data without prolonging its life. With `first` released as well, the session and
    // the page are the holders this test has left in place.
    const std::weak_ptr<SellingScreenData> firstData = first;
    first.reset();

    emit session.changed(in(), out());
    emit session.changed(out(), in());
    std::shared_ptr<SellingScreenData> second = sessions.sellingData();
    ASSERT_TRUE(second);
    // The page still holds the first set, so lock() gives a real pointer here and the comparison
    // is between two living objects.
    EXPECT_NE(second, firstData.lock());
    for (const Control &control : controls)
        EXPECT_TRUE(control.atStart(*second)) << control.name;

    // The older page still reads and follows what it was built over.
    ASSERT_FALSE(firstData.expired());
    // The "combo category" row left a category selected in the first session, and the sign-out did
    // not clear it, so the page still shows combos. Clearing it must bring the page back to
    // products, which shows that it listens to its own data and not to the second session's.
    EXPECT_EQ(page->view(), CatalogView::combos);
    firstData.lock()->selectedComboCategory().set(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->view(), CatalogView::products);
    page.reset();
    EXPECT_TRUE(firstData.expired()) << "the page let the ended session's data go";

    const std::weak_ptr<SellingScreenData> secondData = second;
    second.reset();
    emit session.changed(in(), out());
    EXPECT_TRUE(secondData.expired()) << "with no page over it, the data ends with its session";
}

// Whoever signs out leaves no lines for the next staff member; a change of a
// signed-in session leaves the cart alone.
TEST_F(SignedInSessionTest, SigningOutEmptiesTheCart)
{
    SignedInSessions sessions(session, channels());
    emit session.changed(out(), in());
    ASSERT_NE(sessions.current(), nullptr);
    CartNotifier &cart = sessions.current()->cart();
    // Compares addresses: the session and its selling data must share one cart object, not two
    // equal ones.
    EXPECT_EQ(&sessions.sellingData()->cart(), &cart) << "the session's data holds its cart";
    cart.addProduct(CartProduct{.id = QStringLiteral("tea"), .name = QStringLiteral("Tea")});
    cart.setTable(QStringLiteral("t4"));
    // A copy of the state, so the later comparison is with the contents as they were before the
    // role change.
    const CartState filled = cart.state();
    RouterSession manager = in();
    manager.manager = true;
    // Both states are signed in and differ only in the manager flag, so the session object, its
    // cart and the cart's contents all have to survive.
    emit session.changed(in(), manager);
    ASSERT_NE(sessions.current(), nullptr);
    EXPECT_EQ(&sessions.current()->cart(), &cart);
    EXPECT_EQ(cart.state(), filled);

    // Held as a page holds it, so the emptied cart can still be read.
    const std::shared_ptr<SellingScreenData> held = sessions.sellingData();
    emit session.changed(manager, out());
    EXPECT_EQ(held->cart().state(), CartState{});
}

// Lines one staff member left are never in the next one's cart, whatever role
// signs in next; a cart panel built in the ended session, shown after the next
// sign-in, still works on its own cart and never reaches the new one.
TEST_F(SignedInSessionTest, TheNextSessionStartsWithAnEmptyCartAndAnOlderPageKeepsItsOwn)
{
    SignedInSessions sessions(session, channels());
    RouterSession cashier = in();
    cashier.catalogEditor = true;
    emit session.changed(out(), cashier);
    std::shared_ptr<SellingScreenData> first = sessions.sellingData();
    ASSERT_TRUE(first);

    // A cart panel of the first session, kept as the router keeps a page it shows.
    NoCustomerPicker picker;
    // Stands in for each of the panel's three actions and reports completion at once, so the panel
    // is never left waiting.
    const auto nothing = [](QWidget *, std::function<void()> finished) { finished(); };
    TerminalServices &owner = TerminalServices::current();
    auto page = std::make_unique<CartPanel>(
            CartPanelActions{nothing, nothing, nothing}, *first, picker, owner.settings(),
            owner.featureFlags(), [] { return false; }, tablePickerServicesOf(owner));
    keepSellingData(*page, *first);
    first->cart().addProduct(CartProduct{
            .id = QStringLiteral("plov"), .name = QStringLiteral("Plov"), .price = 8.0});
    first->cart().setGuestCount(3);
    // Shows that the panel really displays this cart, which gives the empty rows expected later
    // their meaning.
    ASSERT_EQ(page->lines()->rows().size(), 1);
    const std::weak_ptr<SellingScreenData> firstData = first;
    first.reset();

    // Two sign-ins follow one another, first a waiter, then a manager. The first round ends the
    // cashier's session and the second ends the waiter's.
    for (const RouterSession &next : [] {
             RouterSession waiter = in();
             waiter.waiter = true;
             RouterSession manager = in();
             manager.manager = true;
             return std::array{waiter, manager};
         }()) {
        const RouterSession previous = sessions.current() ? in() : out();
        emit session.changed(previous, out());
        emit session.changed(out(), next);
        std::shared_ptr<SellingScreenData> live = sessions.sellingData();
        ASSERT_TRUE(live);
        EXPECT_NE(live, firstData.lock());
        // In the second round this also covers the tea that the first round put into the waiter's
        // cart: it must not turn up for the manager.
        EXPECT_EQ(live->cart().state(), CartState{}) << "waiter " << next.waiter;

        // The new session's lines never show on the older page.
        live->cart().addProduct(CartProduct{
                .id = QStringLiteral("tea"), .name = QStringLiteral("Tea"), .price = 1.5});
        page->show();
        QCoreApplication::processEvents();
        // The panel's own cart was emptied when its session ended, and the tea went into a
        // different cart. A row here would mean that the panel had switched to the live session.
        EXPECT_TRUE(page->lines()->rows().isEmpty());
    }

    // The older page still changes its own cart, which reaches nobody else.
    ASSERT_FALSE(firstData.expired());
    EXPECT_EQ(firstData.lock()->cart().state(), CartState{}) << "emptied at its sign-out";
    firstData.lock()->cart().addProduct(CartProduct{
            .id = QStringLiteral("soup"), .name = QStringLiteral("Soup"), .price = 4.0});
    QCoreApplication::processEvents();
    ASSERT_EQ(page->lines()->rows().size(), 1);
    // One item on each side, but not the same one: the soup went into the old cart, and the
    // manager's cart still holds only its tea. The count alone could not tell them apart, so the
    // product id is checked next.
    EXPECT_EQ(sessions.sellingData()->cart().state().items.size(), 1);
    EXPECT_EQ(sessions.sellingData()->cart().state().items.first().product.id,
              QStringLiteral("tea"));
    page.reset();
    EXPECT_TRUE(firstData.expired()) << "the page let the ended session's cart go";
}

TEST(TextScale, SystemScaleTimesInterfaceFontScale)
{
    // The first argument is a percentage and the second a plain factor: 125 / 100 * 1.2 = 1.5.
    EXPECT_DOUBLE_EQ(textScaleFactor(125, 1.2), 1.5);
    EXPECT_DOUBLE_EQ(textScaleFactor(100, 1.0), 1.0);
}

TEST(DesignScaleTest, RatiosFollowTheWindow)
{
    DesignScale scale;
    scale.setWindowSize(QSize(2732, 768));
    // The window is stretched in width only. The results fit a design width of 1366: sp follows
    // the width, 2732 / 1366 = 2, while h follows the unchanged height and r does not grow with
    // the width alone.
    EXPECT_DOUBLE_EQ(scale.sp(10), 20);
    EXPECT_DOUBLE_EQ(scale.h(10), 10);
    EXPECT_DOUBLE_EQ(scale.r(10), 10);
    scale.setWindowSize(DesignScale::kDesignSize);
}

// A state holder above the scope, as the cart or the settings are.
class CounterHolder : public QObject
{
public:
    int state = 0;
};

TEST(RestartScopeTest, RestartRebuildsThePagesWhileRouterAndHoldersKeepTheirState)
{
    AppRouter router;
    RouterSession session = in();
    session.manager = true;
    session.administrator = true; // the theme is opened from the owner's hub
    // The source reads `session` by reference each time it is asked, so the role flags are set
    // before the first navigation and the variable has to outlive the router's use of it.
    router.setSessionSource([&] { return session; });
    router.go("/pos");
    router.push("/settings/theme");

    CounterHolder holder;
    holder.state = 7;

    // The scope calls this builder again for each restart. The new view is given the same router,
    // which is how the page stack comes back.
    RestartScope scope([&] { return new RouterView(router); });
    ASSERT_TRUE(appRestartHook) << "the live scope registers its restart";
    // A QPointer turns null when its widget is destroyed, so these two can show that the old view
    // and its page are gone without touching freed memory.
    QPointer<QWidget> before = scope.content();
    QPointer<QWidget> pageBefore = static_cast<RouterView *>(scope.content())->currentWidget();
    const QUuid keyBefore = scope.key();

    AppTheme::setVariant(ThemeVariant::obsidian); // calls the restart hook
    // Carries out pending deleteLater() requests now. The test has no running event loop to do it,
    // so widgets released that way would otherwise still exist at the checks below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_NE(scope.key(), keyBefore);
    EXPECT_TRUE(before.isNull()) << "everything below the scope is built anew";
    EXPECT_TRUE(pageBefore.isNull());
    // Has to be fetched again, since the view from before the restart no longer exists.
    auto *view = static_cast<RouterView *>(scope.content());
    EXPECT_EQ(view->count(), 2) << "the same page stack is shown again";
    EXPECT_EQ(router.stack(), (QStringList{"/pos", "/settings/theme"}));
    EXPECT_EQ(holder.state, 7);
    // The theme variant is static and outlasts this test, so it is set again for the tests that
    // follow. The scope is still alive here and its hook still applies.
    AppTheme::setVariant(ThemeVariant::orvanta);
}

TEST(RestartScopeTest, AHookLeftByAGoneScopeDoesNothing)
{
    {
        // The scope lives only inside this block, so it is destroyed before the hook is called.
        RestartScope scope([] { return new QWidget; });
    }
    // The hook stays registered after its scope is gone. Checking that first ensures the next line
    // really calls something.
    ASSERT_TRUE(appRestartHook);
    appRestartHook(); // must not touch the deleted scope
    SUCCEED();
}
