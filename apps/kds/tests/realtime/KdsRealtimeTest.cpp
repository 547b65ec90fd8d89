/*
 * Runs the display's services against a demo back end: orders are made or changed by request, and
 * the tests watch what the socket brings to the board. The fixture starts the back end first and
 * builds the services on its address; signIn() comes next, as it waits until the board reports its
 * socket connected. The clock the services read and the count of stored refresh tokens both live
 * in the fixture, so a test can move time by assignment and count renewals. Waits spin the Qt
 * event loop until a condition holds or a timeout passes.
 */
#include "platform/api/ApiClient.h"
#include "core/api/KdsApiAddress.h"
#include "core/app/KdsServices.h"
#include "platform/async/Detached.h"
#include "core/auth/AuthService.h"
#include "core/board/AudioAlert.h"
#include "core/board/KdsController.h"
#include "core/orders/OrdersRepository.h"
#include "core/realtime/RealtimeService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/InMemorySecureStore.h"

#include "DemoBackendProcess.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/OrderWords.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace velmora::orders;
using namespace velmora::platform;

namespace {

// Counts the refresh tokens stored: one per renewal.
class CountingStore : public InMemorySecureStore
{
public:
    explicit CountingStore(int *refreshes)
        : m_refreshes(refreshes)
    {
    }
    // The key and value are taken by value so that they live in the coroutine's frame while the
    // base write is awaited. Counting comes before that await, so the number tells writes begun;
    // other keys pass through uncounted.
    QCoro::Task<> write(QString key, QString value) override
    {
        if (key == QLatin1String("refresh_token"))
            ++*m_refreshes;
        co_await InMemorySecureStore::write(key, value);
    }

private:
    // Borrowed from the fixture, which reads and resets the count after the store has moved into
    // the services, so the counter must outlive them.
    int *m_refreshes;
};

// The display signed in to the demo back end as its kitchen account, its
// board started with a real socket.
class KdsRealtimeTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The environment is handed over at construction, so a derived fixture has to fill it
        // before it calls this SetUp().
        demo = std::make_unique<DemoBackendProcess>(environment);
        ASSERT_TRUE(demo->isRunning()) << demo->output().toStdString();
        velmora::kds::KdsServices::Options options;
        options.apiBase = demo->baseUrl();
        options.realtimeOrigin = velmora::kds::realtimeUrlOf(demo->baseUrl());
        options.secureStore = std::make_unique<CountingStore>(&refreshesStored);
        // Reads the member at each call, so assigning `now` moves the services' time without any
        // waiting.
        options.clock = [this] { return now; };
        services = std::make_unique<velmora::kds::KdsServices>(std::move(options));
    }
    void TearDown() override
    {
        // Null when SetUp() stopped at its running check, since TearDown() is still called then.
        if (services) {
            // Detached tasks may still be using the services, so the board is stopped and the
            // event loop is given up to ten seconds to finish them before the services are
            // destroyed.
            services->controller().stop();
            (void)QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 10000);
        }
        // The reverse of the order they were made in: the client goes while the back end it talks
        // to still exists.
        services.reset();
        demo.reset();
        TempHomeTest::TearDown();
    }

    // Checks the brand, logs in, then waits for the socket, so that events caused afterwards have
    // a listener.
    void signIn()
    {
        ASSERT_TRUE(waitOrThrow(services->auth().checkBrand("velmora-demo")));
        ASSERT_TRUE(
                waitOrThrow(services->auth().login("kitchen@velmora-demo.test", "kitchen1234")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return board().state().realtimeConnected; }, 15000))
                << demo->output().toStdString();
        // Drops whatever the login itself stored, so that from here the count stands for renewals
        // alone.
        refreshesStored = 0;
    }
    velmora::kds::KdsController &board() { return services->controller(); }

    // The status words in the board's own order; comparing the list checks the number of cards and
    // their stages at once.
    QStringList shown()
    {
        QStringList cards;
        for (const velmora::kds::KdsOrder &o : board().state().orders)
            cards.append(statusWord(o.status));
        return cards;
    }
    // Pushes a batch of one "create" as a cashier's terminal and returns the id the server gave
    // the order. The line's id is derived from the order's: "o-1" gives "o-1-1". A body of another
    // shape yields an empty id, since Qt's JSON getters turn a missing step into an empty value.
    QString pushOrder(const QString &clientId)
    {
        const QString cashier = demo->signIn();
        const QJsonObject order{{"orderType", "DINE_IN"},
                                {"items",
                                 QJsonArray{QJsonObject{{"clientItemId", clientId + "-1"},
                                                        {"productId", "prd_plov"},
                                                        {"quantity", 1}}}}};
        const auto reply =
                demo->request("POST", "/sync/push",
                              QJsonObject{{"deviceId", "pos-1"},
                                          {"items",
                                           QJsonArray{QJsonObject{{"clientId", clientId},
                                                                  {"entityType", "order"},
                                                                  {"operation", "create"},
                                                                  {"payload", order}}}}},
                              cashier);
        EXPECT_EQ(reply.status, 200);
        return reply.body.toObject()
                .value("data")
                .toArray()
                .at(0)
                .toObject()
                .value("serverId")
                .toString();
    }

    QList<QPair<QString, QString>> environment;
    // Stands still unless a test moves it, whatever real time the waits take.
    QDateTime now = QDateTime::currentDateTime();
    int refreshesStored = 0;
    std::unique_ptr<DemoBackendProcess> demo;
    std::unique_ptr<velmora::kds::KdsServices> services;
};

TEST_F(KdsRealtimeTest, ACashiersOrderReachesTheBoardByItsEventAndTheCookTakesItToReady)
{
    signIn();
    // Attached before the push, so the order's first event cannot slip past the count.
    QSignalSpy events(&services->realtime(), &velmora::kds::RealtimeService::eventReceived);
    const QString id = pushOrder("o-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.isEmpty(); }, 10000));
    EXPECT_EQ(shown(), QStringList{"OPEN"});
    EXPECT_EQ(board().state().orders.value(0).id, id);
    EXPECT_EQ(board().state().orders.value(0).items.value(0).kitchenId, "kitchen");
    EXPECT_EQ(services->audio().played(), 1);

    // Two steps lead from OPEN to READY. The order is read from the board again for the second, so
    // that it starts from the stage the first one left.
    waitOrThrow(board().advance(board().state().orders.value(0)));
    waitOrThrow(board().advance(board().state().orders.value(0)));
    EXPECT_EQ(shown(), QStringList{"READY"});
    EXPECT_EQ(demo->request("GET", "/orders/" + id, {}, demo->signIn())
                      .body.toObject()
                      .value("data")
                      .toObject()
                      .value("status"),
              "READY");
    // The same change again: answered, and nobody is told.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 3; }, 10000));
    const std::optional<velmora::kds::KdsOrder> again =
            waitOrThrow(services->orders().updateStatus(id, OrderStatus::ready));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, OrderStatus::ready);
    // Leaves time for a stray fourth event to arrive; the three so far are the new order and its
    // two advances.
    QTest::qWait(300);
    EXPECT_EQ(events.size(), 3);
}

TEST_F(KdsRealtimeTest, TheListLeavesOutOrdersAwaitingAcceptanceUntilATerminalAccepts)
{
    signIn();
    const auto made = [&](bool pending) {
        return demo
                ->request("POST", "/control/orders",
                          QJsonObject{{"pendingAccept", pending},
                                      {"items",
                                       QJsonArray{QJsonObject{{"productId", "prd_plov"},
                                                              {"quantity", 1}}}}})
                .body.toObject()
                .value("data")
                .toObject()
                .value("id")
                .toString();
    };
    const QString open = made(false);
    const QString pending = made(true);
    // Asks the server afresh rather than the board, and sorts because the order of the list is not
    // what is checked.
    auto ids = [&] {
        QStringList listed;
        for (const velmora::kds::KdsOrder &o : waitOrThrow(services->orders().fetchActive()))
            listed.append(o.id);
        listed.sort();
        return listed;
    };
    EXPECT_EQ(ids(), QStringList{open});
    const auto onBoard = [&](const QString &id) {
        for (const velmora::kds::KdsOrder &o : board().state().orders)
            if (o.id == id)
                return true;
        return false;
    };
    EXPECT_FALSE(onBoard(pending));
    const QString owner = demo->signIn(QStringLiteral("1111"));
    EXPECT_EQ(demo->request("PATCH", "/orders/" + pending + "/status",
                            QJsonObject{{"status", "PREPARING"}}, owner)
                      .status,
              200);
    // Sorted as ids() sorts, since the server's ids need not follow the order of creation.
    QStringList both{open, pending};
    both.sort();
    EXPECT_EQ(ids(), both);
    // The accept's event brings it to the board as well (the open one is
    // there too when the board's first load answered after it was made).
    EXPECT_TRUE(QTest::qWaitFor([&] { return onBoard(pending); }, 10000));
}

TEST_F(KdsRealtimeTest, OnlyPayloadsCarryingTheOrderAsDataAreForwarded)
{
    signIn();
    QSignalSpy events(&services->realtime(), &velmora::kds::RealtimeService::eventReceived);
    const QJsonObject bare{{"id", "ord_x"}, {"status", "OPEN"}};
    // The first three lack an object under "data": a bare order, a text, and a "data" that is
    // itself a text. Only the fourth wraps the order as needed.
    for (const QJsonValue &payload :
         {QJsonValue(bare), QJsonValue("text"), QJsonValue(QJsonObject{{"data", "x"}}),
          QJsonValue(QJsonObject{{"data", bare}})}) {
        demo->request("POST", "/control/realtime/emit",
                      QJsonObject{{"event", "order.updated"}, {"payload", payload}});
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 1; }, 10000));
    QTest::qWait(200);
    EXPECT_EQ(events.size(), 1);
    // What is forwarded is the inner object, with the "data" wrapper taken off.
    EXPECT_EQ(events.at(0).at(0).value<velmora::kds::RealtimeEvent>().data, bare);
    EXPECT_EQ(shown(), QStringList{"OPEN"});
}

TEST_F(KdsRealtimeTest, ADroppedConnectionComesBackAndReloadsWhatItMissed)
{
    signIn();
    const QString paid = pushOrder("o-1");
    const QString voided = pushOrder("o-2");
    // Both cards must be there before the drop, so that a card missing later is known to have been
    // removed by the reload.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == QStringList{"OPEN", "OPEN"}; }, 10000));
    QSignalSpy connection(&services->realtime(), &velmora::kds::RealtimeService::connectionChanged);
    demo->request("POST", "/control/realtime/drop");
    // The loss is awaited first; otherwise the later wait for a connection could be met by the old
    // one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !board().state().realtimeConnected; }, 10000));
    // Paid and voided while the board was not listening: no event reaches it.
    // The paid one is still the kitchen's work; the void one is not.
    demo->request("POST", "/control/orders/" + paid + "/status", QJsonObject{{"status", "PAID"}});
    demo->request("POST", "/control/orders/" + voided + "/status", QJsonObject{{"status", "VOID"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return board().state().realtimeConnected; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == QStringList{"OPEN"}; }, 10000));
    EXPECT_EQ(board().state().orders.value(0).id, paid);
    // Paid is a flag beside the stage: the card still reads OPEN while this is true.
    EXPECT_TRUE(board().state().orders.value(0).paid);
    EXPECT_EQ(services->realtime().renewalsStarted(), 0) << "a network loss renews nothing";
}

TEST_F(KdsRealtimeTest, AKickRenewsTheTokenAndBuildsANewSocket)
{
    signIn();
    const std::optional<QString> before =
            waitOrThrow(services->secureStorage().read("access_token"));
    demo->request("POST", "/control/realtime/kick");
    // The renewal is awaited before the connection, because the board may still report the old
    // socket as connected just after the kick.
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return services->realtime().renewalsStarted() == 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return board().state().realtimeConnected; }, 15000));
    EXPECT_NE(waitOrThrow(services->secureStorage().read("access_token")), before);
    EXPECT_EQ(refreshesStored, 1);
    EXPECT_EQ(services->auth().state().stage, velmora::kds::AuthStage::ready);

    // Kicked again inside the window: renewed when the window ends, not before.
    now = now.addSecs(10);
    demo->request("POST", "/control/realtime/kick");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !board().state().realtimeConnected; }, 10000));
    // The fixture's clock stays at ten seconds during this pause, so a renewal started now would
    // be one too early.
    QTest::qWait(300);
    EXPECT_EQ(services->realtime().renewalsStarted(), 1);
}

TEST_F(KdsRealtimeTest, ErrorsAt0And10And31SecondsRenewTwice)
{
    signIn();
    // Seconds from the start, and the renewals expected in total by then: the first error renews,
    // the one at 10 is held back, and the one at 31 renews again.
    const std::pair<int, int> steps[] = {{0, 1}, {10, 1}, {31, 2}};
    const QDateTime start = now;
    for (const auto &[seconds, renewals] : steps) {
        SCOPED_TRACE(seconds);
        // Counted from the start and not from the last step, so the third error falls at 31
        // seconds, not 41.
        now = start.addSecs(seconds);
        waitOrThrow(services->realtime().tryRefreshAndReconnect());
        EXPECT_EQ(services->realtime().renewalsStarted(), renewals);
        EXPECT_EQ(refreshesStored, renewals);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return board().state().realtimeConnected; }, 15000));
}

// The same display against a back end whose access tokens last one second.
class KdsShortTokensTest : public KdsRealtimeTest
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp(), which starts the back end with it.
        environment = {{"VELMORA_DEMO_ACCESS_TTL_SECONDS", "1"}};
        KdsRealtimeTest::SetUp();
    }
};

TEST_F(KdsShortTokensTest, ManyExpiriesOneRefreshEachNeverASignOut)
{
    signIn();
    QElapsedTimer clock;
    clock.start();
    int rounds = 0;
    // About five expiries of the one-second tokens.
    while (clock.elapsed() < 4500) {
        // Three requests at once meet the same expiry.
        std::vector<QCoro::Task<QList<velmora::kds::KdsOrder>>> calls;
        // All three are started before any is awaited. A QCoro task runs at once up to its first
        // suspension, so the requests are under way together.
        for (int i = 0; i < 3; ++i)
            calls.push_back(services->orders().fetchActive());
        for (auto &call : calls)
            EXPECT_NO_THROW(waitOrThrow(std::move(call)));
        ++rounds;
        QTest::qWait(125);
    }
    // At 4600 ms this gives 4 + 1 = 5, so 3 to 6 refreshes are accepted. The margin allows for
    // expiries that fall near either end; a refresh for each of the three calls would give about
    // 15.
    const int expiries = int(clock.elapsed() / 1000) + 1;
    EXPECT_GE(refreshesStored, expiries - 2);
    EXPECT_LE(refreshesStored, expiries + 1) << "one refresh per expiry";
    EXPECT_EQ(services->auth().state().stage, velmora::kds::AuthStage::ready);
    EXPECT_FALSE(services->auth().state().lastError);
    // Shows that the calls kept flowing: more than ten rounds in about 4.5 seconds, pauses of 125
    // ms included.
    EXPECT_GT(rounds, 10);
}

} // namespace
