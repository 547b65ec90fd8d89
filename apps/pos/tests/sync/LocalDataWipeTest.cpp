/*
 * Runs wipeLocalData on a seeded store with a faked network and server, and counts the rows left
 * afterwards. When online, the wipe first runs a sync cycle that sends what is waiting; whatever
 * is still unsent after that makes it refuse, with the number in the message. Otherwise it empties
 * the tables as one unit. Unsent work comes from three places that are added up: queue rows,
 * pending server writes and loyalty settlements.
 */
#include "fixtures/SyncFixture.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/sync/LocalDataWipe.h"
#include "core/sync/PendingServerWrites.h"
#include "platform/i18n/keys/set.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// The local wipe never takes along what the server has not received, and a
// wipe that fails leaves the store whole.
namespace {

class LocalDataWipeTest : public SyncFixture
{
protected:
    // A refusal and a failed delete both come back inside the Result, so the tests read the kind
    // and the message from there.
    Result<> wipe() { return waitOrThrow(wipeLocalData(*service, *db)); }

    // The queue row is already processed, so it does not block a wipe. It still counts in
    // queueLeft(), which is therefore 1 before any case adds rows of its own.
    void seedLocalData()
    {
        waitOrThrow(db->orders().insert(OrdersCompanion::insert("o1", "t", "DINE_IN")));
        waitOrThrow(db->customers().insert(CustomersCompanion::insert("c1", "t", "Aysel")));
        queueRow(QStringLiteral("done"), QStringLiteral("order"), std::nullopt, 0,
                 QStringLiteral("processed"));
    }
    int ordersLeft() { return waitOrThrow(db->orders().count()); }
    int customersLeft() { return waitOrThrow(db->customers().count()); }
    int queueLeft() { return waitOrThrow(db->syncQueue().count()); }

    // The path is given without the "/api/v1" under which the fake server sees the call.
    static PendingServerWrite redeem()
    {
        return PendingServerWrite{"loyalty:o1", "POST", "/loyalty/redeem", "{}", std::nullopt};
    }
};

TEST_F(LocalDataWipeTest, RefusedNamingTheCountWhileChangesAreUnsent)
{
    struct Case
    {
        const char *name;
        bool online;
        int pending;   // queue rows never sent
        int retryable; // refused rows still to be retried
        int parked;    // refused until a manager sends them again: they block too
        bool pendingWrite;
        int unsent; // 0: wiped
        // Loyalty calls of paid carts: owed to the server, and sent already (never block).
        int owedLoyalty = 0;
        int sentLoyalty = 0;
    };
    // `unsent` is the sum of all that is owed: 2 + 1 + 1 = 4 in the first case, and 1 + 1 rows
    // plus one write = 3 in the fourth. With two loyalty calls owed and one sent, the count is 2.
    const QList<Case> cases = {
            {"offline with pending, retryable and parked rows", false, 2, 1, 1, false, 4},
            {"the server fails the push", true, 1, 0, 0, false, 1},
            {"a server write waits", false, 0, 0, 0, true, 1},
            {"rows and a write", false, 1, 1, 0, true, 3},
            {"only parked rows", false, 0, 0, 2, false, 2},
            {"loyalty points owed", false, 0, 0, 0, false, 2, 2, 1},
            {"loyalty points all sent", false, 0, 0, 0, false, 0, 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetWorld();
        service->pendingWrites().clear(); // its file outlives the world of the case before
        signIn();
        network.kinds = c.online ? QStringList{"ethernet"} : QStringList{"none"};
        // This matters to the online case: the push is tried, gets a 500, and its row stays
        // unsent.
        backend.onJson("POST", "/api/v1/sync/push", 500, QJsonObject{{"message", "down"}});
        seedLocalData();
        for (int i = 0; i < c.pending; ++i)
            queueRow(QStringLiteral("p%1").arg(i));
        // One refusal below the limit is still retried; a row at kMaxRefusals is parked. Both have
        // the status "failed", so the refusal count alone tells them apart.
        for (int i = 0; i < c.retryable; ++i)
            queueRow(QStringLiteral("r%1").arg(i), QStringLiteral("order"), std::nullopt,
                     SyncService::kMaxRefusals - 1, QStringLiteral("failed"));
        for (int i = 0; i < c.parked; ++i)
            queueRow(QStringLiteral("x%1").arg(i), QStringLiteral("order"), std::nullopt,
                     SyncService::kMaxRefusals, QStringLiteral("failed"));
        if (c.pendingWrite)
            ASSERT_TRUE(service->pendingWrites().add(redeem()));
        const LoyaltySettlementsTable &loyalty = db->loyaltySettlements();
        // The owed calls come first: with 2 owed and 1 sent, o0 and o1 are pending and o2 is sent.
        for (int i = 0; i < c.owedLoyalty + c.sentLoyalty; ++i)
            waitOrThrow(loyalty.insert(LoyaltySettlementsCompanion::insert(
                    QStringLiteral("award:o%1").arg(i), "award", QStringLiteral("o%1").arg(i), "c1",
                    QStringLiteral("key-%1").arg(i),
                    {.status = i < c.owedLoyalty ? QStringLiteral("pending")
                                                 : QStringLiteral("sent")})));

        const Result<> result = wipe();

        if (c.unsent == 0) {
            EXPECT_TRUE(result) << result.failure().message.toStdString();
            EXPECT_EQ(ordersLeft(), 0);
            EXPECT_EQ(queueLeft(), 0);
            EXPECT_EQ(waitOrThrow(loyalty.count()), 0);
            continue;
        }
        ASSERT_FALSE(result);
        EXPECT_EQ(result.failure().kind, FailureKind::refused);
        EXPECT_EQ(result.failure().message, t(tr::setWipeDbUnsent).arg(c.unsent));
        EXPECT_EQ(ordersLeft(), 1);
        EXPECT_EQ(customersLeft(), 1);
        // The 1 is the processed row of seedLocalData(): the first case keeps 1 + 2 + 1 + 1 = 5
        // rows.
        EXPECT_EQ(queueLeft(), 1 + c.pending + c.retryable + c.parked);
        EXPECT_EQ(service->pendingWrites().isEmpty(), !c.pendingWrite);
        EXPECT_EQ(waitOrThrow(loyalty.count()), c.owedLoyalty + c.sentLoyalty);
    }
}

TEST_F(LocalDataWipeTest, DoneOnceTheChangesWerePushedAndTheServerStateIsForgotten)
{
    signIn();
    network.kinds = {QStringLiteral("ethernet")};
    acceptAll();
    // The server has to take the redeem as well as the two queue rows, or the wipe would refuse.
    backend.onJson("POST", "/api/v1/loyalty/redeem", 201, QJsonObject{});
    seedLocalData();
    queueRow(QStringLiteral("o1"));
    queueRow(QStringLiteral("o2"));
    ASSERT_TRUE(service->pendingWrites().add(redeem()));

    const Result<> result = wipe();

    ASSERT_TRUE(result) << result.failure().message.toStdString();
    // Both rows go in one batch, and the processed row is not sent again.
    EXPECT_EQ(pushedBatches(), (QList<QStringList>{{"o1", "o2"}}));
    EXPECT_EQ(backend.countOf("POST", "/api/v1/loyalty/redeem"), 1);
    EXPECT_EQ(ordersLeft(), 0);
    EXPECT_EQ(customersLeft(), 0);
    EXPECT_EQ(queueLeft(), 0);
    // The master data was pulled by the wipe's cycle a moment ago; the wipe
    // emptied it, so the next cycle pulls it again whatever the time.
    EXPECT_EQ(pulls->masterData, 1);
    waitOrThrow(service->syncNow());
    EXPECT_EQ(pulls->masterData, 2);
}

TEST_F(LocalDataWipeTest, AFailureHalfwayLeavesEveryTableWhole)
{
    // Being offline does not stop a wipe by itself. Nothing seeded here is unsent, so the wipe
    // gets as far as its deletes.
    network.kinds = {QStringLiteral("none")};
    seedLocalData();
    // The last table the wipe empties refuses: everything before it must come back.
    waitOrThrow(db->customStatement("CREATE TRIGGER keep_customers BEFORE DELETE ON customers "
                                    "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"));

    const Result<> result = wipe();

    ASSERT_FALSE(result);
    EXPECT_EQ(result.failure().message, t(tr::setWipeDbFailed));
    // SQLite's ABORT undoes the failing statement but keeps the earlier ones of a transaction. The
    // rows deleted before the customers are back because the wipe rolled its whole transaction
    // back.
    EXPECT_EQ(queueLeft(), 1);
    EXPECT_EQ(ordersLeft(), 1);
    EXPECT_EQ(customersLeft(), 1);
}

} // namespace
