/*
 * Runs the Socket.IO client against a real demo back end process and compares what the client
 * reports with what that server was told to do. The fixture shares one process among its tests,
 * while the heartbeat test starts its own, because it changes the timing and freezes the process.
 * A test opens a client on the back end's origin, waits until a probe or an inbox has recorded the
 * outcome, and then asserts. HTTP control requests make the server emit events or drop
 * connections. They act on the whole process, so clients connected at the same time affect each
 * other.
 */
#include "ClientProbe.h"

#include "DemoBackendProcess.h"
#include "JsonText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <sys/types.h>

using namespace velmora::socketio;

namespace {

QUrl originOf(const QString &baseUrl)
{
    QUrl url(baseUrl);
    url.setPath({});
    return url;
}

// The demo back end with its heartbeat timing set for the process.
std::unique_ptr<DemoBackendProcess> startDemo(int pingIntervalMs = 0, int pingTimeoutMs = 0)
{
    // Both variables go in together, so a timeout passed with an interval of 0 is ignored. A child
    // process takes over the environment as it is when it starts, so they must be set before the
    // back end is constructed.
    if (pingIntervalMs > 0) {
        qputenv("VELMORA_DEMO_PING_INTERVAL_MS", QByteArray::number(pingIntervalMs));
        qputenv("VELMORA_DEMO_PING_TIMEOUT_MS", QByteArray::number(pingTimeoutMs));
    }
    auto demo = std::make_unique<DemoBackendProcess>();
    // Removed at once, so that a back end started later does not pick up this one's short
    // heartbeat.
    qunsetenv("VELMORA_DEMO_PING_INTERVAL_MS");
    qunsetenv("VELMORA_DEMO_PING_TIMEOUT_MS");
    return demo;
}

// Events a socket received, by name.
struct Inbox
{
    QList<std::pair<QString, QJsonArray>> events;

    void watch(Socket *socket)
    {
        socket->onAny([this](const QString &event, const QJsonArray &args) {
            events.append({event, args});
        });
    }
    // An empty optional means the event has not come; an event without arguments gives an empty
    // array. Of several events with one name the earliest is returned.
    std::optional<QJsonArray> first(const QString &event) const
    {
        for (const auto &[name, args] : events)
            if (name == event)
                return args;
        return std::nullopt;
    }
    bool has(const QString &event) const { return first(event).has_value(); }
};

} // namespace

// One back end with its usual timing for the tests that do not watch the heartbeat.
class DemoServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_demo = startDemo().release(); }
    static void TearDownTestSuite()
    {
        delete s_demo;
        s_demo = nullptr;
    }
    // A failed ASSERT here makes GoogleTest skip the test body, so a back end that died shows its
    // own output instead of a row of timeouts.
    void SetUp() override { ASSERT_TRUE(s_demo->isRunning()) << s_demo->output().toStdString(); }

    std::unique_ptr<Client> makeClient(ClientOptions options = {})
    {
        options.origin = originOf(s_demo->baseUrl());
        auto client = std::make_unique<Client>(options);
        probe.watch(client.get());
        return client;
    }
    // The echo namespace, connected.
    Socket *echo(Client &client, const QJsonObject &auth = {})
    {
        Socket *socket = client.socket(QStringLiteral("/control-echo"));
        socket->setAuth(auth);
        // Both recorders are attached before connect(), or the server's first event could slip by.
        // The socket is returned even when the connect failed, so callers assert connected()
        // themselves. A connect error already in the probe ends the wait below at once.
        probe.watch(socket);
        inbox.watch(socket);
        socket->connect();
        EXPECT_TRUE(waitUntil([&] {
            return socket->connected() || !probe.connectErrors.isEmpty();
        })) << probe.log.join(", ").toStdString();
        return socket;
    }

    static inline DemoBackendProcess *s_demo = nullptr;
    // Fixture members outlive the locals of a test body, so a client from makeClient() is
    // destroyed while the probe and inbox it reports to still exist.
    ClientProbe probe;
    Inbox inbox;
};

TEST_F(DemoServer, ConnectsWithAuthAndExtraHeaderSeenByTheServer)
{
    ClientOptions options;
    options.extraHeaders.insert("X-Probe", "probe-1");
    auto client = makeClient(options);
    Socket *socket = echo(*client, QJsonObject{{"who", "till-2"}, {"n", 3}});
    ASSERT_TRUE(socket->connected()) << probe.log.join(", ").toStdString();
    // The welcome is an event of its own and may come after the connect is reported, so it is
    // awaited before first() is dereferenced.
    ASSERT_TRUE(waitUntil([&] { return inbox.has("welcome"); }));
    const QJsonObject welcome = inbox.first("welcome")->first().toObject();
    EXPECT_EQ(welcome.value("auth").toObject(), (QJsonObject{{"who", "till-2"}, {"n", 3}}));
    EXPECT_EQ(welcome.value("headers").toObject().value("x-probe").toString(), "probe-1");
    EXPECT_EQ(welcome.value("id").toString(), socket->id());
    // Without this check two empty ids would pass the comparison above.
    EXPECT_FALSE(socket->id().isEmpty());
}

TEST_F(DemoServer, RefusedNamespacesGiveTheServersMessage)
{
    const struct
    {
        const char *nsp;
        QJsonObject auth;
        QString message;
    } cases[] = {
            {"/control-echo", QJsonObject{{"refuse", "Kitchen is closed"}}, "Kitchen is closed"},
            {"/realtime", QJsonObject{{"token", "at_forged"}}, "unauthorized"},
            {"/", {}, "Use the \"/realtime\" namespace"},
            {"/no-such-place", {}, "Invalid namespace"},
    };
    // One client serves all the cases, so each refusal after the first also shows that the
    // connection survived the one before.
    auto client = makeClient();
    for (const auto &c : cases) {
        Socket *socket = client->socket(c.nsp, c.auth);
        QStringList errors;
        const auto connection =
                QObject::connect(socket, &Socket::connectError,
                                 [&errors](const QString &message) { errors << message; });
        socket->connect();
        ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); })) << c.nsp;
        EXPECT_EQ(errors, QStringList{c.message}) << c.nsp;
        EXPECT_FALSE(socket->connected());
        // The lambda refers to errors, which dies at the end of this round, so the handler must go
        // before it.
        QObject::disconnect(connection);
    }
    // Refusals close nothing: the connection still carries a namespace that
    // is let in (the refused one, with other auth).
    Socket *socket = echo(*client);
    EXPECT_TRUE(socket->connected());
    EXPECT_TRUE(probe.closeReasons.isEmpty());
}

TEST_F(DemoServer, EventsRoundTripWithAnyJsonArguments)
{
    auto client = makeClient();
    Socket *socket = echo(*client);
    ASSERT_TRUE(socket->connected());
    // Each element of args is one event argument: the list case sends a whole array as a single
    // argument, null sends one argument and none sends zero.
    const struct
    {
        const char *name;
        QJsonArray args;
    } cases[] = {
            {"nested object",
             QJsonArray{json(R"({"order":{"items":[{"qty":2,"mods":[]}],"note":null}})")}},
            {"list", QJsonArray{json(R"([1,"two",[3,[4]],{"five":5}])")}},
            {"null", QJsonArray{QJsonValue::Null}},
            {"several", QJsonArray{"a", 1.5, true, QJsonValue::Null, QJsonObject{}}},
            {"none", QJsonArray{}},
            {"unicode", QJsonArray{QStringLiteral("Çay, şəkərsiz — 🍵 \"quoted\" \\ back")}},
    };
    for (const auto &c : cases) {
        // A name for each case, such as echo.null, keeps an earlier echo from satisfying the wait
        // for this one.
        const QString event = QStringLiteral("echo.%1").arg(c.name);
        socket->send(event, c.args);
        ASSERT_TRUE(waitUntil([&] { return inbox.has(event); })) << c.name;
        EXPECT_EQ(*inbox.first(event), c.args) << c.name;
    }
}

TEST_F(DemoServer, AcknowledgementsBothWays)
{
    auto client = makeClient();
    Socket *socket = echo(*client);
    ASSERT_TRUE(socket->connected());

    AckResult ours;
    socket->send("question", {"x", QJsonObject{{"y", 1}}}, ours.callback());
    ASSERT_TRUE(waitUntil([&] { return ours.called; }));
    EXPECT_EQ(ours.args, (QJsonArray{"x", QJsonObject{{"y", 1}}}));
    EXPECT_TRUE(ours.error.isEmpty());

    // The server asks; the handler answers twice, only the first goes.
    socket->on("pick", [](const QJsonArray &args, const Ack &ack) {
        ack({args.at(0).toInt() + 1, "done"});
        ack({"again"});
    });
    // Makes the server emit pick with 41 and wait for our acknowledgement, 42 and "done", which it
    // then reports in an answered event.
    socket->send("ask", {"pick", 41});
    ASSERT_TRUE(waitUntil([&] { return inbox.has("answered"); }));
    // The event has one argument that is itself a list. The QJsonValue wrapper keeps the inner
    // array from being taken as a plain copy of the outer one.
    EXPECT_EQ(*inbox.first("answered"), (QJsonArray{QJsonValue(QJsonArray{42, "done"})}));
}

TEST_F(DemoServer, UnansweredAcksTimeOutOrFailOnDisconnect)
{
    ClientOptions options;
    options.ackTimeoutMs = 300;
    auto client = makeClient(options);
    Socket *socket = echo(*client);
    ASSERT_TRUE(socket->connected());

    // "ask" without an event name is never acknowledged by the server.
    AckResult timedOut;
    // Started before the send, so that it covers the ack's whole wait; the bound of 290 gives the
    // 300 ms timer a little tolerance.
    QElapsedTimer since;
    since.start();
    socket->send("ask", {}, timedOut.callback());
    ASSERT_TRUE(waitUntil([&] { return timedOut.called; }));
    EXPECT_GE(since.elapsed(), 290);
    EXPECT_EQ(timedOut.error, "ack timeout");
    EXPECT_FALSE(timedOut.args);
    EXPECT_TRUE(socket->connected());

    AckResult cut;
    QStringList order;
    // Were the ids ordered as text, 10 would come before 2, and the order check below would catch
    // it. No event loop runs between these sends and disconnect(), so their timeouts cannot fire
    // first.
    for (int i = 0; i < 12; ++i) // more than one digit of ids
        socket->send("ask", {}, [&order, i](std::optional<QJsonArray>, const QString &error) {
            order << QStringLiteral("%1 %2").arg(i).arg(error);
        });
    socket->send("ask", {}, cut.callback());
    QObject::connect(socket, &Socket::disconnected, [&] { order << "disconnected"; });
    socket->disconnect();
    EXPECT_TRUE(cut.called); // before disconnect() returned
    EXPECT_EQ(cut.error, "disconnected");
    // Twelve acks and one signal; the callback of cut does not write to this list.
    ASSERT_EQ(order.size(), 13);
    for (int i = 0; i < 12; ++i) // failed in the order sent, then the signal
        EXPECT_EQ(order.at(i), QStringLiteral("%1 disconnected").arg(i));
    EXPECT_EQ(order.last(), "disconnected");
    EXPECT_EQ(probe.disconnects, QStringList{"io client disconnect"});

    AckResult notConnected;
    socket->send("question", {}, notConnected.callback());
    ASSERT_TRUE(waitUntil([&] { return notConnected.called; }));
    EXPECT_EQ(notConnected.error, "not connected");
    QTest::qWait(400); // the first ack's timer does not fire again
    EXPECT_EQ(cut.error, "disconnected");
}

TEST_F(DemoServer, TwoNamespacesShareOneConnection)
{
    const QString token = s_demo->signIn();
    ASSERT_FALSE(token.isEmpty());
    auto client = makeClient();
    Socket *realtime = client->socket("/realtime", QJsonObject{{"token", token}});
    Inbox realtimeInbox;
    realtimeInbox.watch(realtime);
    realtime->connect();
    Socket *socket = echo(*client);
    ASSERT_TRUE(socket->connected());
    ASSERT_TRUE(waitUntil([&] { return realtime->connected(); }))
            << probe.log.join(", ").toStdString();

    const auto emitted = s_demo->request(
            "POST", "/control/realtime/emit",
            QJsonObject{{"event", "order.created"},
                        {"payload", QJsonObject{{"data", QJsonObject{{"orderId", "o-9"}}}}}});
    EXPECT_EQ(emitted.body.toObject().value("data").toObject().value("reached").toInt(), 1);
    ASSERT_TRUE(waitUntil([&] { return realtimeInbox.has("order.created"); }));
    EXPECT_EQ(*realtimeInbox.first("order.created"),
              json(R"([{"data":{"orderId":"o-9"}}])").toArray());
    EXPECT_FALSE(inbox.has("order.created")); // the echo namespace heard nothing of it

    // Leaving one namespace keeps the other on the same connection.
    realtime->disconnect();
    EXPECT_FALSE(realtime->connected());
    // The connection closes with its last namespace, and the echo namespace is still using it.
    EXPECT_TRUE(client->isOpen());
    socket->send("still", {1});
    ASSERT_TRUE(waitUntil([&] { return inbox.has("still"); }));

    // One connection in all: dropping every connection drops exactly one.
    const auto dropped = s_demo->request("POST", "/control/realtime/drop");
    // The count covers the whole back end, so a client left connected by another test would raise
    // it above 1.
    EXPECT_EQ(dropped.body.toObject().value("data").toObject().value("dropped").toInt(), 1);
    ASSERT_TRUE(waitUntil([&] { return !probe.closeReasons.isEmpty(); }));
    EXPECT_EQ(probe.closeReasons, QStringList{"transport close"});
}

TEST_F(DemoServer, ServerDisconnectEndsTheNamespaceWithoutReconnecting)
{
    ClientOptions options;
    // Reconnection is on so that staying away means something: the client has to tell a server's
    // disconnect from a lost connection.
    options.reconnection = true;
    auto client = makeClient(options);
    Socket *socket = echo(*client);
    ASSERT_TRUE(socket->connected());
    AckResult pending;
    // Sent before bye and left unanswered, so it is still pending when the server ends the
    // namespace.
    socket->send("ask", {}, pending.callback());
    socket->send("bye");
    ASSERT_TRUE(waitUntil([&] { return !probe.disconnects.isEmpty(); }));
    EXPECT_EQ(probe.disconnects, QStringList{"io server disconnect"});
    EXPECT_EQ(pending.error, "disconnected");
    EXPECT_FALSE(socket->connected());
    EXPECT_TRUE(socket->id().isEmpty());
    QTest::qWait(200);
    EXPECT_EQ(probe.connects, 1);

    // Connecting again is the caller's choice.
    socket->connect();
    ASSERT_TRUE(waitUntil([&] { return socket->connected(); }));
    EXPECT_EQ(probe.connects, 2);
}

TEST_F(DemoServer, ReconnectsAfterEveryConnectionIsDroppedWithBackoff)
{
    ClientOptions options;
    options.reconnection = true;
    options.reconnectionDelayMs = 150;
    options.reconnectionDelayMaxMs = 1000;
    options.randomizationFactor = 0.5;
    options.random = [] { return 0.0; }; // the low end: half the delay
    options.reconnectionResetAfterMs = 1000;
    auto client = makeClient(options);
    Socket *socket = echo(*client);
    ASSERT_TRUE(socket->connected());
    const QString firstId = socket->id();

    // Dropped as soon as it is back, then once more after staying up a while.
    const int upForMs[] = {0, 0, 1500};
    for (int round = 1; round <= 3; ++round) {
        QTest::qWait(upForMs[round - 1]);
        s_demo->request("POST", "/control/realtime/drop");
        // The first connect counted as 1, so round 1 waits for 2. The test does not call connect()
        // again: the client brings the namespace back by itself.
        ASSERT_TRUE(waitUntil([&] { return probe.connects == round + 1; }))
                << probe.log.join(", ").toStdString();
    }
    EXPECT_EQ(probe.closeReasons, QStringList(3, "transport close"));
    EXPECT_EQ(probe.disconnects, QStringList(3, "transport close"));
    // A connection dropped at once keeps the delays growing; one that stayed
    // up past the reset time starts them again.
    const QList<std::pair<int, int>> expected{{1, 75}, {2, 150}, {1, 75}};
    // With random at 0 and a factor of 0.5 each delay is halved: 150 gives 75, the doubled 300
    // gives 150, and after the reset 150 gives 75 again, as attempt 1.
    EXPECT_EQ(probe.reconnects, expected);
    EXPECT_NE(socket->id(), firstId);
    socket->send("back", {});
    ASSERT_TRUE(waitUntil([&] { return inbox.has("back"); }));

    // Without reconnection a drop is final.
    ClientProbe plain;
    ClientOptions once;
    once.origin = originOf(s_demo->baseUrl());
    Client other(once);
    plain.watch(&other);
    Socket *otherSocket = other.socket("/control-echo");
    plain.watch(otherSocket);
    otherSocket->connect();
    ASSERT_TRUE(waitUntil([&] { return otherSocket->connected(); }));
    // This drops the first client too, and that one reconnects; the second client has its own
    // probe so that the two records do not mix.
    s_demo->request("POST", "/control/realtime/drop");
    ASSERT_TRUE(waitUntil([&] { return !plain.closeReasons.isEmpty(); }));
    QTest::qWait(300);
    EXPECT_TRUE(plain.reconnects.isEmpty());
    EXPECT_FALSE(other.isOpen());
}

// A back end of its own with a short heartbeat, frozen at the end.
TEST(DemoServerHeartbeat, PingsAreAnsweredAndAFrozenServerIsDetected)
{
    // A timeout long enough for a pong from a busy machine.
    constexpr int interval = 200;
    constexpr int timeout = 800;
    auto demo = startDemo(interval, timeout);
    ASSERT_TRUE(demo->isRunning()) << demo->output().toStdString();
    ClientOptions options;
    options.origin = originOf(demo->baseUrl());
    Client client(options);
    ClientProbe probe;
    probe.watch(&client);
    Socket *socket = client.socket("/control-echo");
    Inbox inbox;
    inbox.watch(socket);
    socket->connect();
    ASSERT_TRUE(waitUntil([&] { return socket->connected(); }));

    // Eight intervals: the server would close a connection that missed a pong.
    QTest::qWait(8 * interval);
    // The wait of 1600 ms is also longer than interval plus timeout, 1000 ms, so the client too
    // would have given up had no pings reached it.
    EXPECT_TRUE(probe.closeReasons.isEmpty()) << probe.log.join(", ").toStdString();
    socket->send("alive", {});
    ASSERT_TRUE(waitUntil([&] { return inbox.has("alive"); }));

    const int pid = demo->request("GET", "/control/pid")
                            .body.toObject()
                            .value("data")
                            .toObject()
                            .value("pid")
                            .toInt();
    // A missing pid reads as 0, and kill() with 0 would signal this test's whole process group.
    ASSERT_GT(pid, 0);
    // SIGSTOP freezes the process but leaves its sockets open, so the client meets silence instead
    // of a close and has only its heartbeat clock to go by.
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    QElapsedTimer since;
    since.start();
    // Stored instead of asserted, so that SIGCONT is sent even when nothing was detected and the
    // process is not left frozen.
    const bool detected = waitUntil([&] { return !probe.closeReasons.isEmpty(); }, 6000);
    const qint64 took = since.elapsed();
    ::kill(pid_t(pid), SIGCONT);
    ASSERT_TRUE(detected);
    EXPECT_EQ(probe.closeReasons, QStringList{"ping timeout"});
    // The silence may last a full interval and timeout, 1000 ms; the other 1500 ms are for a busy
    // machine.
    EXPECT_LE(took, interval + timeout + 1500);
    EXPECT_FALSE(socket->connected());
}
