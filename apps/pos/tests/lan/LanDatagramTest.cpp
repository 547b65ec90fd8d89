// What a terminal accepts from the discovery datagrams it hears.
#include "core/lan/LanDatagram.h"
#include "core/lan/LanPeerTable.h"
#include "core/lan/LanSignature.h"
#include "core/sync/SyncJson.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

// Checks two steps apart from each other: which bytes decode into an announcement under a given
// key, and what a peer table does with an announcement once decoded. The decoding tests start from
// an encoded or handwritten datagram, alter one thing, and ask whether a value comes back. The
// table tests skip bytes and signatures and pass announcements straight to the table with an
// explicit time, so no clock or socket is involved. Two keys from different tenant ids stand for
// this restaurant and the one next door.
const LanKey kRestaurantKey = *LanKey::fromTenantId(QStringLiteral("tenant-a"));
const LanKey kNeighbourKey = *LanKey::fromTenantId(QStringLiteral("tenant-b"));

// The text carries no UTC offset, so Qt reads it as local time; expectations built with it hold in
// whatever time zone the tests run.
QDateTime localAt(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// Only the id and ts vary, because the table tells devices apart by the first and replays by the
// second. Address, start and uptime are fixed, so tests that need others overwrite them on the
// result.
LanAnnouncement announcement(const QString &deviceId, qint64 ts)
{
    return {.deviceId = deviceId,
            .ip = QStringLiteral("192.168.1.20"),
            .startedAt = localAt("2026-03-01T09:15:02.120"),
            .uptime = 42,
            .ts = ts};
}

// A datagram written by hand, signed over the given texts of the six values.
QByteArray handWritten(const QString &startedAt, const QByteArray &uptime, const LanKey &key)
{
    // Same order as the members written below. The signature is made over uptime 12 and ts 1000,
    // whatever uptime text the caller passes.
    const QVariantList values = {QStringLiteral("velmora_discovery"),
                                 QStringLiteral("pos-2"),
                                 QStringLiteral("10.0.0.2"),
                                 startedAt,
                                 qint64(12),
                                 qint64(1000)};
    // The uptime bytes go in unquoted, so a caller can write 12, 12.5 or a quoted "12" and so
    // choose the JSON type. startedAt is quoted here and signed as the very same text.
    return "{\"type\":\"velmora_discovery\",\"deviceId\":\"pos-2\",\"ip\":\"10.0.0.2\","
           "\"startedAt\":"
            + SyncJson::quoted(startedAt) + ",\"uptime\":" + uptime
            + ",\"ts\":1000,\"sig\":" + SyncJson::quoted(LanSignature::sign(key, values)) + "}";
}

// Edits a datagram but leaves its sig as it was, so a changed signed value no longer matches.
// QJsonObject writes its keys sorted, so the result also has another key order than encode gives.
QByteArray withMember(const QByteArray &datagram, const QString &key, const QJsonValue &value)
{
    QJsonObject object = QJsonDocument::fromJson(datagram).object();
    // An undefined value is the callers' way of asking for the key to be taken out.
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TEST(LanDatagramTest, KeysInOrderAndReadBack)
{
    // This ts needs more than 32 bits but stays below 2^53, so a JSON number held as a double
    // still carries it exactly.
    const LanAnnouncement sent = announcement(QStringLiteral("pos-1"), 1772356502120);
    const QByteArray bytes = LanDatagram::encode(sent, kRestaurantKey);
    // The compared text stops at the opening quote of sig, since what follows depends on the key.
    EXPECT_TRUE(bytes.startsWith(
            R"({"type":"velmora_discovery","deviceId":"pos-1","ip":"192.168.1.20",)"
            R"("startedAt":"2026-03-01T09:15:02.120","uptime":42,"ts":1772356502120,"sig":")"))
            << bytes.constData();
    EXPECT_EQ(LanDatagram::decode(bytes, kRestaurantKey), sent);
}

TEST(LanDatagramTest, OnlySignedAnnouncementsOfThisRestaurantAreRead)
{
    const QByteArray good =
            LanDatagram::encode(announcement(QStringLiteral("pos-2"), 1000), kRestaurantKey);
    // Carries an empty note, so its size already counts the key, quotes and comma. Each x then
    // adds exactly one byte: were padded 300 bytes long, kMaxBytes - 300 letters would land on the
    // limit.
    QByteArray padded = withMember(good, QStringLiteral("note"), QString());
    const QByteArray atLimit = withMember(good, QStringLiteral("note"),
                                          QString(LanDatagram::kMaxBytes - padded.size(), u'x'));
    ASSERT_EQ(atLimit.size(), LanDatagram::kMaxBytes);
    // One letter more than atLimit. The note is not among the signed values, so size alone
    // separates the two.
    const QByteArray overLimit =
            withMember(good, QStringLiteral("note"),
                       QString(LanDatagram::kMaxBytes - padded.size() + 1, u'x'));

    struct Case
    {
        const char *name;
        QByteArray datagram;
        bool read;
    };
    // Edits made through withMember keep the old signature, while handWritten signs the startedAt
    // it sends. "yesterday" is therefore properly signed and fails as a date. The microsecond text
    // must be checked as received: a QDateTime keeps milliseconds, so writing it out again would
    // give .120 and no longer match what was signed.
    const QList<Case> cases = {
            {"signed by this restaurant", good, true},
            {"a further key is ignored", withMember(good, QStringLiteral("extra"), 1), true},
            {"exactly 2 KiB", atLimit, true},
            {"2 KiB + 1", overLimit, false},
            {"no sig", withMember(good, QStringLiteral("sig"), QJsonValue::Undefined), false},
            {"sig not a text", withMember(good, QStringLiteral("sig"), 5), false},
            {"another restaurant's key",
             LanDatagram::encode(announcement(QStringLiteral("pos-2"), 1000), kNeighbourKey),
             false},
            {"address changed after signing",
             withMember(good, QStringLiteral("ip"), QStringLiteral("10.9.9.9")), false},
            {"earlier start claimed after signing",
             withMember(good, QStringLiteral("startedAt"),
                        QStringLiteral("2020-01-01T00:00:00.000")),
             false},
            {"ts changed after signing", withMember(good, QStringLiteral("ts"), 2000), false},
            {"another type, every other key there",
             withMember(good, QStringLiteral("type"), QStringLiteral("other")), false},
            {"no type", withMember(good, QStringLiteral("type"), QJsonValue::Undefined), false},
            {"device id a number", withMember(good, QStringLiteral("deviceId"), 7), false},
            {"no ip", withMember(good, QStringLiteral("ip"), QJsonValue::Undefined), false},
            {"no ts", withMember(good, QStringLiteral("ts"), QJsonValue::Undefined), false},
            {"uptime a real number",
             handWritten(QStringLiteral("2026-03-01T09:15:02.120"), "12.5", kRestaurantKey), false},
            {"uptime a text",
             handWritten(QStringLiteral("2026-03-01T09:15:02.120"), "\"12\"", kRestaurantKey),
             false},
            {"startedAt not a date", handWritten(QStringLiteral("yesterday"), "12", kRestaurantKey),
             false},
            {"startedAt with microseconds, signed as sent",
             handWritten(QStringLiteral("2026-03-01T09:15:02.120500"), "12", kRestaurantKey), true},
            {"not JSON", QByteArray("velmora_discovery pos-2"), false},
            {"a JSON list", QByteArray("[1,2]"), false},
            {"not UTF-8", QByteArray("{\"type\":\"\xff\xfe\"}"), false},
            {"empty", QByteArray(), false},
    };
    for (const Case &c : cases) {
        // Puts the case name into a failure message, as the loop carries on after a failed EXPECT.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LanDatagram::decode(c.datagram, kRestaurantKey).has_value(), c.read);
    }
}

TEST(LanDatagramTest, StartIsReadAsLocalTime)
{
    const auto read = LanDatagram::decode(
            handWritten(QStringLiteral("2026-03-01T09:15:02.120"), "12", kRestaurantKey),
            kRestaurantKey);
    ASSERT_TRUE(read.has_value());
    // Comparing two QDateTime values compares instants, so the next check would also pass for a
    // UTC value of the same moment; the time spec needs its own check.
    EXPECT_EQ(read->startedAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(read->startedAt, localAt("2026-03-01T09:15:02.120"));
    EXPECT_EQ(read->uptime, 12);
}

class LanPeerTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table must know its own id, address and start before it hears anything, as accept
        // weighs all three to tell its own datagram from a clone's.
        table.setSelf(QStringLiteral("pos-1"), QStringLiteral("192.168.1.10"), selfStart);
    }

    const QDateTime selfStart = localAt("2026-03-01T09:00:00.500");
    const QDateTime now = localAt("2026-03-01T10:00:00.000");
    LanPeerTable table;
};

TEST_F(LanPeerTableTest, WhatEachAnnouncementDoesToTheList)
{
    using Outcome = LanPeerTable::Outcome;
    LanAnnouncement clone = announcement(QStringLiteral("pos-1"), 50);
    LanAnnouncement own = clone;
    own.ip = QStringLiteral("192.168.1.10");
    own.startedAt = selfStart;
    LanAnnouncement restarted = announcement(QStringLiteral("pos-2"), 300);
    restarted.startedAt = localAt("2026-03-01T09:59:00.000");
    restarted.uptime = 1;
    LanAnnouncement cloneSameAddress = own;
    // One millisecond is enough to make it another device, so the start is compared at full
    // precision.
    cloneSameAddress.startedAt = selfStart.addMSecs(1);

    struct Step
    {
        const char *name;
        LanAnnouncement heard;
        Outcome outcome;
        QStringList listed;
    };
    // The steps share one table and depend on their order. For pos-2 the ts runs 100, 200, 200,
    // 100, 300: only a value above the highest so far is taken, so the third and fourth are
    // replays.
    const QList<Step> steps = {
            {"a new peer", announcement(QStringLiteral("pos-2"), 100), Outcome::newPeer, {"pos-2"}},
            {"a second peer goes last",
             announcement(QStringLiteral("pos-3"), 100),
             Outcome::newPeer,
             {"pos-2", "pos-3"}},
            {"heard again keeps its place",
             announcement(QStringLiteral("pos-2"), 200),
             Outcome::updated,
             {"pos-2", "pos-3"}},
            {"the same ts replayed",
             announcement(QStringLiteral("pos-2"), 200),
             Outcome::replayed,
             {"pos-2", "pos-3"}},
            {"an older ts replayed",
             announcement(QStringLiteral("pos-2"), 100),
             Outcome::replayed,
             {"pos-2", "pos-3"}},
            {"a restart replaces in place", restarted, Outcome::updated, {"pos-2", "pos-3"}},
            {"its own datagram back", own, Outcome::own, {"pos-2", "pos-3"}},
            {"its id from another address", clone, Outcome::clone, {"pos-2", "pos-3"}},
            {"its id and address, another start",
             cloneSameAddress,
             Outcome::clone,
             {"pos-2", "pos-3"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(table.accept(step.heard, now), step.outcome);
        QStringList listed;
        for (const LanPeer &peer : table.peers())
            listed.append(peer.deviceId);
        EXPECT_EQ(listed, step.listed);
    }
    // pos-2 still holds the first place, now with the values of its restart.
    const LanPeer first = table.peers().first();
    EXPECT_EQ(first.startedAt, restarted.startedAt);
    EXPECT_EQ(first.uptime, 1);
    EXPECT_EQ(first.ip, QStringLiteral("192.168.1.20")); // as announced
    // The time passed to accept, not the announcement's ts.
    EXPECT_EQ(first.lastSeen, now);
}

TEST_F(LanPeerTableTest, NoNewDeviceOnceTheListIsFull)
{
    for (int i = 0; i < LanPeerTable::kMaxPeers; ++i)
        ASSERT_EQ(table.accept(announcement(QStringLiteral("pos-x%1").arg(i), 1), now),
                  LanPeerTable::Outcome::newPeer);
    EXPECT_EQ(table.accept(announcement(QStringLiteral("pos-late"), 1), now),
              LanPeerTable::Outcome::full);
    // A full table still takes news of a device it lists; ts 2 is above the 1 it was added with.
    EXPECT_EQ(table.accept(announcement(QStringLiteral("pos-x0"), 2), now),
              LanPeerTable::Outcome::updated);
    EXPECT_EQ(table.peers().size(), LanPeerTable::kMaxPeers);
}

TEST_F(LanPeerTableTest, ReplayMarksOutliveTheListing)
{
    ASSERT_EQ(table.accept(announcement(QStringLiteral("pos-2"), 500), now),
              LanPeerTable::Outcome::newPeer);
    // Silent for 60 s against a stale age of 15 s, so it is dropped and named in the result.
    ASSERT_EQ(table.removeStale(now.addSecs(60), std::chrono::seconds(15)),
              QStringList{QStringLiteral("pos-2")});
    // The remembered ts 500 survives the removal, so an old datagram cannot bring a departed peer
    // back. Only clear, below, forgets it.
    EXPECT_EQ(table.accept(announcement(QStringLiteral("pos-2"), 500), now.addSecs(60)),
              LanPeerTable::Outcome::replayed);
    EXPECT_TRUE(table.peers().isEmpty());
    table.clear();
    EXPECT_EQ(table.accept(announcement(QStringLiteral("pos-2"), 500), now),
              LanPeerTable::Outcome::newPeer);
}

TEST_F(LanPeerTableTest, APeerGoesOnlyWhenSilentForMoreThanTheStaleAge)
{
    struct Case
    {
        const char *name;
        qint64 silentMs;
        bool stays;
    };
    const QList<Case> cases = {
            {"14.999 s", 14999, true},
            {"15.000 s", 15000, true},
            {"15.001 s", 15001, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Also forgets the ts from the round before; without this the second case would be
        // answered as replayed.
        table.clear();
        ASSERT_EQ(table.accept(announcement(QStringLiteral("pos-2"), 1), now),
                  LanPeerTable::Outcome::newPeer);
        const QStringList removed =
                table.removeStale(now.addMSecs(c.silentMs), std::chrono::seconds(15));
        // Exactly 15000 ms still counts as present; removal begins at 15001.
        EXPECT_EQ(removed.isEmpty(), c.stays);
        EXPECT_EQ(table.peers().size(), c.stays ? 1 : 0);
    }
}

} // namespace
