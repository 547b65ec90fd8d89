// The local-network service following the restaurant key and the role, over
// a real discovery and election on loopback and a recording stand-in server.
#include "platform/async/AsyncGate.h"
#include "core/lan/LanDatagram.h"
#include "core/lan/LanDiscoveryService.h"
#include "core/lan/LanElectionService.h"
#include "core/lan/LanSyncService.h"

#include "TaskWait.h"

#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using namespace std::chrono_literals;

const QString kSelfId = QStringLiteral("pos-1700000000100");

// Records each start and stop; a start may be held until the test lets it end.
class RecordingServer : public LanServerControl
{
public:
    // The tests compare this log whole. A start adds two entries, one when it begins and "started"
    // when it ends, so a log without "started" shows a start that is still waiting.
    QStringList calls;
    bool holdStarts = false;
    std::shared_ptr<AsyncGate> held = std::make_shared<AsyncGate>();

    QCoro::Task<> start(QString deviceId, LanRestaurant restaurant) override
    {
        // A repeated start returns without logging, so the expected lists hold only starts that
        // changed the state.
        if (m_started)
            co_return;
        // Set before the wait below, so a start that is still held already counts as started and a
        // second one is ignored.
        m_started = true;
        calls << QStringLiteral("start %1 %2").arg(deviceId, restaurant.tenantId);
        if (holdStarts) {
            // The local copy lives in the coroutine frame and keeps the gate alive while this
            // start is suspended on it.
            std::shared_ptr<AsyncGate> gate = held;
            co_await gate->wait();
        }
        calls << QStringLiteral("started");
    }
    QCoro::Task<> stop() override
    {
        // Unlike start, stop logs even when nothing is started. That is why the expected lists
        // begin with a "stop" and may hold two in a row.
        m_started = false;
        calls << QStringLiteral("stop");
        co_return;
    }
    bool isStarted() const override { return m_started; }

private:
    bool m_started = false;
};

class LanSyncServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LanDiscoveryService::Options options;
        options.bindAddress = QHostAddress(QHostAddress::LocalHost);
        // Port 0 lets the system pick a free port; announce() asks boundPort() for the real one.
        options.port = 0;
        options.destinations = [] { return QList<LanDiscoveryService::Endpoint>{}; };
        // Far longer than a test runs, so the periodic work does not interfere and a test calls
        // checkStale() itself.
        options.period = std::chrono::hours(1);
        // Reads the fixture's field at each call, so a test moves time by assigning to now instead
        // of waiting.
        options.clock = [this] { return now; };
        options.interfaces = [] {
            return std::optional(QList<QStringList>{{QStringLiteral("10.0.0.5")}});
        };
        // Built in order of dependence: the election takes a reference to the discovery, and the
        // service takes references to both and to the server.
        discovery = std::make_unique<LanDiscoveryService>(nullptr, options);
        election = std::make_unique<LanElectionService>(*discovery, std::chrono::hours(1));
        // The callback looks at tenantId when it runs, so a test changes restaurant by setting the
        // field and then calling rereadTenant().
        service = std::make_unique<LanSyncService>(LanSyncParts{*discovery, *election, server},
                                                   [this]() -> QCoro::Task<std::optional<QString>> {
                                                       // A copy: QCoro moves from a returned
                                                       // member.
                                                       co_return std::optional<QString>(tenantId);
                                                   });
    }

    void TearDown() override
    {
        // Lets a start that is still held run to its end while the server and the service exist.
        server.held->open();
        // One turn of the event loop for whatever the opened gate resumed, before the objects go
        // away.
        QTest::qWait(0);
        // The reverse of the order in SetUp, so nothing outlives an object it refers to.
        service.reset();
        election.reset();
        discovery.reset();
    }

    // A terminal of `tenant` announcing itself as started `startOffset` from now.
    void announce(const QString &tenant, const QString &deviceId, const QString &ip,
                  std::chrono::seconds startOffset)
    {
        // With now at 09:00, an offset of 60s gives a start at 09:01 and -60s one at 08:59; which
        // terminal started first decides who is master.
        const LanAnnouncement announcement{.deviceId = deviceId,
                                           .ip = ip,
                                           .startedAt = now.addSecs(startOffset.count()),
                                           .uptime = 0,
                                           .ts = ++m_ts};
        QUdpSocket sender;
        // The tenant must be one that yields a key, as the result is dereferenced directly. The
        // discovery must be running too, since boundPort() is 0 otherwise.
        sender.writeDatagram(LanDatagram::encode(announcement, *LanKey::fromTenantId(tenant)),
                             QHostAddress(QHostAddress::LocalHost), discovery->boundPort());
    }
    // Announces, then runs the event loop until the service lists the device. A device that is
    // already listed passes at once. A failed assertion leaves only this helper, not the calling
    // test.
    void hear(const QString &tenant, const QString &deviceId, const QString &ip,
              std::chrono::seconds startOffset)
    {
        announce(tenant, deviceId, ip, startOffset);
        ASSERT_TRUE(QTest::qWaitFor([&] { return lists(deviceId); })) << deviceId.toStdString();
    }
    bool lists(const QString &deviceId) const
    {
        const QList<LanPeer> peers = service->peers();
        return std::any_of(peers.cbegin(), peers.cend(),
                           [&](const LanPeer &peer) { return peer.deviceId == deviceId; });
    }
    bool callsAre(const QStringList &expected)
    {
        // Waits only until the log is long enough, then compares all of it, so a wrong order or a
        // surplus entry already logged fails.
        return QTest::qWaitFor([&] { return server.calls.size() >= expected.size(); })
                && server.calls == expected;
    }

    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    std::optional<QString> tenantId = QStringLiteral("tnt_a");
    RecordingServer server;
    std::unique_ptr<LanDiscoveryService> discovery;
    std::unique_ptr<LanElectionService> election;
    std::unique_ptr<LanSyncService> service;

private:
    // Raised before each use, so no two announcements of a test carry the same ts.
    qint64 m_ts = 0;
};

TEST_F(LanSyncServiceTest, TheMasterServesASlaveOrALoneTerminalDoesNot)
{
    QObject screen;
    int roleEvents = 0;
    service->onRoleChanged(&screen, [&] { ++roleEvents; });
    waitOrThrow(service->start(kSelfId));
    ASSERT_TRUE(discovery->isRunning());
    EXPECT_EQ(service->deviceId(), kSelfId);
    EXPECT_TRUE(callsAre({"stop"}));
    EXPECT_EQ(service->role(), LanRole::standalone);

    // A terminal that started later: this one is master.
    hear(QStringLiteral("tnt_a"), QStringLiteral("pos-late"), QStringLiteral("10.0.0.8"), 60s);
    EXPECT_TRUE(callsAre({"stop", "start " + kSelfId + " tnt_a", "started"}));
    EXPECT_EQ(service->role(), LanRole::master);
    EXPECT_EQ(service->status().peerCount, 1);
    // As master it reports its own address, the one given by the interfaces option in SetUp.
    EXPECT_EQ(service->status().masterIp, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(service->status().masterDeviceId, kSelfId);
    // Later compared with "greater than", so the test does not fix how many events one change of
    // role brings.
    const int eventsAsMaster = roleEvents;
    EXPECT_GE(eventsAsMaster, 1);

    // One that started earlier: this one follows it.
    hear(QStringLiteral("tnt_a"), QStringLiteral("pos-early"), QStringLiteral("10.0.0.9"), -60s);
    EXPECT_TRUE(callsAre({"stop", "start " + kSelfId + " tnt_a", "started", "stop"}));
    EXPECT_EQ(service->role(), LanRole::slave);
    EXPECT_EQ(service->status().peerCount, 2);
    EXPECT_EQ(service->status().masterIp, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(service->status().masterDeviceId, QStringLiteral("pos-early"));
    EXPECT_GT(roleEvents, eventsAsMaster);

    // Both fall silent: alone again.
    now = now.addSecs(16);
    // The clock now stands 16 seconds after both announcements, and this check drops both peers.
    discovery->checkStale();
    EXPECT_TRUE(callsAre({"stop", "start " + kSelfId + " tnt_a", "started", "stop", "stop"}));
    EXPECT_EQ(service->role(), LanRole::standalone);
    EXPECT_EQ(service->status().peerCount, 0);
    EXPECT_FALSE(waitOrThrow(service->syncViaLan()));
}

TEST_F(LanSyncServiceTest, RoleEventsAreHandledOneAtATimeInOrder)
{
    server.holdStarts = true;
    waitOrThrow(service->start(kSelfId));
    ASSERT_TRUE(callsAre({"stop"}));
    hear(QStringLiteral("tnt_a"), QStringLiteral("pos-late"), QStringLiteral("10.0.0.8"), 60s);
    ASSERT_TRUE(callsAre({"stop", "start " + kSelfId + " tnt_a"}));

    // Slave while the start is still under way: the stop waits for it.
    hear(QStringLiteral("tnt_a"), QStringLiteral("pos-early"), QStringLiteral("10.0.0.9"), -60s);
    // The role changes at once; only the work on the server waits its turn.
    ASSERT_EQ(service->role(), LanRole::slave);
    // Gives a stop that did not wait the chance to show up in the log before it is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.calls, QStringList({"stop", "start " + kSelfId + " tnt_a"}));

    server.held->open();
    EXPECT_TRUE(callsAre({"stop", "start " + kSelfId + " tnt_a", "started", "stop"}));
    // Had the stop overtaken the start, "stop" would stand before "started" in the log.
    EXPECT_FALSE(server.isStarted());
}

TEST_F(LanSyncServiceTest, AnotherTenantForgetsThePeersAndStopsServing)
{
    waitOrThrow(service->start(kSelfId));
    hear(QStringLiteral("tnt_a"), QStringLiteral("pos-late"), QStringLiteral("10.0.0.8"), 60s);
    ASSERT_TRUE(callsAre({"stop", "start " + kSelfId + " tnt_a", "started"}));

    // The same tenant read again changes nothing.
    service->rereadTenant();
    hear(QStringLiteral("tnt_a"), QStringLiteral("pos-late"), QStringLiteral("10.0.0.8"), 60s);
    EXPECT_EQ(server.calls.size(), 3);

    tenantId = QStringLiteral("tnt_b");
    service->rereadTenant();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->role() == LanRole::standalone; }));
    // Changing tenant while master logs two stops, and the second finds the server already
    // stopped.
    EXPECT_TRUE(callsAre({"stop", "start " + kSelfId + " tnt_a", "started", "stop", "stop"}));
    EXPECT_TRUE(service->peers().isEmpty());
    EXPECT_EQ(service->status().peerCount, 0);

    // The old restaurant is not heard any more, the new one is.
    announce(QStringLiteral("tnt_a"), QStringLiteral("pos-a2"), QStringLiteral("10.0.0.11"), 60s);
    // Sent after the pos-a2 datagram to the same socket, so once pos-b is listed the earlier one
    // has had its turn and its absence means something.
    hear(QStringLiteral("tnt_b"), QStringLiteral("pos-b"), QStringLiteral("10.0.0.12"), 60s);
    EXPECT_FALSE(lists(QStringLiteral("pos-a2")));
    EXPECT_TRUE(callsAre({"stop", "start " + kSelfId + " tnt_a", "started", "stop", "stop",
                          "start " + kSelfId + " tnt_b", "started"}));

    // No tenant any more: nobody is heard, nothing served.
    tenantId.reset();
    service->rereadTenant();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->role() == LanRole::standalone; }));
    EXPECT_TRUE(callsAre({"stop", "start " + kSelfId + " tnt_a", "started", "stop", "stop",
                          "start " + kSelfId + " tnt_b", "started", "stop", "stop"}));
    EXPECT_FALSE(server.isStarted());
    EXPECT_TRUE(service->peers().isEmpty());
}

TEST_F(LanSyncServiceTest, WithoutATenantIdTheTerminalStaysOffTheNetwork)
{
    tenantId.reset();
    waitOrThrow(service->start(kSelfId));
    EXPECT_FALSE(discovery->isRunning());
    EXPECT_EQ(discovery->boundPort(), 0);
    // Not even the initial "stop" that a start with a tenant logs.
    EXPECT_TRUE(server.calls.isEmpty());
    // Still knows itself, for the choice of the terminal printing waiters' orders.
    EXPECT_EQ(service->deviceId(), kSelfId);
    EXPECT_EQ(service->role(), LanRole::standalone);
    EXPECT_FALSE(waitOrThrow(service->syncViaLan()));

    // Signed in to a restaurant: on the network from then on.
    tenantId = QStringLiteral("tnt_a");
    service->rereadTenant();
    // The port is bound only once discovery runs, so this wait must come before hear().
    ASSERT_TRUE(QTest::qWaitFor([&] { return discovery->isRunning(); }));
    hear(QStringLiteral("tnt_a"), QStringLiteral("pos-late"), QStringLiteral("10.0.0.8"), 60s);
    EXPECT_TRUE(callsAre({"stop", "start " + kSelfId + " tnt_a", "started"}));
}

} // namespace
