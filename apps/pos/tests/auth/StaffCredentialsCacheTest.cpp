/*
 * Exercises the staff list kept for offline PIN checks, using a real cache over the in-memory
 * store and a fake back end. Sign-ins add entries with a salted PIN hash, and a refresh updates or
 * drops them from the server's list without touching those hashes. The tests set the time through
 * a clock they own, since refreshes are limited by elapsed time. Recording also starts background
 * work, so the helper waits until the cache is idle before anything is checked.
 */
#include "platform/storage/SecureStoreKeys.h"
#include "AuthTestFixture.h"

#include "core/auth/PinCredential.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Lets tests compare or damage the stored text directly, without going through the cache.
const QString kCacheKey = SecureStoreKeys::kStaffCredentialsCache;

} // namespace

class StaffCacheTest : public AuthFixture
{
protected:
    void SetUp() override
    {
        AuthFixture::SetUp();
        clock = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
        // The cache reads the member at each call, so a test moves time by assigning to clock. The
        // fixture destroys the cache in TearDown, before this member goes.
        cache->setClockForTests([this] { return clock; });
    }

    void record(const QString &id, const QString &pin,
                const QString &role = QStringLiteral("WAITER"))
    {
        QCoro::waitFor(cache->recordSuccessfulLogin(id, id + "@velmora.test", "Name " + id, role,
                                                    pin, true, false));
        // A refresh follows the recording. Left running, it could change the list or the request
        // count in the middle of a later check.
        settle([this] { return !cache->isBusy(); });
    }

    // Keeps the stored order, which matters because it decides who is found when two members share
    // a PIN.
    QStringList ids()
    {
        QStringList result;
        for (const CachedStaff &staff : QCoro::waitFor(cache->list()))
            result << staff.id;
        return result;
    }

    void answerStaff(const QJsonArray &users)
    {
        backend.onJson("GET", apiPath("/sync/staff-credentials"), 200,
                       QJsonObject{{"data", QJsonObject{{"users", users}}}});
    }

    QDateTime clock;
};

TEST_F(StaffCacheTest, RecordsASaltedHashNeverThePinAndFindsStaffByPin)
{
    record("u1", "1111");
    record("u2", "2222", "CASHIER");

    const QString raw = stored(kCacheKey).value_or(QString());
    EXPECT_FALSE(raw.contains("1111"));
    EXPECT_FALSE(raw.contains("2222"));
    EXPECT_EQ(ids(), (QStringList{"u2", "u1"})); // newest first

    const QList<CachedStaff> entries = QCoro::waitFor(cache->list());
    EXPECT_EQ(entries.at(0).role, "CASHIER");
    EXPECT_EQ(entries.at(0).pinSalt.size(), 24);
    EXPECT_EQ(entries.at(0).pinHash.size(), 44);
    EXPECT_NE(entries.at(0).pinSalt, entries.at(1).pinSalt);
    // The entry is stamped from the test clock, not from the system time.
    EXPECT_EQ(entries.at(0).cachedAt, clock);

    EXPECT_EQ(QCoro::waitFor(cache->verifyPin("1111"))->id, "u1");
    EXPECT_EQ(QCoro::waitFor(cache->verifyPin("2222"))->id, "u2");
    EXPECT_FALSE(QCoro::waitFor(cache->verifyPin("3333")).has_value());
}

TEST_F(StaffCacheTest, SigningInAgainReplacesTheCredentialAndMovesTheEntryFirst)
{
    record("u1", "1111");
    record("u2", "2222");
    // Recording a known id replaces its entry instead of adding a second one; otherwise 1111 would
    // still open u1.
    record("u1", "9999");
    EXPECT_EQ(ids(), (QStringList{"u1", "u2"}));
    EXPECT_FALSE(QCoro::waitFor(cache->verifyPin("1111")).has_value());
    EXPECT_EQ(QCoro::waitFor(cache->verifyPin("9999"))->id, "u1");

    // Two staff with one PIN: the first in stored order wins.
    record("u3", "2222");
    EXPECT_EQ(QCoro::waitFor(cache->verifyPin("2222"))->id, "u3");
}

TEST_F(StaffCacheTest, ConcurrentUpdatesDoNotLoseEachOther)
{
    // All three are started before any is waited for. They change the same stored list, so if each
    // read it before the others had written, the last write would drop the rest.
    auto first = cache->recordSuccessfulLogin("u1", "", "A", "WAITER", "1111", true, false);
    auto second = cache->recordSuccessfulLogin("u2", "", "B", "WAITER", "2222", true, false);
    auto third = cache->recordSuccessfulLogin("u3", "", "C", "WAITER", "3333", true, false);
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    QCoro::waitFor(std::move(third));
    settle([this] { return !cache->isBusy(); });
    QStringList all = ids();
    // The order in which the three finish is not part of the rule, so it is sorted away.
    all.sort();
    EXPECT_EQ(all, (QStringList{"u1", "u2", "u3"}));
}

TEST_F(StaffCacheTest, RefreshKeepsOnlyKnownStaffInServerOrderWithTheirCredentials)
{
    record("u1", "1111");
    record("u2", "2222");
    record("gone", "3333");
    // An hour is well past the five-minute limit, so the refresh below is due.
    clock = clock.addSecs(3600);

    QJsonObject u2 = user("u2", "Aysel Q.", "MANAGER");
    u2.insert("canFreeTable", true);
    QJsonObject u1 = user("u1", "Rauf", "WAITER");
    // The server sends no role for u1, and the refresh then sets CASHIER rather than keeping the
    // recorded WAITER.
    u1.remove("role");
    u1.insert("canAcceptPayment", false);
    // The stranger has no entry here and so no PIN hash, and is skipped. The member recorded as
    // gone is missing from the answer and is dropped. The other two take the server's order, u2
    // before u1.
    answerStaff({u2, user("stranger", "Never here", "OWNER"), u1});

    QCoro::waitFor(cache->refresh());

    const QList<CachedStaff> entries = QCoro::waitFor(cache->list());
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).id, "u2");
    EXPECT_EQ(entries.at(0).fullName, "Aysel Q.");
    EXPECT_EQ(entries.at(0).role, "MANAGER");
    EXPECT_TRUE(entries.at(0).canFreeTable);
    // The answer for u2 does not mention this grant, so it takes the default of true.
    EXPECT_TRUE(entries.at(0).canAcceptPayment);
    EXPECT_EQ(entries.at(1).id, "u1");
    EXPECT_EQ(entries.at(1).role, "CASHIER");
    EXPECT_FALSE(entries.at(1).canAcceptPayment);
    EXPECT_EQ(entries.at(1).cachedAt, clock);
    // Credentials are kept: the old PINs still work, the dropped one does not.
    EXPECT_EQ(QCoro::waitFor(cache->verifyPin("1111"))->id, "u1");
    EXPECT_EQ(QCoro::waitFor(cache->verifyPin("2222"))->id, "u2");
    EXPECT_FALSE(QCoro::waitFor(cache->verifyPin("3333")).has_value());
}

TEST_F(StaffCacheTest, AnswerWithoutUsersEmptiesTheCache)
{
    record("u1", "1111");
    clock = clock.addSecs(600);
    // An absent users field counts as an empty list, so the known member is dropped. A users field
    // of the wrong type counts as a failure instead and leaves the list alone.
    backend.onJson("GET", apiPath("/sync/staff-credentials"), 200,
                   QJsonObject{{"data", QJsonObject{}}});
    QCoro::waitFor(cache->refresh());
    EXPECT_TRUE(ids().isEmpty());
}

TEST_F(StaffCacheTest, FailedRefreshKeepsTheCacheAndRetriesAtOnce)
{
    record("u1", "1111");
    clock = clock.addSecs(600);
    const QString before = stored(kCacheKey).value_or(QString());

    QJsonObject noEmail = user("u1", "Rauf", "WAITER");
    noEmail.remove("email");
    QJsonObject textGrant = user("u1", "Rauf", "WAITER");
    textGrant.insert("canFreeTable", "yes");
    // The answers are a user without an email, a grant sent as text, users that is not an array,
    // and an array where an object belongs. All arrive with status 200, so it is the content that
    // must be refused.
    const QJsonValue answers[] = {
            QJsonObject{{"users", QJsonArray{noEmail}}},
            QJsonObject{{"users", QJsonArray{textGrant}}},
            QJsonObject{{"users", "u1"}},
            QJsonArray{},
    };
    for (const QJsonValue &answer : answers) {
        backend.onJson("GET", apiPath("/sync/staff-credentials"), 200, answer);
        QCoro::waitFor(cache->refresh());
        // Comparing the whole stored text also catches a partial update or a changed time stamp.
        EXPECT_EQ(stored(kCacheKey).value_or(QString()), before)
                << QJsonDocument::fromVariant(answer.toVariant()).toJson().toStdString();
    }
    // The clock has stood still since the first of these refreshes, so a failure must not start
    // the five-minute wait. The count below is four bad answers, this error and the refresh after
    // recording: 4 + 1 + 1 = 6.
    backend.onJson("GET", apiPath("/sync/staff-credentials"), 500,
                   QJsonObject{{"message", "down"}});
    QCoro::waitFor(cache->refresh());
    EXPECT_EQ(stored(kCacheKey).value_or(QString()), before);

    // Every failure above asked the server again at once.
    EXPECT_EQ(backend.countOf("GET", apiPath("/sync/staff-credentials")),
              6); // + the one after record()
}

TEST_F(StaffCacheTest, RefreshRunsAtMostOnceInFiveWholeMinutes)
{
    // An empty list is still a successful answer, and it is success that starts the wait.
    answerStaff({});
    QCoro::waitFor(cache->refresh());
    const auto calls = [this] {
        return backend.countOf("GET", apiPath("/sync/staff-credentials"));
    };
    ASSERT_EQ(calls(), 1);

    // 4 * 60 + 59 is 299 seconds, one short of the limit.
    clock = clock.addSecs(4 * 60 + 59);
    QCoro::waitFor(cache->refresh());
    EXPECT_EQ(calls(), 1);

    // Now exactly 300 seconds have passed since the first refresh, and the limit itself counts as
    // due.
    clock = clock.addSecs(1);
    QCoro::waitFor(cache->refresh());
    EXPECT_EQ(calls(), 2);

    // A clock set back does not postpone refreshes.
    clock = clock.addSecs(-3600);
    // The elapsed time is now minus 3600 seconds. Read simply as less than 300, it would block
    // refreshes for an hour and five minutes.
    QCoro::waitFor(cache->refresh());
    EXPECT_EQ(calls(), 3);
}

TEST_F(StaffCacheTest, DamagedStoredCacheIsDeletedAndReadsEmpty)
{
    // The damage goes from text that does not parse, through an object in place of the list and a
    // number in place of an entry, to an entry without its hash and one with a grant sent as text.
    // One bad entry is enough to give up the whole list.
    const char *damaged[] = {
            "not json",
            "{\"id\":\"u1\"}",
            "[1]",
            "[{\"id\":\"u1\",\"email\":\"\",\"fullName\":\"A\",\"role\":\"WAITER\",\"pinSalt\":"
            "\"s\"}]",
            "[{\"id\":\"u1\",\"email\":\"\",\"fullName\":\"A\",\"role\":\"WAITER\",\"pinSalt\":"
            "\"s\",\"pinHash\":\"h\","
            "\"cachedAt\":\"2026-01-31T14:05:09.123456\",\"canFreeTable\":\"no\"}]",
    };
    for (const char *text : damaged) {
        store(kCacheKey, QString::fromLatin1(text));
        EXPECT_TRUE(QCoro::waitFor(cache->list()).isEmpty()) << text;
        // Reading the list is what deletes the damaged text, so it does not have to be refused
        // again on each later read.
        EXPECT_FALSE(stored(kCacheKey).has_value()) << text;
    }
    store(kCacheKey, "garbage");
    // Checking a PIN against damaged text finds nobody instead of throwing.
    EXPECT_FALSE(QCoro::waitFor(cache->verifyPin("1111")).has_value());
}

TEST_F(StaffCacheTest, ForgetPinDropsEveryEntryWithThatPin)
{
    record("u1", "1111");
    record("u2", "2222");
    record("u3", "1111");
    // u1 and u3 share the PIN but have different salts, so their hashes differ and the PIN must be
    // tried against each entry. The result is the number dropped.
    EXPECT_EQ(QCoro::waitFor(cache->forgetPin("1111")), 2);
    EXPECT_EQ(ids(), QStringList{"u2"});
    EXPECT_EQ(QCoro::waitFor(cache->forgetPin("1111")), 0);
}
