// Which terminal leads, from the terminals one hears; the address it announces.
#include "core/lan/LanElection.h"
#include "core/lan/LanLocalAddress.h"

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

// Checks two functions through tables of named cases: electLanMaster, which picks a master from
// this terminal's candidate and those of its peers, and chooseLanAddress, which picks one address
// out of the listed interfaces. The two helpers turn literals into candidates, so a row shows the
// id, address and start it depends on. Starts are fixed texts without a zone, read as local time,
// so no result hangs on the current clock.
QDateTime electionTime(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

LanCandidate candidate(const char *id, const char *ip, const char *started)
{
    return {QString::fromLatin1(id), QString::fromLatin1(ip), electionTime(started)};
}

TEST(LanElectionTest, TheEarliestStartLeads)
{
    using enum LanRole;
    // Starts at .500 so that a peer can sit one millisecond to either side: .499 takes the lead,
    // .501 does not.
    const LanCandidate self = candidate("pos-5", "10.0.0.5", "2026-03-01T09:00:00.500");
    struct Case
    {
        const char *name;
        LanCandidate self;
        QList<LanCandidate> peers;
        // The role is the one `self` takes, while the id and address are the winner's; with no
        // peers the terminal names itself.
        LanElectionResult expected;
    };
    // Rows with different starts are settled by time alone; the id counts only on a tie. There
    // "pos-10" beats "pos-9" because '1' sorts before '9' at the fifth character.
    const QList<Case> cases = {
            {"no peers: alone and its own master", self, {}, {standalone, "pos-5", "10.0.0.5"}},
            {"one later peer",
             self,
             {candidate("pos-6", "10.0.0.6", "2026-03-01T09:00:00.501")},
             {master, "pos-5", "10.0.0.5"}},
            {"one earlier peer, by a millisecond",
             self,
             {candidate("pos-6", "10.0.0.6", "2026-03-01T09:00:00.499")},
             {slave, "pos-6", "10.0.0.6"}},
            {"the earliest of several, wherever listed",
             self,
             {candidate("pos-7", "10.0.0.7", "2026-03-01T10:00:00.000"),
              candidate("pos-8", "10.0.0.8", "2026-03-01T08:00:00.000"),
              candidate("pos-9", "10.0.0.9", "2026-03-01T08:30:00.000")},
             {slave, "pos-8", "10.0.0.8"}},
            {"equal starts: the smaller id as text",
             self,
             {candidate("pos-4", "10.0.0.4", "2026-03-01T09:00:00.500")},
             {slave, "pos-4", "10.0.0.4"}},
            {"equal starts: this one smaller",
             self,
             {candidate("pos-6", "10.0.0.6", "2026-03-01T09:00:00.500")},
             {master, "pos-5", "10.0.0.5"}},
            {"\"pos-10\" before \"pos-9\": text, not numbers",
             candidate("pos-9", "10.0.0.9", "2026-03-01T09:00:00.500"),
             {candidate("pos-10", "10.0.0.10", "2026-03-01T09:00:00.500")},
             {slave, "pos-10", "10.0.0.10"}},
            {"ids of equal length order like their numbers",
             candidate("pos-1700000000002", "10.0.0.2", "2026-03-01T09:00:00.500"),
             {candidate("pos-1700000000001", "10.0.0.1", "2026-03-01T09:00:00.500")},
             {slave, "pos-1700000000001", "10.0.0.1"}},
            {"the master's new address is the one elected",
             self,
             {candidate("pos-1", "10.0.0.99", "2026-03-01T08:00:00.000")},
             {slave, "pos-1", "10.0.0.99"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(electLanMaster(c.self, c.peers), c.expected);
    }
}

TEST(LanElectionTest, StartsAreComparedAsInstants)
{
    // A peer's zone-less start is read as local time; the same instant given
    // in UTC compares equal, so only the device id decides.
    const QDateTime local = electionTime("2026-03-01T09:00:00.500");
    // Same instant, different clock reading: in a zone five hours behind UTC the peer shows 14:00,
    // and comparing readings would wrongly leave pos-5 in the lead.
    const LanCandidate self{QStringLiteral("pos-5"), QStringLiteral("10.0.0.5"), local};
    const LanCandidate peer{QStringLiteral("pos-4"), QStringLiteral("10.0.0.4"), local.toUTC()};
    EXPECT_EQ(electLanMaster(self, {peer}).masterDeviceId, QStringLiteral("pos-4"));
    const LanCandidate later{QStringLiteral("pos-4"), QStringLiteral("10.0.0.4"),
                             local.toUTC().addMSecs(1)};
    // One millisecond later loses despite the smaller id. East of UTC the peer's reading is the
    // earlier one, so this catches a comparison of readings there.
    EXPECT_EQ(electLanMaster(self, {later}).role, LanRole::master);
}

TEST(LanElectionTest, TheAnnouncedAddressFromTheInterfaces)
{
    struct Case
    {
        const char *name;
        // One inner list of addresses per interface, in listing order; nullopt means the listing
        // itself failed, which is distinct from an empty list.
        std::optional<QList<QStringList>> interfaces;
        QString chosen;
    };
    const QList<Case> cases = {
            {"listing failed", std::nullopt, "127.0.0.1"},
            {"no interfaces", QList<QStringList>{}, "127.0.0.1"},
            {"first interface without an address",
             QList<QStringList>{QStringList{}, QStringList{"8.8.8.8"}}, "127.0.0.1"},
            {"only a public address", QList<QStringList>{{"81.2.3.4"}}, "81.2.3.4"},
            {"a private address on a later interface",
             QList<QStringList>{{"81.2.3.4"}, {"10.1.2.3"}}, "10.1.2.3"},
            {"the first private one wins",
             QList<QStringList>{{"172.16.0.2", "192.168.0.2"}, {"10.0.0.2"}}, "172.16.0.2"},
            {"\"172.\" as plain text", QList<QStringList>{{"81.2.3.4", "172.200.1.1"}},
             "172.200.1.1"},
            {"\"192.168\" as plain text", QList<QStringList>{{"192.1680.1.1"}}, "192.1680.1.1"},
            {"a loopback address is skipped", QList<QStringList>{{"127.0.0.1", "10.0.0.7"}},
             "10.0.0.7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseLanAddress(c.interfaces), c.chosen);
    }
}

} // namespace
