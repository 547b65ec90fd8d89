// The audit records read from the server's answers: which answers are refused
// whole, what an absent value becomes, the fixed words shown for actions and
// entities, and the duration of a staff session as the screen writes it.
#include "platform/api/ApiException.h"
#include "core/audit/AuditRecords.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

QJsonObject auditJson(const char *text)
{
    // Text that does not parse, or whose top level is a list, becomes an empty object here, so a
    // typing slip in a case looks like missing fields instead of stopping the test.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Separates the three strictness levels of an entry: id and createdAt must be there with the right
// type, optional texts may be missing or null but not of another type, and changes may have any
// shape without the entry being refused.
TEST(AuditRecordsTest, AnEntryIsRefusedWholeWhenARequiredOrTypedFieldIsWrong)
{
    struct Case
    {
        const char *what;
        const char *json;
        bool parses;
    };
    const QList<Case> cases{
            {"the least", R"({"id":"a1","createdAt":"2026-12-12T20:00:00.000Z"})", true},
            {"no createdAt", R"({"id":"a1"})", false},
            {"createdAt no date", R"({"id":"a1","createdAt":"yesterday"})", false},
            {"createdAt a number", R"({"id":"a1","createdAt":1765569600000})", false},
            {"no id", R"({"createdAt":"2026-12-12T20:00:00Z"})", false},
            {"id a number", R"({"id":7,"createdAt":"2026-12-12T20:00:00Z"})", false},
            {"actorEmail a number",
             R"({"id":"a","actorEmail":3,"createdAt":"2026-12-12T20:00:00Z"})", false},
            {"action a list", R"({"id":"a","action":[],"createdAt":"2026-12-12T20:00:00Z"})",
             false},
            {"nulls are absent",
             R"({"id":"a","actorEmail":null,"action":null,"ipAddress":null,"createdAt":"2026-12-12T20:00:00Z"})",
             true},
            {"changes a list", R"({"id":"a","changes":[1],"createdAt":"2026-12-12T20:00:00Z"})",
             true},
            {"changes a text", R"({"id":"a","changes":"x","createdAt":"2026-12-12T20:00:00Z"})",
             true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A refusal has to be a DataFormatError; another exception type fails the case too.
        if (c.parses)
            EXPECT_NO_THROW(AuditEntry::fromJson(auditJson(c.json)));
        else
            EXPECT_THROW(AuditEntry::fromJson(auditJson(c.json)), DataFormatError);
    }
}

TEST(AuditRecordsTest, AnEntryKeepsWhatWasSentAndDefaultsTheRest)
{
    const AuditEntry bare = AuditEntry::fromJson(
            auditJson(R"({"id":"a1","changes":["x"],"createdAt":"2026-12-12T20:00:00.000Z"})"));
    // An absent actor stays an empty optional, while an absent action or entity type becomes an
    // empty string, so only the actor can be told apart from an empty text.
    EXPECT_FALSE(bare.actorEmail);
    EXPECT_EQ(bare.action, QString());
    EXPECT_EQ(bare.entityType, QString());
    // The list sent as changes is dropped, not wrapped: the entry is kept with an empty map.
    EXPECT_TRUE(bare.changes.isEmpty());
    EXPECT_EQ(bare.createdAt, QDateTime(QDate(2026, 12, 12), QTime(20, 0), Qt::UTC));
    // Comparing two QDateTime values compares the moments and not their time specs, so the line
    // above would pass for a UTC value as well; the conversion to local time needs its own check.
    EXPECT_EQ(bare.createdAt.timeSpec(), Qt::LocalTime);

    const AuditEntry full = AuditEntry::fromJson(auditJson(
            R"({"id":"a2","actorEmail":"o@x.az","action":"UPDATE","entityType":"order",
                "entityId":"o1","changes":{"status":"PAID","total":12.5},
                "ipAddress":"10.0.0.2","userAgent":"till",
                "createdAt":"2026-12-12T23:59:59.123456+04:00"})"));
    EXPECT_EQ(full.actorEmail, QStringLiteral("o@x.az"));
    EXPECT_EQ(full.changes.value(QStringLiteral("status")).toString(), QStringLiteral("PAID"));
    EXPECT_EQ(full.changes.value(QStringLiteral("total")).toDouble(), 12.5);
    // 23:59:59 at +04:00 is 19:59:59 UTC. Of the fraction .123456 only 123 remains, as QDateTime
    // counts in milliseconds.
    EXPECT_EQ(full.createdAt.toUTC(),
              QDateTime(QDate(2026, 12, 12), QTime(19, 59, 59, 123), Qt::UTC));
}

TEST(AuditRecordsTest, LabelsAreExactWords)
{
    struct Case
    {
        const char *action;
        const char *actionLabel;
        const char *entity;
        const char *entityLabel;
    };
    // Words outside the fixed set come back as they were sent, and the match is case-sensitive:
    // LOGIN gets its label, but login and Order stay unchanged. An empty entity type gives an
    // empty label.
    const QList<Case> cases{
            {"LOGIN", "Giriş", "auth", "Giriş sistemi"},
            {"PIN_LOGIN_FAIL", "Uğursuz giriş", "order", "Sifariş"},
            {"SOFT_DELETE", "Ləğv edildi", "tenant_user", "İşçi hesabı"},
            {"RESTORE", "Bərpa", "settings", "Tənzimləmə"},
            {"PERMISSION_CHANGE", "Səlahiyyət dəyişdi", "payment", "Ödəniş"},
            {"login", "login", "Order", "Order"},
            {"EXPORT", "EXPORT", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        AuditEntry entry;
        // The labels hold letters outside Latin-1, such as ə and ğ, so the table is read as UTF-8.
        entry.action = QString::fromUtf8(c.action);
        entry.entityType = QString::fromUtf8(c.entity);
        EXPECT_EQ(entry.actionLabel(), QString::fromUtf8(c.actionLabel));
        EXPECT_EQ(entry.entityLabel(), QString::fromUtf8(c.entityLabel));
    }
}

TEST(AuditRecordsTest, SessionDurationLabel)
{
    struct Case
    {
        const char *json;
        const char *label;
    };
    // Without a duration the label depends on logoutAt: absent or null means still active, present
    // gives a dash. With one, fractions and smaller units are cut off, never rounded: 12.9 gives
    // 12 san, and 7199, which is 1 hour, 59 minutes and 59 seconds, gives 1 saat 59 dəq. Zero
    // minutes are left out, and hours do not turn into days, so 90000 / 3600 stays 25 saat.
    const QList<Case> cases{
            {R"({})", "aktiv"},
            {R"({"logoutAt":"2026-12-12T21:00:00Z"})", "—"},
            {R"({"durationSec":null,"logoutAt":null})", "aktiv"},
            {R"({"durationSec":0})", "0 san"},
            {R"({"durationSec":12.9})", "12 san"},
            {R"({"durationSec":59})", "59 san"},
            {R"({"durationSec":60})", "1 dəq"},
            {R"({"durationSec":3599})", "59 dəq"},
            {R"({"durationSec":3600})", "1 saat"},
            {R"({"durationSec":3660})", "1 saat 1 dəq"},
            {R"({"durationSec":3661})", "1 saat 1 dəq"},
            {R"({"durationSec":7199})", "1 saat 59 dəq"},
            {R"({"durationSec":90000})", "25 saat"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        QJsonObject json = auditJson(c.json);
        // These three fields are added to each case so that the table shows just what decides the
        // label.
        json.insert(QStringLiteral("id"), QStringLiteral("s1"));
        json.insert(QStringLiteral("userId"), QStringLiteral("u1"));
        json.insert(QStringLiteral("loginAt"), QStringLiteral("2026-12-12T20:00:00Z"));
        EXPECT_EQ(StaffSessionEntry::fromJson(json).durationLabel(), QString::fromUtf8(c.label));
    }
}

TEST(AuditRecordsTest, ASessionReadsItsUserAndRefusesAWrongOne)
{
    const StaffSessionEntry s = StaffSessionEntry::fromJson(auditJson(
            R"({"id":"s1","userId":"u1","user":{"fullName":"Aysel","email":"a@x.az","role":"CASHIER"},
                "loginAt":"2026-12-12T20:00:00Z","appType":"POS"})"));
    EXPECT_EQ(s.fullName, QStringLiteral("Aysel"));
    EXPECT_EQ(s.role, QStringLiteral("CASHIER"));
    // Neither field was sent, and both stay empty optionals; a zero duration would instead be
    // shown as 0 san.
    EXPECT_FALSE(s.logoutAt);
    EXPECT_FALSE(s.durationSec);

    const StaffSessionEntry noUser = StaffSessionEntry::fromJson(
            auditJson(R"({"id":"s2","userId":"u2","loginAt":"2026-12-12T20:00:00Z"})"));
    // A session without a user object is still accepted; userId alone identifies the person, and
    // the name and email stay empty.
    EXPECT_FALSE(noUser.fullName);
    EXPECT_FALSE(noUser.email);

    // In turn: a user that is not an object, no userId, no loginAt, a duration sent as text, and a
    // logout time that is no date. Optional fields may be absent, but a wrong type or an
    // unreadable date refuses the whole session.
    for (const char *bad :
         {R"({"id":"s","userId":"u","user":"x","loginAt":"2026-12-12T20:00:00Z"})",
          R"({"id":"s","loginAt":"2026-12-12T20:00:00Z"})", R"({"id":"s","userId":"u"})",
          R"({"id":"s","userId":"u","loginAt":"2026-12-12T20:00:00Z","durationSec":"60"})",
          R"({"id":"s","userId":"u","loginAt":"2026-12-12T20:00:00Z","logoutAt":"soon"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(StaffSessionEntry::fromJson(auditJson(bad)), DataFormatError);
    }
}

TEST(AuditRecordsTest, ASummaryNeedsItsStartAndReadsItsListsInOrder)
{
    const AuditSummary s = AuditSummary::fromJson(auditJson(
            R"({"period":"today","from":"2026-12-12T20:00:00.000Z","total":41.7,
                "byUser":[{"userEmail":"b@x.az","count":30},{"userEmail":"a@x.az"}],
                "anomalies":[{"userEmail":"b@x.az","severity":"high","reason":"3 PIN",
                              "detectedAt":"2026-12-12T21:00:00Z"},
                             {"detectedAt":"2026-12-12T22:00:00Z"}]})"));
    // A fractional total is cut, not rounded: 41.7 gives 41.
    EXPECT_EQ(s.total, 41);
    // The size is asserted before the indexing below, since reading past the end of a QList is
    // undefined.
    ASSERT_EQ(s.byUser.size(), 2);
    EXPECT_EQ(s.byUser[0].userEmail, QStringLiteral("b@x.az"));
    // The second user was sent without a count, which reads as zero and does not refuse the
    // summary.
    EXPECT_EQ(s.byUser[1].count, 0);
    ASSERT_EQ(s.anomalies.size(), 2);
    EXPECT_EQ(s.anomalies[0].severity, QStringLiteral("high"));
    // An anomaly needs just its detectedAt here: a missing severity falls back to low and a
    // missing reason to an empty string.
    EXPECT_EQ(s.anomalies[1].severity, QStringLiteral("low"));
    EXPECT_EQ(s.anomalies[1].reason, QString());
    EXPECT_TRUE(s.byAction.isEmpty());

    const AuditSummary bare =
            AuditSummary::fromJson(auditJson(R"({"from":"2026-12-12T20:00:00Z"})"));
    EXPECT_EQ(bare.total, 0);
    EXPECT_TRUE(bare.anomalies.isEmpty());

    // In turn: no start, a user row that is not an object, anomalies that are not a list, an
    // anomaly without detectedAt, and a total sent as text. One bad element refuses the whole
    // summary; it is not skipped.
    for (const char *bad : {R"({"total":3})", R"({"from":"2026-12-12T20:00:00Z","byUser":[1]})",
                            R"({"from":"2026-12-12T20:00:00Z","anomalies":{"a":1}})",
                            R"({"from":"2026-12-12T20:00:00Z","anomalies":[{"severity":"high"}]})",
                            R"({"from":"2026-12-12T20:00:00Z","total":"3"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(AuditSummary::fromJson(auditJson(bad)), DataFormatError);
    }
}

} // namespace
