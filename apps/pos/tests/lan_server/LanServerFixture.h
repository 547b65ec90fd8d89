/*
 * Runs a LAN master inside the test process and lets tests reach it through a signing client or
 * with bytes built by hand. SetUp starts the discovery, the test then starts the server over it
 * and the store, and clients are made last because they need the port the server was given.
 * Discovery, server and the clients made here read the same `now`, so setting it moves time for
 * all of them at once. Requests travel over real TCP and peers are announced over real UDP, so
 * helpers wait for results instead of assuming them. TearDown takes things down in the reverse
 * order.
 */
#pragma once

// A master's interface on 127.0.0.1 (a free port) over a store on a fresh
// file, with a discovery bound to loopback that announces to nobody, a clock
// the test sets, and a signing client of the same restaurant.
#include "core/lan/LanClient.h"
#include "core/lan/LanDatagram.h"
#include "core/lan/LanDiscoveryService.h"
#include "core/lan/LanHttpSignature.h"
#include "core/lan/LanServer.h"

#include "fixtures/StoreFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <memory>

// Both the tenant and the key derived from it have to match between server, discovery and client.
// `inline` keeps a single definition although several test files include this header.
inline const QString kMasterTenant = QStringLiteral("tnt_demo_0001");
inline const QString kMasterId = QStringLiteral("pos-1700000000000");

// Reads the key without checking it, so pass only tenant ids from which fromTenantId() makes a
// key.
inline velmora::pos::LanRestaurant restaurantOf(const QString &tenantId)
{
    return velmora::pos::LanRestaurant{tenantId, *velmora::pos::LanKey::fromTenantId(tenantId)};
}

// Start the server before calling makeClient(), get() or exchange(), which all use its port.
class LanServerTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        velmora::pos::LanDiscoveryService::Options discoveryOptions;
        discoveryOptions.bindAddress = QHostAddress(QHostAddress::LocalHost);
        // Port 0 lets the system choose, so tests can run side by side. hearPeer() asks for the
        // result through boundPort().
        discoveryOptions.port = 0;
        discoveryOptions.destinations = [] {
            return QList<velmora::pos::LanDiscoveryService::Endpoint>{};
        };
        // Longer than any test runs, so no periodic announcement falls into one.
        discoveryOptions.period = std::chrono::hours(1);
        discoveryOptions.clock = [this] { return now; };
        // A fixed address list keeps the outcome independent of the network the test machine is
        // on.
        discoveryOptions.interfaces = [] {
            return std::optional(QList<QStringList>{{QStringLiteral("10.0.0.1")}});
        };
        discovery = std::make_unique<velmora::pos::LanDiscoveryService>(nullptr, discoveryOptions);
        // hearPeer() encodes its announcements with the same key.
        discovery->setKey(restaurantOf(kMasterTenant).key);
        discovery->start(kMasterId);
        ASSERT_TRUE(discovery->isRunning());
    }

    // The server was given references to the store and the discovery, so it has to be stopped and
    // destroyed before either goes. A test that never started one leaves it null.
    void TearDown() override
    {
        client.reset();
        if (server)
            waitOrThrow(server->stop());
        server.reset();
        discovery.reset();
        StoreTest::TearDown();
    }

    // The starting point for tests that change a limit: adjust the result, then pass it to
    // startServer().
    velmora::pos::LanServer::Options serverOptions()
    {
        velmora::pos::LanServer::Options options;
        options.address = QHostAddress(QHostAddress::LocalHost);
        options.port = 0;
        // Reads `now` at each call, so a test can move the time of a running server.
        options.clock = [this] { return now; };
        return options;
    }

    // The master serving kMasterTenant as kMasterId.
    velmora::pos::LanServer &startServer(velmora::pos::LanServer::Options options)
    {
        server = std::make_unique<velmora::pos::LanServer>(db(), *discovery, std::move(options));
        waitOrThrow(server->start(kMasterId, restaurantOf(kMasterTenant)));
        // start() also completes when the port is taken, so listening is checked separately.
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(server->isListening());
        return *server;
    }
    velmora::pos::LanServer &startServer() { return startServer(serverOptions()); }

    // A slave of `tenantId` whose clock is the master's moved by `skewMs`.
    velmora::pos::LanClient &makeClient(const QString &tenantId = kMasterTenant, qint64 skewMs = 0)
    {
        velmora::pos::LanClient::Options options;
        options.port = server->port();
        options.clock = [this, skewMs] { return now.addMSecs(skewMs); };
        // Destroys the client made before, so a reference returned by an earlier call must not be
        // used after this.
        client = std::make_unique<velmora::pos::LanClient>(options);
        // With another tenant's id the client signs with a key this master refuses.
        client->setIdentity(velmora::pos::LanKey::fromTenantId(tenantId),
                            QStringLiteral("pos-slave"));
        client->setMaster(QStringLiteral("127.0.0.1"));
        return *client;
    }

    velmora::pos::LanReply get(const QString &path)
    {
        // Makes the default client only when there is none, so one the test has set up itself is
        // kept.
        if (!client)
            makeClient();
        return waitOrThrow(client->request(QByteArrayLiteral("GET"), path));
    }
    QJsonObject getJson(const QString &path)
    {
        return QJsonDocument::fromJson(get(path).body).object();
    }

    // Announces `deviceId` to the master's discovery as heard now.
    void hearPeer(const QString &deviceId, const QString &ip, qint64 ts)
    {
        const velmora::pos::LanAnnouncement announcement{.deviceId = deviceId,
                                                         .ip = ip,
                                                         .startedAt = now.addSecs(60),
                                                         .uptime = 0,
                                                         .ts = ts};
        QUdpSocket sender;
        sender.writeDatagram(
                velmora::pos::LanDatagram::encode(announcement, restaurantOf(kMasterTenant).key),
                QHostAddress(QHostAddress::LocalHost), discovery->boundPort());
        // UDP does not report delivery, so wait until the peer is listed. Comparing lastSeen with
        // `now` keeps an older entry for the same device from passing for this announcement.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const QList<velmora::pos::LanPeer> peers = discovery->peers();
            return std::any_of(peers.cbegin(), peers.cend(),
                               [&](const velmora::pos::LanPeer &peer) {
                                   return peer.deviceId == deviceId && peer.lastSeen == now;
                               });
        }));
    }

    // One exchange on a fresh connection: `bytes` sent as they are, the
    // whole answer read until the master closes.
    QByteArray exchange(const QByteArray &bytes)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), server->port());
        // The empty result makes statusOf() give 0, so the caller's status check fails.
        if (!socket.waitForConnected(5000))
            return {};
        socket.write(bytes);
        QByteArray answer;
        (void)QTest::qWaitFor(
                [&] {
                    // Reading goes on until the master closes, and once more afterwards for bytes
                    // that came with the close. Running out of time is no failure here: what has
                    // arrived is returned and the caller judges it.
                    answer += socket.readAll();
                    return socket.state() == QAbstractSocket::UnconnectedState;
                },
                10000);
        return answer + socket.readAll();
    }

    // A request signed as the client would, with its stamp and key given.
    static QByteArray signedRequest(const QByteArray &method, const QString &target,
                                    const velmora::pos::LanHttpSignature::RequestStamp &stamp,
                                    const velmora::pos::LanKey &key, const QByteArray &body = {},
                                    const QString &signedTarget = {})
    {
        // signedTarget changes only what is signed. The request line keeps `target`, which is how
        // a test sends a signature made for another path.
        const QString signature = velmora::pos::LanHttpSignature::signRequest(
                key, method, signedTarget.isEmpty() ? target : signedTarget, stamp, body);
        QByteArray head = method + ' ' + target.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        head += QByteArray(velmora::pos::LanHttpSignature::kDeviceHeader) + ": "
                + stamp.deviceId.toUtf8() + "\r\n";
        head += QByteArray(velmora::pos::LanHttpSignature::kTimeHeader) + ": "
                + QByteArray::number(stamp.time) + "\r\n";
        head += QByteArray(velmora::pos::LanHttpSignature::kNonceHeader) + ": "
                + stamp.nonce.toLatin1() + "\r\n";
        head += QByteArray(velmora::pos::LanHttpSignature::kSignatureHeader) + ": "
                + signature.toLatin1() + "\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        return head + body;
    }

    // The status digits follow the nine characters of "HTTP/1.1 ". An empty or cut-off answer
    // gives 0.
    static int statusOf(const QByteArray &answer)
    {
        // "HTTP/1.1 200 OK"
        return answer.mid(9, 3).toInt();
    }

    // Fixed, so time moves only when a test sets it. Limits on connections and retries still run
    // in real time.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 15, 2, 120));
    // Declared before server and client, so that destruction by default also drops the client
    // first and the discovery last.
    std::unique_ptr<velmora::pos::LanDiscoveryService> discovery;
    std::unique_ptr<velmora::pos::LanServer> server;
    std::unique_ptr<velmora::pos::LanClient> client;
};
