/*
 * Checks the realtime socket service from sign-in to sign-out: opening a connection with the
 * stored token, retrying after failures, and passing server events to listeners and to the pull of
 * open orders. SocketHarness supplies the fakes and records sockets, delays, token refreshes and
 * pulls. The tests play the server by calling accept, refuse, drop and fire on a fake connection.
 * Time is in their hands as well: a scheduled reconnect waits in `pending` until a test runs it,
 * and the watchdog acts when a test emits its tick.
 */
#include "RealtimeFakes.h"

#include "core/realtime/SocketEventReaders.h"
#include "core/realtime/SocketStatusNotifier.h"
#include "platform/support/DiagnosticsLog.h"

#include <QJsonObject>

#include <stdexcept>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// An event carries a list of arguments; this wraps a single payload as that list.
QJsonArray one(const QJsonValue &payload)
{
    return QJsonArray{payload};
}

// signIn and signOut are static and change state outside any one harness, so each test starts
// signed in and clears up after itself, or its token would reach the next test.
class PosSocketServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { SocketHarness::signIn(); }
    void TearDown() override { SocketHarness::signOut(); }
};

} // namespace

TEST_F(PosSocketServiceTest, ConnectsToTheRealtimeNamespaceWithTheTokenAndWatchdog)
{
    SocketHarness h;
    FakeConnection *socket = h.connect();
    ASSERT_TRUE(socket);
    EXPECT_EQ(h.refreshes, 1); // the tokens are refreshed before every attempt
    EXPECT_EQ(socket->request.origin, QUrl(QStringLiteral("http://127.0.0.1:9")));
    EXPECT_EQ(socket->request.nsp, QStringLiteral("/realtime"));
    EXPECT_EQ(socket->request.token, QStringLiteral("access-1"));
    // Compared as sets because the order of the names has no meaning here; a missing or extra name
    // still fails.
    EXPECT_EQ(QSet<QString>(socket->request.events.begin(), socket->request.events.end()),
              (QSet<QString>{"order.created", "order.updated", "order.paid", "order.items_added",
                             "order.item_deleted", "bill.requested", "manager.call",
                             "inventory.low"}));
    ASSERT_TRUE(h.watchdog);
    EXPECT_TRUE(h.watchdog->started);

    int statusCalls = 0;
    // Added after the connect call, so the single call expected below comes from the accept.
    h.service->addStatusListener([&] { ++statusCalls; });
    socket->accept();
    EXPECT_TRUE(h.service->isConnected());
    EXPECT_EQ(statusCalls, 1);

    // Connected: a second connect does nothing.
    EXPECT_FALSE(h.connect());
    // Still one: a connect on a live connection returns before it spends another refresh.
    EXPECT_EQ(h.refreshes, 1);
}

// A connect tolerates a failed refresh and goes on with the stored token. A scheduled reconnect
// does not; see AFailedRefreshInAReconnectOpensNothingAndWaitsLonger.
TEST_F(PosSocketServiceTest, AFailedRefreshAtConnectStillTriesTheStoredToken)
{
    SocketHarness h;
    h.refreshWorks = false;
    FakeConnection *socket = h.connect();
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->request.token, QStringLiteral("access-1"));
}

TEST_F(PosSocketServiceTest, NoStoredTokenOpensNoSocketButTheWatchdogRuns)
{
    // Undoes the fixture's sign-in before the harness is made.
    SocketHarness::signOut();
    SocketHarness h;
    EXPECT_FALSE(h.connect());
    EXPECT_FALSE(h.service->hasSocket());
    // The watchdog has to run even without a socket, since its tick is what opens one once a token
    // is there.
    EXPECT_TRUE(h.service->watchdogRunning());
}

TEST_F(PosSocketServiceTest, ReconnectDelaysGrowByFiveUpToAMinute)
{
    // The delay is five seconds times the attempt plus one, capped at 60: attempt 0 gives 5,
    // attempt 11 gives 60, and attempt 13 would be 70 but stays at 60.
    const QList<int> expected{5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 60, 60};
    for (int attempt = 0; attempt < expected.size(); ++attempt)
        EXPECT_EQ(PosSocketService::reconnectDelaySeconds(attempt), expected[attempt]) << attempt;

    // The same schedule, lived: every connect error is followed by a
    // reconnect after the next delay.
    SocketHarness h;
    h.connect()->refuse(QStringLiteral("unauthorized"));
    // The first refusal has already scheduled one delay, so 13 rounds bring the total to 14. The
    // attempt count goes up as a reconnect runs, which is why round 0 reads 1.
    for (int attempt = 0; attempt < 13; ++attempt) {
        ASSERT_TRUE(h.pending);
        h.runPending();
        ASSERT_TRUE(h.last());
        EXPECT_EQ(h.service->reconnectAttempt(), attempt + 1);
        h.last()->refuse(QStringLiteral("unauthorized"));
    }
    EXPECT_EQ(h.delays, (QList<int>{5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 60, 60}));
    // Each reconnect replaced the previous socket object.
    EXPECT_EQ(h.opened.size(), 14);
    // The entry reads as null once the replaced socket has been deleted; until then it must at
    // least be closed.
    EXPECT_TRUE(!h.opened.first() || h.opened.first()->closed);

    // A connect resets the count: the next failure waits 5 s again.
    h.runPending();
    // Runs the reconnect that the last refusal left waiting, this time with success.
    h.last()->accept();
    EXPECT_EQ(h.service->reconnectAttempt(), 0);
    h.last()->drop();
    EXPECT_EQ(h.delays.last(), 5);
    EXPECT_FALSE(h.service->isConnected());
}

TEST_F(PosSocketServiceTest, ADisconnectWhileAReconnectIsPendingSchedulesNothing)
{
    SocketHarness h;
    FakeConnection *socket = h.connect();
    socket->accept();
    socket->drop();
    ASSERT_EQ(h.delays, QList<int>{5});
    // The dead socket may still report errors and drops. With a reconnect already waiting these
    // must add no second one, or two openers would run side by side.
    socket->refuse(QStringLiteral("again"));
    socket->drop();
    EXPECT_EQ(h.delays, QList<int>{5});
    EXPECT_TRUE(h.service->reconnectScheduled());
}

TEST_F(PosSocketServiceTest, AFailedRefreshInAReconnectOpensNothingAndWaitsLonger)
{
    SocketHarness h;
    h.connect()->refuse(QStringLiteral("down"));
    h.refreshWorks = false;
    h.runPending();
    // The one socket is that of the first connect. Each failed refresh ends its reconnect before
    // opening and schedules the next with a longer delay.
    EXPECT_EQ(h.opened.size(), 1);
    EXPECT_EQ(h.delays, (QList<int>{5, 10}));
    h.runPending();
    EXPECT_EQ(h.opened.size(), 1);
    EXPECT_EQ(h.delays, (QList<int>{5, 10, 15}));
}

TEST_F(PosSocketServiceTest, NoSocketOpensAfterSignOutUntilTheNextConnect)
{
    SocketHarness h;
    int statusCalls = 0;
    h.service->addStatusListener([&] { ++statusCalls; });
    SocketStatusNotifier status(*h.service);
    FakeConnection *socket = h.connect();
    socket->accept();
    EXPECT_TRUE(status.state());
    // The tokens go first, so that the reconnects which follow the disconnect find none to open a
    // socket with.
    SocketHarness::signOut();
    h.service->disconnect();
    // Closing the connected socket went through the disconnect handling.
    EXPECT_TRUE(socket->closed);
    EXPECT_FALSE(h.service->isConnected());
    // One call for the accept and one for the disconnect.
    EXPECT_EQ(statusCalls, 2);
    EXPECT_FALSE(status.state());
    EXPECT_FALSE(h.service->watchdogRunning());
    EXPECT_FALSE(h.service->hasSocket());

    for (int i = 0; i < 3; ++i)
        h.runPending();
    EXPECT_EQ(h.opened.size(), 1);
    // Closing the socket scheduled the first, and each of the three runs failed and scheduled one
    // more.
    EXPECT_EQ(h.delays.size(), 4); // reconnects go on being scheduled, each failing

    SocketHarness::signIn();
    ASSERT_TRUE(h.connect());
    EXPECT_EQ(h.opened.size(), 2);
    // The disconnect gave up the first watchdog, so this connect had to make another.
    EXPECT_EQ(h.watchdogsMade, 2);
}

TEST_F(PosSocketServiceTest, TheWatchdogReconnectsOnlyWhenNothingElseWill)
{
    SocketHarness::signOut();
    SocketHarness h;
    EXPECT_FALSE(h.connect()); // no token yet: no socket, nothing scheduled
    ASSERT_TRUE(h.watchdog);
    SocketHarness::signIn();
    emit h.watchdog->tick();
    // The tick only starts the reconnect; the socket appears later, from the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.service->hasSocket(); }, 1000));
    // A reconnect started by the watchdog counts as an attempt like a scheduled one.
    EXPECT_EQ(h.service->reconnectAttempt(), 1);
    FakeConnection *socket = h.last();

    socket->accept();
    emit h.watchdog->tick(); // connected: nothing
    // Gives a wrongly started reconnect time to open its socket before the count is checked.
    QTest::qWait(20);
    EXPECT_EQ(h.opened.size(), 1);

    socket->drop(); // a reconnect is pending: the tick leaves it to that
    emit h.watchdog->tick();
    QTest::qWait(20);
    EXPECT_EQ(h.opened.size(), 1);
    EXPECT_EQ(h.refreshes, 1); // the first connect had no refresh token to spend
}

// A sign-in's connect and the reconnect scheduled by the last drop both wait
// for their tokens; whichever opens second must leave the first one's
// connected socket alone, or the events sent between the two are lost.
TEST_F(PosSocketServiceTest, ALateOpenerLeavesTheConnectedSocketAlone)
{
    SocketHarness h;
    h.connect()->accept();
    h.last()->drop(); // the server ended it: a reconnect waits
    ASSERT_TRUE(h.pending);

    // From here on each refresh stops at a gate until releaseRefresh() lets it go, so the test
    // decides which opener continues first.
    h.holdRefreshes = true;
    QCoro::Task<> signInConnect = h.service->connect();
    // The waiting reconnect is taken out and run while the connect is still held. Gate 0 then
    // belongs to the connect and gate 1 to the reconnect.
    auto reconnect = std::move(h.pending);
    reconnect();
    ASSERT_EQ(h.refreshGates.size(), 2);

    h.releaseRefresh(0); // the connect gets its tokens first and opens
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.opened.size() == 2; }, 1000));
    // A guarded pointer: if the late opener deleted this socket, the check below fails instead of
    // reading freed memory.
    QPointer<FakeConnection> live = h.last();
    live->accept();

    h.releaseRefresh(1); // then the reconnect's tokens come
    waitOrThrow(std::move(signInConnect));
    QTest::qWait(20);
    EXPECT_EQ(h.opened.size(), 2);
    ASSERT_TRUE(live);
    EXPECT_TRUE(h.service->isConnected());
    EXPECT_EQ(h.delays, QList<int>{5}); // no second reconnect was scheduled
    // Proves that the surviving socket is still wired to the service, not merely open.
    live->fire(QStringLiteral("order.created"), one(QJsonObject{{"id", "o-1"}}));
    EXPECT_EQ(h.pulls, 1);
}

TEST_F(PosSocketServiceTest, APlainAddressOfAnotherMachineGetsNoToken)
{
    // The log is shared by the whole process and may already hold entries, so only its growth is
    // checked.
    const qsizetype before = DiagnosticsLog::instance().entries().size();
    SocketHarness h(QStringLiteral("http://pos.example:8080"));
    EXPECT_FALSE(h.connect());
    EXPECT_FALSE(h.service->hasSocket());
    ASSERT_GT(DiagnosticsLog::instance().entries().size(), before);
    // The new entry is expected at the front of the log.
    const DiagEntry &entry = DiagnosticsLog::instance().entries().first();
    EXPECT_EQ(entry.category, QStringLiteral("network"));
    // The refusal is logged, but the token itself must not appear in its details.
    EXPECT_FALSE(entry.details.value_or(QString()).contains(QStringLiteral("access-1")));

    // Encrypted addresses are accepted for another machine, plain ones only for this machine, by
    // name or by loopback address.
    for (const char *origin : {"https://pos.example", "wss://pos.example:443",
                               "ws://localhost:3000", "http://127.0.0.1:8080"}) {
        SocketHarness secure{QString::fromLatin1(origin)};
        EXPECT_TRUE(secure.connect()) << origin;
    }
}

TEST_F(PosSocketServiceTest, EventsReachTheirListenersAndOrderEventsStartThePull)
{
    SocketHarness h;
    FakeConnection *socket = h.connect();
    socket->accept();
    QStringList seen;
    h.service->addOrderListener([&](const QrOrderNotification &o) {
        // Writes down how many pulls had started when the listener ran, which makes the order of
        // notification and pull visible in the result.
        seen << QStringLiteral("order %1 %2 pulls=%3").arg(o.kind, o.id).arg(h.pulls);
    });
    h.service->addItemsAddedListener([&](const ItemsAddedNotification &n) {
        seen << QStringLiteral("added %1").arg(n.orderId);
    });
    h.service->addItemDeletedListener([&](const ItemDeletedNotification &n) {
        seen << QStringLiteral("deleted %1").arg(n.productId);
    });
    h.service->addLowStockListener([&](const LowStockNotification &n) {
        seen << QStringLiteral("low %1").arg(n.productId);
    });

    socket->fire("order.created", one(QJsonObject{{"orderId", "o1"}, {"source", "QR_MENU"}}));
    // An order from the terminal itself raises no notification, but it is pulled like the others.
    socket->fire("order.created", one(QJsonObject{{"orderId", "o2"}, {"source", "POS"}}));
    // The id is a number rather than text, so the payload can't be read as an order; only the pull
    // happens.
    socket->fire("order.created", one(QJsonObject{{"orderId", 5}}));
    socket->fire("order.updated", one("anything"));
    socket->fire("order.paid", {});
    socket->fire("order.items_added",
                 one(QJsonObject{{"orderId", "o1"},
                                 {"addedItems", QJsonArray{QJsonObject{{"productId", "p1"}}}}}));
    // The only added item has no product id, so nothing is left to report.
    socket->fire("order.items_added",
                 one(QJsonObject{{"orderId", "o1"},
                                 {"addedItems", QJsonArray{QJsonObject{{"name", "x"}}}}}));
    socket->fire("order.item_deleted", one(QJsonObject{{"orderId", "o1"}, {"productId", "p2"}}));
    socket->fire("bill.requested", one(QJsonObject{{"orderId", "o3"}}));
    socket->fire("manager.call", one(QJsonObject{{"callId", "c1"}}));
    socket->fire("inventory.low", one(QJsonObject{{"productId", "s1"}, {"name", "Süd"}}));
    // A warning without a name is dropped.
    socket->fire("inventory.low", one(QJsonObject{{"productId", "s2"}}));
    socket->fire("something.else", one(QJsonObject{{"orderId", "o9"}}));

    // The notification of "order.created" comes before its pull; the pull
    // starts for the terminal's own orders and unreadable payloads as well.
    EXPECT_EQ(seen,
              (QStringList{"order order o1 pulls=0", "added o1", "deleted p2",
                           "order bill_request o3 pulls=5", "order manager_call c1 pulls=5",
                           "low s1"}));
    // Three created events, one updated and one paid make five. Added or deleted items, bill
    // requests, manager calls and stock warnings start no pull, so both later orders above read
    // pulls=5.
    EXPECT_EQ(h.pulls, 5);
}

// An empty pull callback is refused by the constructor itself, so the mistake shows at once and
// not when the first order goes missing.
TEST_F(PosSocketServiceTest, WithoutTheOpenOrdersPullItIsNotMade)
{
    // Made without it, the order events would never bring the orders in.
    EXPECT_THROW(PosSocketService(programApi(), programSecureStorage(), {}), std::invalid_argument);
}

TEST_F(PosSocketServiceTest, ListenersRunInOrderAndAreRemovedByTheirHandle)
{
    SocketHarness h;
    FakeConnection *socket = h.connect();
    QStringList calls;
    const auto first = h.service->addOrderListener([&](const auto &) { calls << "first"; });
    h.service->addOrderListener([&](const auto &) { calls << "second"; });
    // The same callback twice stands twice; removing takes out one entry.
    const auto repeated = [&](const QrOrderNotification &) { calls << "again"; };
    // Each registration gets a handle of its own, even for the same callback, so removal goes by
    // handle and takes out just that entry.
    const auto again1 = h.service->addOrderListener(repeated);
    h.service->addOrderListener(repeated);

    socket->fire("manager.call", one(QJsonObject{{"id", "c1"}}));
    EXPECT_EQ(calls, (QStringList{"first", "second", "again", "again"}));

    calls.clear();
    h.service->removeOrderListener(first);
    h.service->removeOrderListener(again1);
    h.service->removeOrderListener(again1); // already gone: nothing
    socket->fire("manager.call", one(QJsonObject{{"id", "c2"}}));
    EXPECT_EQ(calls, (QStringList{"second", "again"}));

    // A listener added by a listener counts from the next event on.
    calls.clear();
    // The list grows while it is being run. The event under way must keep to the callbacks it
    // began with, so "late" is missing from the result.
    h.service->addOrderListener([&](const auto &) {
        calls << "adder";
        h.service->addOrderListener([&](const auto &) { calls << "late"; });
    });
    socket->fire("manager.call", one(QJsonObject{{"id", "c3"}}));
    EXPECT_EQ(calls, (QStringList{"second", "again", "adder"}));
}

TEST_F(PosSocketServiceTest, AThrowingCallbackEndsThatEventOnly)
{
    SocketHarness h;
    FakeConnection *socket = h.connect();
    QStringList calls;
    // Throws for one id only, so the same pair of listeners shows both the failing and the normal
    // case.
    h.service->addOrderListener([&](const QrOrderNotification &o) {
        calls << "first " + o.id;
        if (o.id == QLatin1String("bad"))
            throw std::runtime_error("listener failed");
    });
    h.service->addOrderListener([&](const QrOrderNotification &o) { calls << "second " + o.id; });

    socket->fire("order.created", one(QJsonObject{{"orderId", "bad"}}));
    socket->fire("order.created", one(QJsonObject{{"orderId", "good"}}));
    // The throw kept "second" from hearing the bad order, but the next event reaches both
    // listeners again.
    EXPECT_EQ(calls, (QStringList{"first bad", "first good", "second good"}));
    // The pull was made for the bad order too: a failing listener must not keep an order from
    // being fetched.
    EXPECT_EQ(h.pulls, 2);

    // An external order goes on to the next callback.
    calls.clear();
    QrOrderNotification waiterOrder;
    waiterOrder.id = QStringLiteral("bad");
    waiterOrder.source = QStringLiteral("WAITER");
    // Handed in directly and not through the socket. Here a throw is contained per callback, so
    // "second" still hears the order.
    h.service->dispatchExternalOrder(waiterOrder);
    EXPECT_EQ(calls, (QStringList{"first bad", "second bad"}));
    EXPECT_EQ(h.pulls, 2); // no pull for an external order
}
