// Terminals on loopback announcing themselves, hearing each other and electing.
#include "core/lan/LanDatagram.h"
#include "core/lan/LanDiscoveryService.h"
#include "core/lan/LanElectionService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/support/DiagnosticsLog.h"
#include "fixtures/ProgramServices.h"

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using namespace std::chrono_literals;

// Runs real discovery services against each other over UDP on loopback, with elections on top of
// some of them. Each terminal announces to the ports in its target list, and tests steer who hears
// whom by editing that list. Ports are picked at start, so targets can be filled in only
// afterwards. Everything runs on the test's own event loop, so datagrams and timers make progress
// while a test waits in qWaitFor. Signal spies are set up just before the step whose events they
// are meant to count.
const LanKey kLoopbackKey = *LanKey::fromTenantId(QStringLiteral("tenant-loop"));

// Terminals bound to 127.0.0.1 on free ports, each announcing to the ports in
// `targets`: nothing leaves loopback. Periods are short; waits are on conditions.
class LanLoopbackTest : public ::testing::Test
{
protected:
    // The service reads targets through a pointer to this struct each time it asks for
    // destinations, so editing the list takes effect without a restart.
    struct Terminal
    {
        std::unique_ptr<LanDiscoveryService> discovery;
        QList<LanDiscoveryService::Endpoint> targets;
    };

    // An offset puts this terminal's clock ahead of the others. With 60s it reports a start a
    // minute later and so counts as the younger one in an election.
    Terminal &terminal(const QString &address, std::chrono::seconds clockOffset = 0s)
    {
        return terminal(address, [clockOffset] {
            return QDateTime::currentDateTime().addSecs(clockOffset.count());
        });
    }

    Terminal &terminal(const QString &address, std::function<QDateTime()> clock,
                       std::chrono::milliseconds period = 40ms)
    {
        // Held by pointer so that its address stays put when m_terminals grows; both the
        // destinations callback and the reference returned to the test rely on that.
        auto terminal = std::make_unique<Terminal>();
        Terminal *raw = terminal.get();
        LanDiscoveryService::Options options;
        options.bindAddress = QHostAddress(QHostAddress::LocalHost);
        // Lets the system choose a free port, so terminals and parallel runs do not collide. The
        // real number comes from boundPort.
        options.port = 0;
        options.destinations = [raw] { return raw->targets; };
        options.period = period;
        // Ten default periods of 40 ms, so a few late announcements do not make a live peer look
        // silent.
        options.staleAge = 400ms;
        options.clock = std::move(clock);
        // One interface with one made-up address. This is what the terminal announces as its ip,
        // although its traffic runs over 127.0.0.1.
        options.interfaces = [address] { return std::optional(QList<QStringList>{{address}}); };
        raw->discovery = std::make_unique<LanDiscoveryService>(&diagnostics, options);
        m_terminals.push_back(std::move(terminal));
        return *raw;
    }

    // Call only after start: before that the service has no chosen port to report.
    static LanDiscoveryService::Endpoint at(const LanDiscoveryService &service)
    {
        return {QHostAddress(QHostAddress::LocalHost), service.boundPort()};
    }

    static bool lists(const LanDiscoveryService &service, const QString &deviceId)
    {
        const QList<LanPeer> peers = service.peers();
        return std::any_of(peers.cbegin(), peers.cend(),
                           [&](const LanPeer &p) { return p.deviceId == deviceId; });
    }

    // Keeps the order of the list, so tests can compare order as well as membership.
    static QStringList ids(const QList<LanPeer> &peers)
    {
        QStringList out;
        for (const LanPeer &peer : peers)
            out.append(peer.deviceId);
        return out;
    }

    // Declared before m_terminals and therefore destroyed after it, so the log outlives the
    // services that were given its address.
    DiagnosticsLog diagnostics{programSecureStorage()};

private:
    std::vector<std::unique_ptr<Terminal>> m_terminals;
};

TEST_F(LanLoopbackTest, TwoTerminalsListEachOtherButNeverThemselves)
{
    Terminal &a = terminal(QStringLiteral("10.0.0.1"));
    Terminal &b = terminal(QStringLiteral("10.0.0.2"), 60s);
    a.discovery->setKey(kLoopbackKey);
    b.discovery->setKey(kLoopbackKey);
    a.discovery->start(QStringLiteral("pos-a"));
    b.discovery->start(QStringLiteral("pos-b"));
    ASSERT_TRUE(a.discovery->isRunning());
    // Port 0 was asked for, so any other number shows that a real one was assigned.
    ASSERT_NE(a.discovery->boundPort(), 0);
    // Each also hears its own announcements.
    a.targets = {at(*a.discovery), at(*b.discovery)};
    b.targets = {at(*b.discovery), at(*a.discovery)};

    // Waits for both directions, as either terminal may hear the other first.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return lists(*a.discovery, QStringLiteral("pos-b"))
                && lists(*b.discovery, QStringLiteral("pos-a"));
    }));
    EXPECT_EQ(ids(a.discovery->peers()), QStringList{QStringLiteral("pos-b")});
    EXPECT_EQ(ids(b.discovery->peers()), QStringList{QStringLiteral("pos-a")});
    const LanPeer heard = a.discovery->peers().first();
    // Taken from the signed announcement, not from the sender address of the datagram, which would
    // be 127.0.0.1.
    EXPECT_EQ(heard.ip, QStringLiteral("10.0.0.2"));
    // The start travels as text with milliseconds, so it has to arrive exact to the millisecond.
    EXPECT_EQ(heard.startedAt.toMSecsSinceEpoch(), b.discovery->startedAt().toMSecsSinceEpoch());
    EXPECT_EQ(a.discovery->ip(), QStringLiteral("10.0.0.1"));

    // A second start changes nothing, the start time included.
    const QDateTime started = a.discovery->startedAt();
    const quint16 port = a.discovery->boundPort();
    // Passes another id on purpose, to show that a running service keeps its first one.
    a.discovery->start(QStringLiteral("pos-other"));
    EXPECT_EQ(a.discovery->startedAt(), started);
    EXPECT_EQ(a.discovery->deviceId(), QStringLiteral("pos-a"));
    EXPECT_EQ(a.discovery->boundPort(), port);
}

TEST_F(LanLoopbackTest, OnlySignedFreshAnnouncementsOfOthersAreListed)
{
    Terminal &a = terminal(QStringLiteral("10.0.0.1"));
    a.discovery->setKey(kLoopbackKey);
    a.discovery->start(QStringLiteral("pos-a"));
    ASSERT_TRUE(a.discovery->isRunning());
    // The log may already hold entries, so only those added from here on are looked at below.
    const qsizetype diagnosticsBefore = diagnostics.entries().size();

    const auto signedBy = [](const LanKey &key, const QString &id, const QString &ip,
                             const QDateTime &started, qint64 ts) {
        return LanDatagram::encode({.deviceId = id, .ip = ip, .startedAt = started, .ts = ts}, key);
    };
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray replayable =
            signedBy(kLoopbackKey, QStringLiteral("pos-replayed"), "10.0.0.7", now, 5000);
    // Drops the closing brace and adds a pad member longer than the whole limit. The signed values
    // and the sig are untouched, leaving size as the only ground for refusal.
    QByteArray oversized = signedBy(kLoopbackKey, QStringLiteral("pos-big"), "10.0.0.8", now, 1);
    oversized.chop(1);
    oversized += ",\"pad\":\"" + QByteArray(LanDatagram::kMaxBytes, 'x') + "\"}";
    QByteArray unsignedOne =
            signedBy(kLoopbackKey, QStringLiteral("pos-unsigned"), "10.0.0.9", now, 1);
    // Relies on sig being the last key: cutting at its comma and closing the brace leaves valid
    // JSON with just the signature missing.
    unsignedOne.truncate(unsignedOne.indexOf(",\"sig\""));
    unsignedOne += '}';

    // One socket to one port on loopback: the datagrams arrive in order, so
    // once the last is listed every earlier one has been judged.
    QUdpSocket intruder;
    ASSERT_TRUE(intruder.bind(QHostAddress(QHostAddress::LocalHost), 0));
    // Only the first replayable and pos-last should get listed. The two pos-a datagrams claim the
    // terminal's own id from different addresses, which makes both of them clones. pos-last must
    // stay at the end, as its arrival marks the others as handled.
    const QList<QByteArray> sent = {
            unsignedOne,
            signedBy(*LanKey::fromTenantId(QStringLiteral("tenant-next-door")),
                     QStringLiteral("pos-neighbour"), "10.0.0.3", now, 1),
            oversized,
            replayable,
            replayable,
            signedBy(kLoopbackKey, QStringLiteral("pos-a"), "10.0.0.66", now, 1),
            signedBy(kLoopbackKey, QStringLiteral("pos-a"), "10.0.0.67", now, 2),
            signedBy(kLoopbackKey, QStringLiteral("pos-last"), "10.0.0.4", now, 1),
    };
    // Must exist before the first datagram is sent, or an early change would be missed.
    QSignalSpy changes(a.discovery.get(), &LanDiscoveryService::peersChanged);
    for (const QByteArray &datagram : sent)
        intruder.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost),
                               a.discovery->boundPort());

    ASSERT_TRUE(QTest::qWaitFor([&] { return lists(*a.discovery, QStringLiteral("pos-last")); }));
    EXPECT_EQ(ids(a.discovery->peers()),
              (QStringList{QStringLiteral("pos-replayed"), QStringLiteral("pos-last")}));
    // The replay changed nothing: no event for it.
    EXPECT_EQ(changes.count(), 2);
    // The clone is reported once, to the operator's log.
    QStringList networkEntries;
    for (qsizetype i = diagnosticsBefore; i < diagnostics.entries().size(); ++i)
        if (diagnostics.entries()[i].category == QStringLiteral("network"))
            networkEntries.append(diagnostics.entries()[i].details.value_or(QString()));
    ASSERT_EQ(networkEntries.size(), 1);
    EXPECT_TRUE(networkEntries.first().contains(QStringLiteral("10.0.0.66")));
}

TEST_F(LanLoopbackTest, WithoutTheKeyNothingIsHeardAndANewKeyForgetsThePeers)
{
    Terminal &a = terminal(QStringLiteral("10.0.0.1"));
    Terminal &b = terminal(QStringLiteral("10.0.0.2"));
    a.discovery->start(QStringLiteral("pos-a"));
    b.discovery->start(QStringLiteral("pos-b"));
    b.discovery->setKey(kLoopbackKey);
    b.targets = {at(*a.discovery)};
    a.targets = {at(*b.discovery)};

    // Without a key A neither announces nor lists; given the key, it hears B.
    QSignalSpy changes(a.discovery.get(), &LanDiscoveryService::peersChanged);
    // Called by hand so that the keyless case does not depend on a timer having fired.
    a.discovery->broadcast();
    EXPECT_TRUE(a.discovery->peers().isEmpty());
    EXPECT_TRUE(b.discovery->peers().isEmpty());
    a.discovery->setKey(kLoopbackKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lists(*a.discovery, QStringLiteral("pos-b")); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lists(*b.discovery, QStringLiteral("pos-a")); }));

    // Another tenant signs in on A: B is forgotten at once and no longer heard.
    changes.clear();
    // No wait follows: the list is emptied and the signal sent before setKey returns.
    a.discovery->setKey(*LanKey::fromTenantId(QStringLiteral("tenant-other")));
    EXPECT_TRUE(a.discovery->peers().isEmpty());
    ASSERT_EQ(changes.count(), 1);
    EXPECT_TRUE(changes.first().first().value<QList<LanPeer>>().isEmpty());
    // B in turn drops A, whose announcements it can no longer read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.discovery->peers().isEmpty(); }));
    // B has gone on announcing to A all this while, signed with a key A no longer uses.
    EXPECT_TRUE(a.discovery->peers().isEmpty());
}

TEST_F(LanLoopbackTest, TheElderLeadsAndASilentPeerIsDropped)
{
    Terminal &a = terminal(QStringLiteral("10.0.0.1"));
    Terminal &b = terminal(QStringLiteral("10.0.0.2"), 60s); // started a minute later
    a.discovery->setKey(kLoopbackKey);
    b.discovery->setKey(kLoopbackKey);
    a.discovery->start(QStringLiteral("pos-a"));
    b.discovery->start(QStringLiteral("pos-b"));
    a.targets = {at(*b.discovery)};
    b.targets = {at(*a.discovery)};

    // Each election reads its terminal's discovery service by reference. As locals of the test
    // they are gone before the fixture's terminals are.
    LanElectionService electionA(*a.discovery, 40ms);
    LanElectionService electionB(*b.discovery, 40ms);
    electionA.start();
    electionB.start();
    // The event loop has not run since start, so nothing has been heard yet. A terminal on its own
    // names itself as master.
    EXPECT_EQ(electionA.role(), LanRole::standalone);
    EXPECT_EQ(electionA.masterDeviceId(), QStringLiteral("pos-a"));
    // Created after start, so it counts only changes from standalone onwards.
    QSignalSpy rolesA(&electionA, &LanElectionService::roleChanged);

    ASSERT_TRUE(QTest::qWaitFor([&] {
        return electionA.role() == LanRole::master && electionB.role() == LanRole::slave;
    }));
    // A's clock is 60 s behind B's, so A has the earlier start and both sides settle on it.
    EXPECT_EQ(electionB.masterDeviceId(), QStringLiteral("pos-a"));
    EXPECT_EQ(electionB.masterIp(), QStringLiteral("10.0.0.1"));
    ASSERT_EQ(rolesA.count(), 1);
    EXPECT_EQ(rolesA.first().first().value<LanRoleState>().role, LanRole::master);

    // B falls silent: A drops it once the stale age has passed and is alone again.
    QSignalSpy peersA(a.discovery.get(), &LanDiscoveryService::peersChanged);
    // B keeps running and can still hear A; it merely has nobody left to announce to.
    b.targets.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return electionA.role() == LanRole::standalone; }));
    EXPECT_TRUE(a.discovery->peers().isEmpty());
    ASSERT_FALSE(peersA.isEmpty());
    EXPECT_TRUE(peersA.last().first().value<QList<LanPeer>>().isEmpty());
    // One event for becoming master and one for returning to standalone.
    EXPECT_EQ(rolesA.count(), 2);
}

TEST_F(LanLoopbackTest, AMastersNewAddressIsFollowedWithoutARoleEvent)
{
    Terminal &a = terminal(QStringLiteral("10.0.0.1"));
    Terminal &b = terminal(QStringLiteral("10.0.0.2"), 60s);
    a.discovery->setKey(kLoopbackKey);
    b.discovery->setKey(kLoopbackKey);
    a.discovery->start(QStringLiteral("pos-a"));
    b.discovery->start(QStringLiteral("pos-b"));
    // Only A announces. B needs to hear it to become slave, while A never learns of B.
    a.targets = {at(*b.discovery)};
    LanElectionService electionB(*b.discovery, 40ms);
    electionB.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return electionB.role() == LanRole::slave; }));
    QSignalSpy rolesB(&electionB, &LanElectionService::roleChanged);

    // The master comes back under its id (a restart, still older than B) on
    // another address: B follows the address, its role and master unchanged.
    a.targets.clear();
    // Starts later than the first pos-a, yet B's clock runs 60 s ahead, so this one is still the
    // elder and stays master. The old terminal has no targets by now, so its address no longer
    // reaches B.
    Terminal &moved = terminal(QStringLiteral("10.0.0.9"));
    moved.discovery->setKey(kLoopbackKey);
    moved.discovery->start(QStringLiteral("pos-a"));
    moved.targets = {at(*b.discovery)};
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return electionB.masterIp() == QStringLiteral("10.0.0.9"); }));
    EXPECT_EQ(electionB.role(), LanRole::slave);
    EXPECT_EQ(electionB.masterDeviceId(), QStringLiteral("pos-a"));
    // The new announcement updated the entry for pos-a instead of adding a second one.
    EXPECT_EQ(ids(b.discovery->peers()), QStringList{QStringLiteral("pos-a")});
    EXPECT_EQ(rolesB.count(), 0);
}

TEST_F(LanLoopbackTest, TheStaleCheckReadsTheInjectedClock)
{
    // Timers far off: only the explicit calls act.
    QDateTime now = QDateTime::currentDateTime();
    // The clock captures now by reference, so assigning to the variable moves the time for both
    // terminals. The period of 1h keeps the periodic work out of the test.
    Terminal &a = terminal(
            QStringLiteral("10.0.0.1"), [&now] { return now; }, 1h);
    Terminal &b = terminal(
            QStringLiteral("10.0.0.2"), [&now] { return now; }, 1h);
    a.discovery->setKey(kLoopbackKey);
    b.discovery->setKey(kLoopbackKey);
    a.discovery->start(QStringLiteral("pos-a"));
    b.discovery->start(QStringLiteral("pos-b"));
    b.targets = {at(*a.discovery)};
    // Sends a single announcement; A's last sighting of B therefore stays fixed while the time is
    // moved.
    b.discovery->broadcast();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lists(*a.discovery, QStringLiteral("pos-b")); }));
    const QDateTime heardAt = a.discovery->peers().first().lastSeen;
    // Holds exactly because the sighting is stamped from the injected clock, which has not moved
    // since.
    EXPECT_EQ(heardAt, now);

    QSignalSpy changes(a.discovery.get(), &LanDiscoveryService::peersChanged);
    now = heardAt.addMSecs(399); // the stale age here is 400 ms
    a.discovery->checkStale();
    // Exactly the stale age, which still counts as present.
    now = heardAt.addMSecs(400);
    a.discovery->checkStale();
    EXPECT_TRUE(lists(*a.discovery, QStringLiteral("pos-b")));
    EXPECT_EQ(changes.count(), 0);
    // One millisecond past the stale age: B is dropped, and this is the only check that raises a
    // signal.
    now = heardAt.addMSecs(401);
    a.discovery->checkStale();
    EXPECT_TRUE(a.discovery->peers().isEmpty());
    EXPECT_EQ(changes.count(), 1);
}

} // namespace
