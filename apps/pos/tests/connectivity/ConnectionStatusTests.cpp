/*
 * Checks how the terminal tells online, server down and offline apart. The fixture joins a fake
 * HTTP server, a fake network monitor and an API client. A notifier built on them is moved by
 * explicit refreshes, by results the client reports, by network changes or by its timer. Counting
 * requests to the health address shows whether a check was started, which the state alone would
 * not tell. The watcher test at the end needs no server, since it looks at the network kinds
 * alone.
 */
#include "fixtures/FakeNetworkMonitor.h"
#include "platform/api/ApiClient.h"
#include "platform/connectivity/ConnectionStatusNotifier.h"
#include "platform/connectivity/Connectivity.h"
#include "platform/storage/AppSecureStorage.h"

#include "FakeBackend.h"
#include "TempHome.h"
#include "fixtures/ProgramServices.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace velmora::platform;

namespace {

// The client is declared after the server and the monitor, so it is destroyed before them. The
// notifiers are local to the tests and go before all three.
class ConnectionStatusTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
    }

    // Returns a notifier whose opening check is over, so a state or a count of health requests
    // read afterwards is settled. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    std::unique_ptr<ConnectionStatusNotifier> makeNotifier()
    {
        ConnectionStatusNotifier::Options options;
        options.checkIntervalMs = 60'000; // only explicit checks in these tests
        options.healthTimeoutMs = 100;
        auto notifier = std::make_unique<ConnectionStatusNotifier>(*api, monitor, options);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !notifier->isBusy(); }, 3000));
        return notifier;
    }

    qsizetype healthChecks() const { return backend.countOf("GET", "/api/v1/health/live"); }

    FakeBackend backend;
    FakeNetworkMonitor monitor;
    std::unique_ptr<ApiClient> api;
};

TEST_F(ConnectionStatusTest, HealthAnswerDecidesTheState)
{
    const struct
    {
        // A 204 is a success status too, but here only the 200 means online. The slow answer takes
        // 1000 ms against a time limit of 100 ms and is therefore treated as no answer.
        const char *name;
        FakeResponse answer;
        ConnectionStatus expected;
    } cases[] = {
            {"200", FakeResponse::json(200, QJsonObject{{"status", "ok"}}),
             ConnectionStatus::online},
            {"204", FakeResponse::json(204, QJsonValue()), ConnectionStatus::serverDown},
            {"503", FakeResponse::json(503, QJsonObject{}), ConnectionStatus::serverDown},
            {"too slow", FakeResponse::json(200, QJsonObject{}, 1000),
             ConnectionStatus::serverDown},
    };
    for (const auto &c : cases) {
        // Each case gets a new notifier that starts at server down, so the 200 has to bring about
        // a real change.
        backend.on("GET", "/api/v1/health/live", FakeResponse::json(503, QJsonObject{}));
        auto notifier = makeNotifier();
        ASSERT_EQ(notifier->state(), ConnectionStatus::serverDown);
        backend.on("GET", "/api/v1/health/live", c.answer);
        QCoro::waitFor(notifier->refresh());
        EXPECT_EQ(notifier->state(), c.expected) << c.name;
    }
    // The check carries no token even when one is stored.
    EXPECT_TRUE(
            backend.requestsTo("/api/v1/health/live").value(0).header("Authorization").isEmpty());
}

TEST_F(ConnectionStatusTest, RefusedConnectionIsServerDownAndNoNetworkIsOffline)
{
    // Listening once and closing again yields a port number on which connections are refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    // The client has to be replaced before the notifier is built, as the notifier is given a
    // reference to it.
    api = std::make_unique<ApiClient>(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(closedPort),
                                      programSecureStorage());
    auto notifier = makeNotifier();
    EXPECT_EQ(notifier->state(), ConnectionStatus::serverDown);
    EXPECT_EQ(toString(notifier->state()), "ConnectionStatus.serverDown");

    // Having no network outranks the refused connection: the same unreachable server now counts as
    // offline.
    monitor.kinds = {QStringLiteral("none")};
    QCoro::waitFor(notifier->refresh());
    EXPECT_EQ(notifier->state(), ConnectionStatus::offline);
}

TEST_F(ConnectionStatusTest, ClientReportsMoveTheStateWithoutWaitingForTheTimer)
{
    backend.onJson("GET", "/api/v1/health/live", 503, QJsonObject{});
    auto notifier = makeNotifier();
    ASSERT_EQ(notifier->state(), ConnectionStatus::serverDown);
    const qsizetype checksBefore = healthChecks();

    // An error status on an ordinary call starts no check and changes nothing.
    backend.onJson("GET", "/api/v1/orders", 500, QJsonObject{});
    try {
        QCoro::waitFor(
                api->get("/orders").then([](const QJsonValue &) {}, [](const std::exception &) {}));
    } catch (...) {
    }
    // Leaves time for a check that must not start, so the count below can show that none did.
    QTest::qWait(50);
    EXPECT_EQ(healthChecks(), checksBefore);
    EXPECT_EQ(notifier->state(), ConnectionStatus::serverDown);

    // Any answer to an ordinary call marks the server online at once.
    backend.onJson("GET", "/api/v1/orders", 200, QJsonArray{});
    // The health address still answers 503 at this point, so the change to online can come only
    // from this call's report.
    QCoro::waitFor(api->get("/orders"));
    EXPECT_EQ(notifier->state(), ConnectionStatus::online);

    // A silent answer is not reported.
    backend.onJson("GET", "/api/v1/health/live", 503, QJsonObject{});
    // The refresh meets the 503 again and returns the state to server down, the starting point for
    // the silent call.
    QCoro::waitFor(notifier->refresh());
    backend.onJson("POST", "/api/v1/alerts/pos-event", 200, QJsonObject{});
    QCoro::waitFor(
            api->post("/alerts/pos-event", QJsonObject{}, ApiRequestOptions{.silent = true}));
    EXPECT_EQ(notifier->state(), ConnectionStatus::serverDown);

    // Nor is a silent time-out, which reported would start a check at once.
    backend.onJson("GET", "/api/v1/slow", 200, QJsonObject{}, 500);
    // The answer takes 500 ms against a limit of 50 ms, so both calls time out. The silent one
    // waits out the full second without a new check, while the reported one ends the wait as soon
    // as a check arrives.
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "reported");
        const qsizetype checks = healthChecks();
        const ApiRequestOptions options{.silent = silent, .receiveTimeoutMs = 50};
        QCoro::waitFor(api->get("/slow", {}, options)
                               .then([](const QJsonValue &) {}, [](const std::exception &) {}));
        const bool checked = QTest::qWaitFor([&] { return healthChecks() > checks; }, 1000);
        EXPECT_EQ(checked, !silent);
        // A check that is still running would blur the next count, so it is left to finish.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !notifier->isBusy(); }, 3000));
    }

    // A notifier that is gone hears nothing more of the client.
    notifier.reset();
    backend.onJson("GET", "/api/v1/orders", 200, QJsonArray{});
    QCoro::waitFor(api->get("/orders"));
}

TEST_F(ConnectionStatusTest, ConnectionFailureDuringACheckStartsNoSecondOne)
{
    backend.onJson("GET", "/api/v1/health/live", 200, QJsonObject{});
    auto notifier = makeNotifier();
    const qsizetype before = healthChecks();
    // The delay of 60 ms keeps the check open while the failure comes in and still lies under the
    // time limit of 100 ms.
    backend.onJson("GET", "/api/v1/health/live", 200, QJsonObject{}, 60);
    // The task is kept because the check is already running when refresh() returns, and it is
    // waited for further down.
    auto running = notifier->refresh();
    ASSERT_TRUE(notifier->isBusy());
    notifier->markFailure(ApiException(ApiErrorKind::connectionError, "down", "GET", QUrl()));
    QCoro::waitFor(running);
    EXPECT_EQ(healthChecks(), before + 1);

    // With no check running, the same kind of report does start one: before + 1 came from the
    // refresh and before + 2 from this time-out.
    notifier->markFailure(ApiException(ApiErrorKind::receiveTimeout, "slow", "GET", QUrl()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return healthChecks() == before + 2 && !notifier->isBusy(); },
                                3000));
    // A cancelled call says nothing about the server, so it starts no check.
    notifier->markFailure(ApiException(ApiErrorKind::cancelled, "", "GET", QUrl()));
    QTest::qWait(50);
    EXPECT_EQ(healthChecks(), before + 2);
}

TEST_F(ConnectionStatusTest, NetworkChangesRecheckEvenWhenTheFirstQueryFailed)
{
    backend.onJson("GET", "/api/v1/health/live", 200, QJsonObject{});
    // Set before the notifier exists, so that its opening query of the network fails. The server
    // is then not asked at all, and the count stays at 0.
    monitor.failing = true;
    auto notifier = makeNotifier();
    EXPECT_EQ(healthChecks(), 0);
    EXPECT_FALSE(notifier->isBusy());

    monitor.failing = false;
    monitor.change({QStringLiteral("ethernet")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return healthChecks() == 1; }, 3000));
    // The check runs on by itself; it ends before the notifier does.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notifier->isBusy(); }, 3000));
}

TEST_F(ConnectionStatusTest, PeriodicCheck)
{
    backend.onJson("GET", "/api/v1/health/live", 200, QJsonObject{});
    // Built directly, since makeNotifier() sets an interval of a minute. Three checks cannot come
    // from the opening one alone, so the 40 ms timer must have fired.
    ConnectionStatusNotifier notifier(*api, monitor,
                                      {.checkIntervalMs = 40, .healthTimeoutMs = 100});
    EXPECT_TRUE(QTest::qWaitFor([&] { return healthChecks() >= 3; }, 3000));
    // Disposal comes before the wait, so that the timer adds no more checks and the running one
    // can end while the notifier still exists.
    notifier.dispose();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notifier.isBusy(); }, 3000));
}

TEST(ConnectivityWatcherTest, FirstAnswerThenChanges)
{
    FakeNetworkMonitor monitor;
    monitor.kinds = {QStringLiteral("none")};
    ConnectivityWatcher watcher(monitor);
    // The watcher has its first answer by the time the constructor returns, and no event loop has
    // to run.
    EXPECT_EQ(watcher.value(), std::optional<bool>(false));
    EXPECT_FALSE(watcher.isOnline());
    QSignalSpy spy(&watcher, &ConnectivityWatcher::changed);
    // One real connection is enough to be online, even with "none" in the same list.
    monitor.change({QStringLiteral("wifi"), QStringLiteral("none")});
    EXPECT_TRUE(watcher.isOnline());
    EXPECT_EQ(spy.count(), 1);

    FakeNetworkMonitor broken;
    broken.failing = true;
    ConnectivityWatcher unknown(broken);
    // A failed query leaves the value empty, and an unknown state counts as online so that nothing
    // is held back on a mere guess.
    EXPECT_FALSE(unknown.value().has_value());
    EXPECT_TRUE(unknown.isOnline());
}

} // namespace
