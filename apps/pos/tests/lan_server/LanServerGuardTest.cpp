// Who the master answers, and how much one connection may bring.
#include "LanServerFixture.h"

#include "FakeBackend.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

using namespace std::chrono_literals;

// The id makeClient() signs with. No test here announces it to discovery: /tables and /health ask
// only for a valid signature, unlike /sync/push.
const QString kSlaveId = QStringLiteral("pos-slave");

// Both sides are lowered because HTTP header names do not depend on case.
bool isSigned(const QByteArray &answer)
{
    return answer.toLower().contains(QByteArray(LanHttpSignature::kSignatureHeader).toLower());
}

// Each case differs from a good request in one respect, so its status can be put down to that one
// thing.
TEST_F(LanServerTest, OnlyRequestsSignedNowUnderTheRestaurantKeyAreServed)
{
    startServer();
    const LanKey key = restaurantOf(kMasterTenant).key;
    const LanKey otherKey = restaurantOf(QStringLiteral("tnt_other")).key;
    // Takes a new nonce at each call. With a shared one, all cases after the first would be
    // refused as repeats, whatever they were meant to show.
    auto stampAt = [this](qint64 offsetMs) {
        return LanHttpSignature::RequestStamp{kSlaveId, now.toMSecsSinceEpoch() + offsetMs,
                                              LanHttpSignature::newNonce()};
    };
    const QString tables = QStringLiteral("/tables");
    struct Case
    {
        const char *name;
        QByteArray request;
        int status;
    };
    // In milliseconds: 120,000 to either side of the master's clock. The cases stand one second
    // inside and one second outside, at 119,000 and 121,000.
    const qint64 window = 2 * 60 * 1000;
    // The changed body keeps its length ("a" becomes "b"), so Content-Length still fits and only
    // the signature can tell. The request with nonce "0123" is correctly signed over that nonce,
    // so it is refused for the nonce itself.
    const Case cases[] = {
            {"signed now", signedRequest("GET", tables, stampAt(0), key), 200},
            {"signed 1 min 59 s behind", signedRequest("GET", tables, stampAt(-window + 1000), key),
             200},
            {"signed 1 min 59 s ahead", signedRequest("GET", tables, stampAt(window - 1000), key),
             200},
            {"unsigned", "GET /tables HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 401},
            {"another restaurant's key", signedRequest("GET", tables, stampAt(0), otherKey), 401},
            {"signed 2 min 1 s behind", signedRequest("GET", tables, stampAt(-window - 1000), key),
             401},
            {"signed 2 min 1 s ahead", signedRequest("GET", tables, stampAt(window + 1000), key),
             401},
            {"signed for another path",
             signedRequest("GET", QStringLiteral("/menu"), stampAt(0), key, {}, tables), 401},
            {"body changed on the way",
             signedRequest("POST", tables, stampAt(0), key, "a").chopped(1) + "b", 401},
            {"nonce not made by a client",
             signedRequest("GET", tables, {kSlaveId, now.toMSecsSinceEpoch(), "0123"}, key), 401},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray answer = exchange(c.request);
        EXPECT_EQ(statusOf(answer), c.status) << answer.left(200).constData();
        // A refusal says nothing of the restaurant and signs nothing.
        if (c.status == 401) {
            EXPECT_FALSE(isSigned(answer));
            EXPECT_FALSE(answer.contains("tbl_"));
        }
    }
}

TEST_F(LanServerTest, EachNonceIsServedOnce)
{
    startServer();
    const LanKey key = restaurantOf(kMasterTenant).key;
    // The same bytes are sent each time, so the signature stays valid throughout and only the
    // master's memory of the nonce can refuse them.
    const QByteArray request =
            signedRequest("GET", QStringLiteral("/tables"),
                          {kSlaveId, now.toMSecsSinceEpoch(), LanHttpSignature::newNonce()}, key);
    EXPECT_EQ(statusOf(exchange(request)), 200);
    EXPECT_EQ(statusOf(exchange(request)), 401);
    // Still refused a minute later, while it could pass the time window, and
    // after the interface has stopped and started again.
    now = now.addSecs(60);
    EXPECT_EQ(statusOf(exchange(request)), 401);
    // The same server object is started again, so the nonces it has seen must outlive stop(). Port
    // 0 may give a different port this time, which is why the client is made only afterwards.
    waitOrThrow(server->stop());
    waitOrThrow(server->start(kMasterId, restaurantOf(kMasterTenant)));
    ASSERT_TRUE(server->isListening());
    EXPECT_EQ(statusOf(exchange(request)), 401);
    makeClient();
    // The same terminal's next request has a nonce of its own.
    EXPECT_EQ(get(QStringLiteral("/tables")).status, 200);
    EXPECT_EQ(get(QStringLiteral("/tables")).status, 200);
}

TEST_F(LanServerTest, HealthHasNoTimeWindowAndPutsTheClientOnTheMastersClock)
{
    startServer();
    // A terminal whose clock is an hour behind the master's.
    LanClient &slave = makeClient(kMasterTenant, -3600 * 1000);
    // An hour is far outside the two minutes. The master's 401 is unsigned, so the client does not
    // take it as an answer and throws.
    EXPECT_THROW(waitOrThrow(slave.request("GET", QStringLiteral("/tables"))), LanClientError);
    // Health is answered in spite of the wrong time, and the client learns the master's clock from
    // it. The next request passes although the client's own clock is still an hour behind.
    ASSERT_TRUE(waitOrThrow(slave.healthCheck(kMasterId)));
    EXPECT_EQ(waitOrThrow(slave.request("GET", QStringLiteral("/tables"))).status, 200);

    // Another restaurant's terminal learns nothing, not even the clock.
    LanClient &stranger = makeClient(QStringLiteral("tnt_other"));
    // This client's clock is right, so only its key can be the reason. Making it has destroyed the
    // client `slave` referred to.
    EXPECT_FALSE(waitOrThrow(stranger.healthCheck(kMasterId)));
    EXPECT_THROW(waitOrThrow(stranger.request("GET", QStringLiteral("/tables"))), LanClientError);
}

TEST_F(LanServerTest, AMasterOfAnotherRestaurantRefusesTheOldKey)
{
    startServer();
    makeClient();
    // Shows that the key worked before the restaurant changed, so the refusal below is due to the
    // change.
    EXPECT_EQ(get(QStringLiteral("/health")).status, 200);
    waitOrThrow(server->stop());
    waitOrThrow(server->start(kMasterId, restaurantOf(QStringLiteral("tnt_other"))));
    ASSERT_TRUE(server->isListening());
    client->setIdentity(LanKey::fromTenantId(kMasterTenant), kSlaveId);
    // Built after the restart, because the server may have been given another port. It keeps the
    // old restaurant's key and the master's own clock, which leaves the key as the only
    // difference.
    LanClient::Options options;
    options.port = server->port();
    options.clock = [this] { return now; };
    LanClient old(options);
    old.setIdentity(LanKey::fromTenantId(kMasterTenant), kSlaveId);
    old.setMaster(QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(waitOrThrow(old.healthCheck(kMasterId)));
}

// A stand-in master answering with a signature the test chooses.
TEST(LanClientTest, TakesOnlyTheMastersSignedAnswerToItsOwnRequest)
{
    const LanKey key = restaurantOf(kMasterTenant).key;
    const QByteArray body = R"({"data":[]})";
    struct Case
    {
        const char *name;
        // Called when the request arrives, because the reply's signature covers the nonce of that
        // request and it is not known earlier.
        std::function<QString(const QString &nonce)> signature;
        int status;
        // What is sent, which in some cases is not what was signed.
        QByteArray sentBody;
        bool accepted;
    };
    // A reply is signed over the request's nonce, the status and the body with the restaurant's
    // key. Each refused case gets one of these wrong or has no signature: signed for 200 but sent
    // as 500, for example.
    const Case cases[] = {
            {"signed for this request",
             [&](const QString &nonce) {
                 return LanHttpSignature::signReply(key, nonce, 200, body);
             },
             200, body, true},
            {"not signed", [](const QString &) { return QString(); }, 200, body, false},
            {"signed for another request",
             [&](const QString &) {
                 return LanHttpSignature::signReply(key, LanHttpSignature::newNonce(), 200, body);
             },
             200, body, false},
            {"body changed on the way",
             [&](const QString &nonce) {
                 return LanHttpSignature::signReply(key, nonce, 200, body);
             },
             200, R"({"data":[{"id":"x"}]})", false},
            {"status changed on the way",
             [&](const QString &nonce) {
                 return LanHttpSignature::signReply(key, nonce, 200, body);
             },
             500, body, false},
            {"signed by another restaurant",
             [&](const QString &nonce) {
                 return LanHttpSignature::signReply(restaurantOf(QStringLiteral("tnt_other")).key,
                                                    nonce, 200, body);
             },
             200, body, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeBackend master;
        // Takes `c` by reference, which holds because the fake master is destroyed at the end of
        // the same round.
        master.on("GET", QStringLiteral("/tables"), [&c](const RecordedRequest &request) {
            FakeResponse response;
            response.status = c.status;
            response.body = c.sentBody;
            const QString nonce =
                    QString::fromLatin1(request.header(LanHttpSignature::kNonceHeader));
            response.headers = {
                    {LanHttpSignature::kSignatureHeader, c.signature(nonce).toLatin1()}};
            return response;
        });
        LanClient::Options options;
        options.port = master.port();
        LanClient client(options);
        client.setIdentity(key, kSlaveId);
        client.setMaster(QStringLiteral("127.0.0.1"));
        if (c.accepted) {
            const LanReply reply = waitOrThrow(client.request("GET", QStringLiteral("/tables")));
            EXPECT_EQ(reply.body, c.sentBody);
        } else {
            EXPECT_THROW(waitOrThrow(client.request("GET", QStringLiteral("/tables"))),
                         LanClientError);
        }
        // Exactly one request in refused cases too: the client does not ask again after an answer
        // it will not take.
        ASSERT_EQ(master.requests().size(), 1);
        EXPECT_EQ(master.requests().first().header(LanHttpSignature::kDeviceHeader), "pos-slave");
    }
}

// Both conditions are checked before anything goes out. The first request has an address but no
// key, the later ones a key but no usable address.
TEST(LanClientTest, SendsNothingWithoutAKeyOrAnIpv4Master)
{
    FakeBackend master;
    LanClient::Options options;
    options.port = master.port();
    LanClient client(options);
    client.setMaster(QStringLiteral("127.0.0.1"));
    EXPECT_THROW(waitOrThrow(client.request("GET", QStringLiteral("/health"))), LanClientError);
    client.setIdentity(restaurantOf(kMasterTenant).key, kSlaveId);
    for (const QString &address : {QStringLiteral("localhost"), QStringLiteral("::1"),
                                   QStringLiteral("127.0.0.1/../x"), QString()}) {
        SCOPED_TRACE(address.toStdString());
        client.setMaster(address);
        EXPECT_FALSE(client.masterAddress().has_value());
        EXPECT_THROW(waitOrThrow(client.request("GET", QStringLiteral("/health"))), LanClientError);
    }
    EXPECT_TRUE(master.requests().isEmpty());
}

// None of these requests is signed, so the status tells how far each one got: 413, 411 or 400
// means it was refused on its head, 401 that it passed the size limit and was read.
TEST_F(LanServerTest, ARequestBeyondItsLimitIsRefusedBeforeItsBodyIsRead)
{
    startServer();
    // Announces a gigabyte and sends only its head: the refusal comes at once
    // and the connection closes, so the body never has to be sent.
    const QByteArray gigabyte =
            "POST /orders/open HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1073741824\r\n\r\n";
    // exchange() returns once the master closes, so an answer here also shows that it did not wait
    // for the announced body.
    const QByteArray refused = exchange(gigabyte);
    EXPECT_EQ(statusOf(refused), 413) << refused.constData();

    // A refused request is sent only up to where the master decides: the
    // master closes right after its answer, and bytes it never read would
    // reset the connection before the test reads that answer.
    auto head = [](const char *path, qint64 bytes) {
        return "POST " + QByteArray(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
                + QByteArray::number(bytes) + "\r\n\r\n";
    };
    auto withBody = [&head](const char *path, qint64 bytes) {
        return head(path, bytes) + QByteArray(bytes, 'x');
    };
    // Padded in the cases below to exactly 8,192 bytes without the blank line that would end the
    // head.
    const QByteArray unendedHead = "GET /health HTTP/1.1\r\nX-Pad: ";
    struct Case
    {
        const char *name;
        QByteArray request;
        int status;
    };
    // The limit depends on the route: 64 KiB (65,536 bytes) for /orders/open and 4 MiB for
    // /sync/push. The same 64 KiB + 1 is therefore too much on the first and still read on the
    // second.
    const Case cases[] = {
            // Read whole, then refused for want of a signature.
            {"64 KiB on a read route", withBody("/orders/open", 64 * 1024), 401},
            {"64 KiB + 1 on the hand-over", withBody("/sync/push", 64 * 1024 + 1), 401},
            {"64 KiB + 1 on a read route", head("/orders/open", 64 * 1024 + 1), 413},
            {"4 MiB + 1 on the hand-over", head("/sync/push", 4 * 1024 * 1024 + 1), 413},
            {"a head not ended within 8 KiB",
             unendedHead + QByteArray(8 * 1024 - unendedHead.size(), 'a'), 413},
            {"a body without its length",
             "POST /orders/open HTTP/1.1\r\nTransfer-Encoding: "
             "chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
             411},
            {"two lengths",
             "POST /tables HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray answer = exchange(c.request);
        EXPECT_EQ(statusOf(answer), c.status) << answer.left(200).constData();
    }
    // The master still serves.
    EXPECT_EQ(get(QStringLiteral("/health")).status, 200);
}

// Covers two limits together: how many connections may be open at once, and how long each may stay
// open without a request.
TEST_F(LanServerTest, SixteenConnectionsAtOnceAndEachOnlyForItsTimeLimit)
{
    LanServer::Options options = serverOptions();
    // Short enough for a quick test, yet it has to outlast opening all sixteen sockets and trying
    // the seventeenth.
    options.limits.requestTime = 300ms;
    startServer(options);
    // Sixteen connections from sixteen devices that send nothing are each cut
    // at the time limit.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 16; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        ASSERT_TRUE(idle.back()->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + i))));
        idle.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), server->port());
        ASSERT_TRUE(idle.back()->waitForConnected(5000));
    }
    // The seventeenth is refused while they are open.
    const QByteArray refused = exchange({});
    // Nothing was sent on this connection, so the 503 is given for the connection itself and not
    // for a request.
    EXPECT_EQ(statusOf(refused), 503) << refused.constData();
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return std::all_of(idle.cbegin(), idle.cend(), [](const auto &socket) {
                    return socket->state() == QAbstractSocket::UnconnectedState;
                });
            },
            10000));
    // The idle ones are closed without a byte, unlike the seventeenth, which was told 503.
    for (const auto &socket : idle)
        EXPECT_TRUE(socket->readAll().isEmpty());
    // Then a new one is served.
    EXPECT_EQ(get(QStringLiteral("/health")).status, 200);
}

// A device without the restaurant's key keeps opening connections and sends
// nothing on them; the terminals' signed requests are all answered meanwhile.
TEST_F(LanServerTest, ADeviceHoldingIdleConnectionsShutsNoTerminalOut)
{
    LanServer::Options options = serverOptions();
    // Idle connections are cut after this time, so the flood has to keep opening new ones for the
    // whole test.
    options.limits.headTime = 400ms;
    startServer(options);
    // A different source address from the terminal's client, since the master has to tell the two
    // apart to give each its share.
    const QHostAddress stranger(QStringLiteral("127.0.0.2"));
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    int refusedAtOnce = 0;
    // Clears away closed sockets and fills the flood up to sixteen again, as many as the master
    // holds in all. A closed socket with bytes to read was refused with an answer, and one without
    // was cut at the head time.
    const auto renew = [&] {
        for (auto &socket : flood)
            if (socket->state() == QAbstractSocket::UnconnectedState) {
                if (!socket->readAll().isEmpty())
                    ++refusedAtOnce;
                socket.reset();
            }
        // The loop above only empties the pointers. Erasing them there would invalidate its
        // iterator.
        std::erase(flood, nullptr);
        while (flood.size() < 16) {
            flood.push_back(std::make_unique<QTcpSocket>());
            flood.back()->bind(stranger);
            flood.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), server->port());
        }
    };
    QTimer renewing;
    QObject::connect(&renewing, &QTimer::timeout, renew);
    // The timer fires while get() and qWait() run the event loop, so the flood is also renewed in
    // the middle of a request.
    renewing.start(20);
    renew();
    // Lets the flood take its places before the first signed request is sent.
    QTest::qWait(200);
    int answered = 0;
    // Thirty rounds with 30 ms between them take at least 900 ms, more than two head times, so the
    // idle connections are cut and replaced while the terminal is being served.
    for (int i = 0; i < 30; ++i) {
        if (get(QStringLiteral("/health")).status == 200)
            ++answered;
        QTest::qWait(30);
    }
    // Stopped before the checks, so the counts no longer change.
    renewing.stop();
    EXPECT_EQ(answered, 30);
    EXPECT_GT(refusedAtOnce, 0) << "the stranger's connections beyond its share are refused";
}

// A connection that has sent no complete head within the head time is cut
// long before the request's time limit.
TEST_F(LanServerTest, AnIdleConnectionIsCutAtTheHeadTime)
{
    LanServer::Options options = serverOptions();
    options.limits.headTime = 300ms;
    startServer(options);
    QTcpSocket idle;
    idle.connectToHost(QHostAddress(QHostAddress::LocalHost), server->port());
    ASSERT_TRUE(idle.waitForConnected(5000));
    // Two header lines without the blank line that ends a head. Having sent something does not
    // save the connection, as only a complete head counts.
    idle.write("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    QElapsedTimer took;
    took.start();
    // Waits in the event loop, and the limit of five seconds leaves ample room above the 300 ms
    // head time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle.state() == QAbstractSocket::UnconnectedState; },
                                5000));
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_EQ(get(QStringLiteral("/health")).status, 200);
}

// A request left half sent must not hold up stop(), nor keep its connection after it.
TEST_F(LanServerTest, StopCutsOpenConnections)
{
    startServer();
    QTcpSocket open;
    open.connectToHost(QHostAddress(QHostAddress::LocalHost), server->port());
    ASSERT_TRUE(open.waitForConnected(5000));
    open.write("GET /health HTTP/1.1\r\n");
    // Makes sure the unfinished head has left the socket before the server is told to stop.
    ASSERT_TRUE(open.waitForBytesWritten(5000));
    waitOrThrow(server->stop());
    EXPECT_TRUE(QTest::qWaitFor([&] { return open.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(LanServerTest, ATakenPortIsTriedAgainUntilItIsFree)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 port = other.serverPort();
    LanServer::Options options = serverOptions();
    // A fixed port instead of the usual 0, because the test needs the one `other` is holding.
    options.port = port;
    options.retryPeriod = 50ms;
    // Made by hand, since startServer() expects the server to be listening straight away.
    server = std::make_unique<LanServer>(db(), *discovery, options);
    waitOrThrow(server->start(kMasterId, restaurantOf(kMasterTenant)));
    // start() completes without an error on a taken port. The server counts as started from then
    // on, and isListening() tells whether it has the port yet.
    EXPECT_TRUE(server->isStarted());
    EXPECT_FALSE(server->isListening());

    other.close();
    // Nothing calls start() again. The server's own retry every 50 ms has to find the port free.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->isListening(); }));
    EXPECT_EQ(server->port(), port);
    // Made only now that the server has its port, as makeClient() copies it. The health check then
    // shows that a late start serves like any other.
    makeClient();
    EXPECT_TRUE(waitOrThrow(client->healthCheck(kMasterId)));
}

} // namespace
