/*
 * Drives the client against an in-process WebSocket server that sends the frames a test gives it,
 * valid or not, and checks how the connection ends or survives. Many tests start from a helper
 * that brings the default namespace up with a chosen timing; those about a failing or repeated
 * opening set up server, probe and client by hand. The server lives on the test's own thread, so
 * it accepts and answers only while a test waits. In a text frame the first digit is the Engine.IO
 * type and, after a 4, the second is the Socket.IO type.
 */
#include "ClientProbe.h"
#include "FakeServer.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::socketio;

namespace {

// A client whose default namespace is connected to the fake server.
struct Connected
{
    // Members are destroyed in reverse order, so the client goes while the probe it reports to and
    // the server it talks to still exist. The socket is held in a QPointer because some tests
    // delete it, directly or with the client, and then check for null.
    FakeServer server;
    ClientProbe probe;
    std::unique_ptr<Client> client;
    QPointer<Socket> socket;

    // No failure is reported from here: when a wait runs out the constructor just returns, so
    // tests assert connected() before they go on. An origin in the options is overwritten.
    explicit Connected(ClientOptions options = {}, int pingInterval = 25000,
                       int pingTimeout = 20000, qint64 maxPayload = 1000000)
    {
        options.origin = server.origin();
        client = std::make_unique<Client>(options);
        probe.watch(client.get());
        socket = client->socket(QStringLiteral("/"), QJsonObject{{"token", "t-1"}});
        probe.watch(socket.data());
        socket->connect();
        // The server's autoOpen is off, so the open packet is sent by hand with the timing the
        // test asked for. The server then answers the namespace's connect with the id n1.
        if (waitUntil([&] { return server.hasPeer(); }))
            server.open(pingInterval, pingTimeout, maxPayload);
        waitUntil([&] { return socket->connected(); });
    }
};

} // namespace

TEST(ClientWithFakeServer, OpensOnTheEngineIoPathWithHeadersAuthAndAnswersPings)
{
    ClientOptions options;
    options.extraHeaders.insert("Authorization", "Bearer t-1");
    Connected c(options);
    ASSERT_TRUE(c.socket->connected()) << c.probe.log.join(", ").toStdString();
    EXPECT_EQ(c.socket->id(), "n1");
    const QUrl url = c.server.request.url();
    EXPECT_EQ(url.path(), "/socket.io/");
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("EIO"), "4");
    EXPECT_EQ(query.queryItemValue("transport"), "websocket");
    EXPECT_EQ(c.server.request.rawHeader("Authorization"), "Bearer t-1");
    // The client's first frame is the connect with its auth as JSON. If nothing came, value(0)
    // yields an empty string and the check fails without reading past the end.
    EXPECT_EQ(c.server.received.value(0), R"(40{"token":"t-1"})");

    // A 2 is an Engine.IO ping, and each one has to bring back a 3.
    for (int i = 0; i < 3; ++i)
        c.server.send("2");
    ASSERT_TRUE(waitUntil([&] { return c.server.received.count("3") == 3; }));
    EXPECT_EQ(c.probe.log, QStringList({"opened", "connect"}));
}

TEST(ClientWithFakeServer, MalformedOrBinaryFramesCloseWithAProtocolError)
{
    // The frames range from unreadable to well-formed but unwelcome: the deep nesting case is
    // balanced JSON, 50,000 levels down, and the oversized id is the seventeen digits between 42
    // and the array.
    const struct
    {
        const char *name;
        bool binary;
        QString frame;
    } cases[] = {
            {"empty frame", false, ""},
            {"unknown engine type", false, "9"},
            {"text instead of a packet", false, "hello"},
            {"second open packet", false, R"(0{"sid":"x","pingInterval":1,"pingTimeout":1})"},
            {"empty socket.io packet", false, "4"},
            {"unknown socket.io type", false, "49"},
            {"binary event", false, R"(451-["e",{"_placeholder":true,"num":0}])"},
            {"binary ack", false, "461-0[]"},
            {"truncated event", false, R"(42["e",{"a":)"},
            {"event without a name", false, "42[]"},
            {"ack without an id", false, "43[]"},
            {"oversized id", false, R"(4212345678901234567["e"])"},
            {"deep nesting", false,
             "42[\"e\"," + QString(50000, u'[') + QString(50000, u']') + "]"},
            {"binary frame", true, ""},
    };
    for (const auto &c : cases) {
        Connected conn;
        ASSERT_TRUE(conn.socket->connected()) << c.name;
        AckResult pending;
        // The fake server does not acknowledge events, so this ack is still pending when the bad
        // frame arrives and shows what closing does to it.
        conn.socket->send("waiting", {}, pending.callback());
        if (c.binary)
            conn.server.sendBinary(QByteArray("\x04\x01\x02", 3));
        else
            conn.server.send(c.frame);
        ASSERT_TRUE(waitUntil([&] { return !conn.probe.closeReasons.isEmpty(); })) << c.name;
        EXPECT_EQ(conn.probe.closeReasons, QStringList{"protocol error"}) << c.name;
        ASSERT_EQ(conn.probe.errors.size(), 1) << c.name;
        EXPECT_TRUE(conn.probe.errors.first().startsWith("protocol error: ")) << c.name;
        if (c.binary)
            EXPECT_TRUE(conn.probe.errors.first().contains("binary")) << c.name;
        EXPECT_EQ(conn.probe.disconnects, QStringList{"protocol error"}) << c.name;
        EXPECT_TRUE(pending.called) << c.name;
        EXPECT_EQ(pending.error, "disconnected") << c.name;
        EXPECT_FALSE(conn.client->isOpen()) << c.name;
        // The checks above see the client's own state; this one sees the WebSocket end at the
        // server, which takes further turns of the event loop.
        EXPECT_TRUE(waitUntil([&] { return conn.server.peerClosed == 1; })) << c.name;
    }
}

TEST(ClientWithFakeServer, OversizedMessagesCloseWithAProtocolError)
{
    ClientOptions options;
    options.maxIncomingBytes = 4096;
    Connected c(options);
    ASSERT_TRUE(c.socket->connected());
    // With its framing this message has 3013 bytes, under the limit of 4096; the next has 5012 and
    // is the one that goes over.
    c.server.send(R"(42["fits",")" + QString(3000, u'x') + R"("])");
    c.server.send(R"(42["big",")" + QString(5000, u'x') + R"("])");
    ASSERT_TRUE(waitUntil([&] { return !c.probe.closeReasons.isEmpty(); }));
    EXPECT_EQ(c.probe.closeReasons, QStringList{"protocol error"});
    ASSERT_FALSE(c.probe.errors.isEmpty());
    EXPECT_TRUE(c.probe.errors.first().contains("over 4096 bytes"))
            << c.probe.errors.first().toStdString();
}

TEST(ClientWithFakeServer, RandomFramesNeverCrash)
{
    // A fixed seed gives the same frames in every run, so a failure can be repeated.
    QRandomGenerator random(1215);
    const QString alphabet = QStringLiteral("0123456789/,[]{}\":-enulrtx ");
    int closed = 0;
    for (int i = 0; i < 15; ++i) {
        Connected c;
        ASSERT_TRUE(c.socket->connected());
        for (int n = 0; n < 8; ++n) {
            // The type is 0 to 6, a second digit follows about half the time, and then come 0 to
            // 15 characters of JSON-like text. Frames can so get past the type digits and into the
            // parsing behind them.
            QString frame = QString::number(random.bounded(7));
            if (random.bounded(2))
                frame += QString::number(random.bounded(7));
            const int length = random.bounded(0, 16);
            for (int j = 0; j < length; ++j)
                frame += alphabet.at(random.bounded(alphabet.size()));
            c.server.send(frame);
        }
        // When none of the random frames closed the connection, the pong to this gives the wait
        // something to end on.
        c.server.send("2"); // a ping behind them
        waitUntil(
                [&] { return !c.probe.closeReasons.isEmpty() || c.server.received.contains("3"); });
        // A transport close is accepted as well, because a random frame can be a plain 1, the
        // Engine.IO close packet.
        for (const QString &reason : std::as_const(c.probe.closeReasons))
            EXPECT_TRUE(reason == "protocol error" || reason == "transport close")
                    << reason.toStdString();
        closed += c.probe.closeReasons.size();
    }
    EXPECT_GT(closed, 0); // the frames did reach the decoders
}

TEST(ClientWithFakeServer, FaultsBeforeTheOpenPacketCloseWithAProtocolError)
{
    // In turn: a ping and an event before any open packet, then open packets with no body, with no
    // fields, with an array in place of the object and with a negative interval.
    const char *frames[] = {"2",    "42[\"e\"]",
                            "0",    "0{}",
                            "0[1]", R"(0{"sid":"s","pingInterval":-5,"pingTimeout":1})"};
    for (const char *frame : frames) {
        // Connected is of no use here, as it sends a good open packet first; this server stays
        // quiet until it is given the frame.
        FakeServer server;
        ClientProbe probe;
        ClientOptions options;
        options.origin = server.origin();
        Client client(options);
        probe.watch(&client);
        Socket *socket = client.socket("/");
        probe.watch(socket);
        socket->connect();
        ASSERT_TRUE(waitUntil([&] { return server.hasPeer(); }));
        server.send(frame);
        ASSERT_TRUE(waitUntil([&] { return !probe.closeReasons.isEmpty(); })) << frame;
        EXPECT_EQ(probe.closeReasons, QStringList{"protocol error"}) << frame;
        // The namespace had not been connected yet, so its socket hears a connect error, where a
        // connected one would hear a disconnect.
        EXPECT_EQ(probe.connectErrors, QStringList{"protocol error"}) << frame;
        EXPECT_FALSE(client.isOpen());
    }
}

TEST(ClientWithFakeServer, SilentServerIsDetectedAfterPingIntervalPlusTimeout)
{
    // The fake server sends no pings of its own, so the client's clock runs out 150 + 150 = 300 ms
    // after the open packet.
    Connected c({}, 150, 150);
    ASSERT_TRUE(c.socket->connected());
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(waitUntil([&] { return !c.probe.closeReasons.isEmpty(); }, 3000));
    EXPECT_GE(since.elapsed(), 250); // 300 ms from the open packet, a little spent already
    EXPECT_EQ(c.probe.closeReasons, QStringList{"ping timeout"});
    EXPECT_EQ(c.probe.disconnects, QStringList{"ping timeout"});
}

TEST(ClientWithFakeServer, RegularPingsKeepAShortTimedConnectionOpen)
{
    // Silence is allowed for 200 + 400 = 600 ms, and the ping every 100 ms has to push that limit
    // back each time.
    Connected c({}, 200, 400);
    ASSERT_TRUE(c.socket->connected());
    QTimer pinger;
    QObject::connect(&pinger, &QTimer::timeout, [&] { c.server.send("2"); });
    pinger.start(100);
    QTest::qWait(1300); // more than twice interval plus timeout
    pinger.stop();
    EXPECT_TRUE(c.probe.closeReasons.isEmpty()) << c.probe.log.join(", ").toStdString();
    EXPECT_TRUE(c.socket->connected());
    EXPECT_GE(c.server.received.count("3"), 8);
}

TEST(ClientWithFakeServer, PacketsOverMaxPayloadAreRefusedAndNotSent)
{
    Connected c({}, 25000, 20000, 120);
    ASSERT_TRUE(c.socket->connected());
    AckResult refused;
    c.socket->send("big", {QString(200, u'x')}, refused.callback());
    ASSERT_TRUE(waitUntil([&] { return refused.called; }));
    EXPECT_FALSE(refused.args);
    EXPECT_TRUE(refused.error.contains("refused")) << refused.error.toStdString();
    ASSERT_EQ(c.probe.errors.size(), 1);
    EXPECT_TRUE(c.probe.errors.first().contains("at most 120"));

    // Multi-byte text counts in bytes: 60 "ə" are 120 bytes.
    AckResult wide;
    // Counted in characters this packet would fit. Its text alone takes up the 120 bytes, so the
    // event name, quotes and brackets put it over.
    c.socket->send("wide", {QString(60, QChar(0x0259))}, wide.callback());
    ASSERT_TRUE(waitUntil([&] { return wide.called; }));
    EXPECT_TRUE(wide.error.contains("refused"));

    c.socket->send("small", {1});
    ASSERT_TRUE(waitUntil([&] { return c.server.received.contains(R"(42["small",1])"); }));
    // Frames arrive in the order they were sent, so with small here, big and wide would have
    // arrived before it.
    for (const QString &frame : std::as_const(c.server.received))
        EXPECT_FALSE(frame.contains("big") || frame.contains("wide")) << frame.toStdString();
    // A namespace whose auth is too big does not connect, and says why.
    Socket *heavy = c.client->socket("/heavy", QJsonObject{{"token", QString(200, u't')}});
    QStringList heavyErrors;
    QObject::connect(heavy, &Socket::connectError,
                     [&heavyErrors](const QString &message) { heavyErrors << message; });
    heavy->connect();
    // There is no wait before this check: the refusal is reported before connect() returns.
    ASSERT_EQ(heavyErrors.size(), 1);
    EXPECT_TRUE(heavyErrors.first().contains("refused"));
    EXPECT_FALSE(c.server.received.join("").contains("/heavy"));

    EXPECT_TRUE(c.client->isOpen());
    EXPECT_TRUE(c.probe.closeReasons.isEmpty());
}

TEST(ClientWithFakeServer, DeletingTheClientOrSocketInsideItsOwnCallbacksIsSafe)
{
    // Says which object a case destroys. Deleting the client takes its socket along, so the socket
    // has to be null after either kind.
    enum Deletes { TheSocket, TheClient };
    const struct
    {
        const char *name;
        Deletes deletes;
        std::function<void(Connected &)> run;
    } cases[] = {
            {"client deleted by an event handler, more frames behind", TheClient,
             [](Connected &c) {
                 // Two more frames have been sent by the time the first one destroys the client,
                 // and they must find nothing left to act on.
                 c.socket->on("e", [&c](const QJsonArray &, const Ack &) { c.client.reset(); });
                 c.server.send(R"(42["e"])");
                 c.server.send(R"(42["e"])");
                 c.server.send("1");
             }},
            {"socket deleted by an onAny before the event's handlers", TheSocket,
             [](Connected &c) {
                 // The onAny handler is called ahead of the named one, which then must not run for
                 // a socket that has just been deleted.
                 c.socket->onAny([&c](const QString &, const QJsonArray &) { delete c.socket; });
                 c.socket->on("e", [](const QJsonArray &, const Ack &) { ADD_FAILURE(); });
                 c.server.send(R"(421["e"])");
                 c.server.send(R"(42["e"])");
             }},
            {"ack answered after the socket is gone", TheSocket,
             [](Connected &c) {
                 c.socket->on("e", [&c](const QJsonArray &, const Ack &ack) {
                     // The ack outlives its socket, so answering it afterwards must not reach into
                     // the deleted object.
                     delete c.socket;
                     ack({1});
                 });
                 c.server.send(R"(427["e"])");
             }},
            {"client deleted when closed", TheClient,
             [](Connected &c) {
                 QObject::connect(c.client.get(), &Client::closed, [&c] { c.client.reset(); });
                 c.server.send("1");
             }},
            {"client deleted by its protocol error", TheClient,
             [](Connected &c) {
                 QObject::connect(c.client.get(), &Client::error, [&c] { c.client.reset(); });
                 c.server.send("4x");
             }},
            {"socket deleted by an ack failing on disconnect", TheSocket,
             [](Connected &c) {
                 // Whichever fails first deletes the socket; the other is not called.
                 auto calls = std::make_shared<int>(0);
                 // The count is shared because each send gets its own copy of the lambda. Deleting
                 // through a QPointer that is already null does nothing, so only the count would
                 // show a second call.
                 const auto deleting = [&c, calls](std::optional<QJsonArray>, const QString &) {
                     ++*calls;
                     delete c.socket;
                 };
                 c.socket->send("a", {}, deleting);
                 c.socket->send("b", {}, deleting);
                 c.client->close();
                 EXPECT_EQ(*calls, 1);
             }},
            {"client deleted by a socket's disconnect", TheClient,
             [](Connected &c) {
                 QObject::connect(c.socket.data(), &Socket::disconnected,
                                  [&c] { c.client.reset(); });
                 c.server.send("41");
             }},
            {"socket deleted by its own connect error", TheSocket,
             [](Connected &c) {
                 // Leaves the second connect unanswered, so that the refusal sent at the end is
                 // the first reply it gets.
                 c.server.answerConnects = false;
                 QObject::connect(c.socket.data(), &Socket::connectError,
                                  [&c] { delete c.socket; });
                 c.socket->disconnect();
                 c.client->open();
                 // This is in time although open() was called first: the server reads autoOpen
                 // when the event loop accepts the connection.
                 c.server.autoOpen = true;
                 c.socket->connect();
                 // Lets the new connection open and the connect go out; a refusal sent sooner
                 // would find no connect waiting for it.
                 QTest::qWait(50);
                 c.server.send(R"(44{"message":"no"})");
             }},
            {"client deleted when the namespace connects again", TheClient,
             [](Connected &c) {
                 c.socket->disconnect(); // the last namespace: the connection closes
                 EXPECT_FALSE(c.client->isOpen());
                 c.server.autoOpen = true;
                 // The first connect was over before this handler was attached, so it fires on the
                 // second one.
                 QObject::connect(c.socket.data(), &Socket::connectedToServer,
                                  [&c] { c.client.reset(); });
                 c.socket->connect();
             }},
    };
    for (const auto &scenario : cases) {
        Connected c;
        ASSERT_TRUE(c.socket->connected()) << scenario.name;
        scenario.run(c);
        (void)waitUntil(
                [&] { return c.socket.isNull() && (scenario.deletes != TheClient || !c.client); },
                3000);
        QCoreApplication::processEvents(); // whatever was queued behind the deletion
        if (scenario.deletes == TheClient)
            EXPECT_FALSE(c.client) << scenario.name << ": it never came to the deletion";
        EXPECT_TRUE(c.socket.isNull()) << scenario.name;
        c.client.reset();
    }
}

TEST(ClientWithFakeServer, ReconnectsWithGrowingDelaysAndGivesUpAfterItsAttempts)
{
    // Takes a free port from the system and gives it back, so that connecting to that port finds
    // no listener.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const quint16 port = holder.serverPort();
    holder.close(); // nothing listens there now

    ClientOptions options;
    options.origin = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    options.reconnection = true;
    options.reconnectionDelayMs = 60;
    options.reconnectionDelayMaxMs = 200;
    options.randomizationFactor = 0.5;
    options.random = [] { return 1.0; }; // the top of the spread
    options.reconnectionAttempts = 3;
    ClientProbe probe;
    Client client(options);
    probe.watch(&client);
    Socket *socket = client.socket("/");
    probe.watch(socket);
    socket->connect();
    ASSERT_TRUE(waitUntil(
            [&] { return probe.errors.contains("gave up reconnecting after 3 attempts"); }));
    // The delay doubles from 60 and random at 1 adds the full half: 60 becomes 90, 120 becomes
    // 180, and 240 would become 360 but is held to the maximum of 200. The maximum thus applies
    // after the spread.
    const QList<std::pair<int, int>> expected{{1, 90}, {2, 180}, {3, 200}};
    EXPECT_EQ(probe.reconnects, expected);
    ASSERT_EQ(probe.reconnectAt.size(), 3);
    // Each attempt waited its delay before failing and scheduling the next.
    // A coarse timer may fire up to 5 % early, and both ends are read in whole
    // milliseconds, which costs one more.
    const auto earliest = [](int delayMs) { return delayMs * 95 / 100 - 1; };
    // By the rule above the two bounds are 84 and 170 ms.
    EXPECT_GE(probe.reconnectAt[1] - probe.reconnectAt[0], earliest(90));
    EXPECT_GE(probe.reconnectAt[2] - probe.reconnectAt[1], earliest(180));
    EXPECT_EQ(probe.closeReasons.size(), 4); // the first try and three attempts
    EXPECT_EQ(probe.connectErrors.size(), 4);
    // The socket hears why, in words, not just the closing.
    EXPECT_NE(probe.connectErrors.value(0), "transport error");
    EXPECT_EQ(probe.closeReasons.count("transport error"), 4);
    // Longer than the maximum delay of 200 ms, so a fourth attempt would have shown by now.
    QTest::qWait(300);
    EXPECT_EQ(probe.reconnects.size(), 3); // no attempt after giving up
}

TEST(ClientWithFakeServer, TheBackoffGrowsUntilAConnectionHasStayedOpen)
{
    FakeServer server;
    server.autoOpen = true;
    server.dropAfterOpen = true; // accepts, opens and fails at once
    ClientOptions options;
    options.origin = server.origin();
    options.reconnection = true;
    options.reconnectionDelayMs = 40;
    options.reconnectionDelayMaxMs = 400;
    options.randomizationFactor = 0;
    options.reconnectionResetAfterMs = 400;
    ClientProbe probe;
    Client client(options);
    probe.watch(&client);
    Socket *socket = client.socket("/");
    probe.watch(socket);
    socket->connect();

    // Polled for exactly 4, which works because the fourth delay of 320 ms leaves time to see that
    // count before a fifth is added.
    ASSERT_TRUE(waitUntil([&] { return probe.reconnects.size() == 4; }))
            << probe.log.join(", ").toStdString();
    // Every one of these connections opened, and none lasted.
    const QList<std::pair<int, int>> growing{{1, 40}, {2, 80}, {3, 160}, {4, 320}};
    EXPECT_EQ(probe.reconnects, growing);
    EXPECT_GE(probe.log.count("opened"), 4);

    // One that stays open past the reset time starts the delays again.
    server.dropAfterOpen = false;
    // The server's behaviour was switched while the client waited out those 320 ms, so its next
    // connection is the first that is allowed to last.
    ASSERT_TRUE(waitUntil([&] { return socket->connected(); }));
    // Past the reset time of 400 ms; a drop before it would have counted as attempt 5.
    QTest::qWait(550);
    ASSERT_TRUE(socket->connected());
    server.drop();
    ASSERT_TRUE(waitUntil([&] { return probe.reconnects.size() == 5; }));
    EXPECT_EQ(probe.reconnects.last(), std::pair(1, 40));
}

TEST(ClientWithFakeServer, AHandshakeTheServerNeverFinishesTimesOut)
{
    const struct
    {
        const char *name;
        bool sendsOpen;
        QString error;
    } cases[] = {
            {"no open packet", false, "the server did not open the connection in time"},
            {"no answer to the namespace's connect", true,
             "the server did not answer the connect of /realtime in time"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server;
        // Decides which step stalls: without the open packet the client waits for the connection
        // to open, with it for the answer to its connect.
        server.autoOpen = c.sendsOpen;
        server.answerConnects = false;
        ClientOptions options;
        options.origin = server.origin();
        options.handshakeTimeoutMs = 300;
        ClientProbe probe;
        Client client(options);
        probe.watch(&client);
        Socket *socket = client.socket("/realtime");
        probe.watch(socket);
        QElapsedTimer since;
        since.start();
        socket->connect();
        ASSERT_TRUE(waitUntil([&] { return !probe.closeReasons.isEmpty(); }, 3000))
                << probe.log.join(", ").toStdString();
        EXPECT_GE(since.elapsed(), 250);
        EXPECT_EQ(probe.errors, QStringList{c.error});
        EXPECT_EQ(probe.closeReasons, QStringList{"transport error"});
        // The socket is given the full sentence, while the close reason stays the general
        // transport error.
        EXPECT_EQ(probe.connectErrors, QStringList{c.error});
        EXPECT_FALSE(client.isOpen());
        // The connect went out (only once there was an open packet) and stayed unanswered.
        EXPECT_EQ(server.received.filter(QRegularExpression("^40/realtime,")).size(),
                  c.sendsOpen ? 1 : 0);
    }
}
