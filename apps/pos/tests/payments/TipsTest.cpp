// The tip entry of a payment: its shares in one "tip" "create" entry, queued
// once however often the payment is retried, and their sum on the order.
#include "PaymentsFixture.h"

#include "orders/Money.h"

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::pos;

namespace {

using TipEntry = PaymentsFixture;

// Together 2.27 + 2.28 = 4.55, the sum the order is expected to hold further down.
const QList<TipSplit> kShares = {
        {QStringLiteral("usr_waiter"), 2.27, QStringLiteral("CASH")},
        {QStringLiteral("usr_cashier"), 2.28, QStringLiteral("CASH")},
};

TEST_F(TipEntry, SharesGoOutInOneEntryNamingTheServerIdOnceTheOrderHasOne)
{
    const OrderEntity held = openOrder(45.5); // the caller's copy, without a server id
    // Written to the stored order after the copy was taken, so the server id in the payload below
    // can only come from the store.
    setOrder(held.id(), OrdersCompanion{.serverId = QStringLiteral("ord_srv_3")});
    // A fixed time makes the id predictable; the same order and the same millisecond give the same
    // id.
    const QString clientId = tipClientId(held.id(), QDateTime::fromMSecsSinceEpoch(1741356309000));
    EXPECT_EQ(clientId, QStringLiteral("tip-") + held.id() + QStringLiteral("-1741356309000"));

    ASSERT_TRUE(waitOrThrow(orders->queueTips(clientId, held, kShares)));

    const QList<SyncQueueEntity> tips = queued(SyncEntity::tip);
    ASSERT_EQ(tips.size(), 1);
    EXPECT_EQ(tips.first().clientId(), clientId);
    EXPECT_EQ(tips.first().operation(), QStringLiteral("create"));
    // Compared as text, so the order of the fields and the way amounts are written count too.
    EXPECT_EQ(tips.first().payload(),
              QStringLiteral(
                      R"({"orderId":"ord_srv_3","splits":[)"
                      R"({"recipientId":"usr_waiter","amount":2.27,"paymentMethod":"CASH"},)"
                      R"({"recipientId":"usr_cashier","amount":2.28,"paymentMethod":"CASH"}]})"));
}

TEST_F(TipEntry, ARetryQueuesNoSecondEntryWhateverBecameOfTheFirst)
{
    const OrderEntity held = openOrder(45.5);
    for (const QString status : {"pending", "processed", "failed"}) {
        SCOPED_TRACE(status.toStdString());
        // Each status has its own client id, so a round does not meet the entry of the round
        // before.
        const QString clientId = QStringLiteral("tip-%1-%2").arg(held.id(), status);
        ASSERT_TRUE(waitOrThrow(orders->queueTips(clientId, held, kShares)));
        // Puts the entry into the state a sync would have left it in, without running one.
        waitOrThrow(db->syncQueue().update(SyncQueueCompanion{.status = status},
                                           db->syncQueue().col("client_id").eq(clientId)));

        ASSERT_TRUE(waitOrThrow(orders->queueTips(clientId, held, kShares)));

        // Counts this round's id alone, since entries of earlier rounds stay in the queue: by the
        // third round it holds three.
        int entries = 0;
        for (const SyncQueueEntity &row : queued(SyncEntity::tip))
            entries += row.clientId() == clientId ? 1 : 0;
        EXPECT_EQ(entries, 1);
    }
}

// The order keeps what its tips came to, written with their entry: a retry
// adds nothing, the tips of a second payment add to it.
TEST_F(TipEntry, TheOrderKeepsTheTipsItsEntriesCarry)
{
    const OrderEntity held = openOrder(45.5);
    const QList<TipSplit> second = {{QStringLiteral("usr_waiter"), 1.5, QStringLiteral("CARD")}};
    struct Step
    {
        const char *name;
        QString clientId;
        QList<TipSplit> shares;
        double tipAmount;
    };
    // The steps build on each other: 4.55, still 4.55 after the repeated id, then 4.55 + 1.5 =
    // 6.05.
    const QList<Step> steps{
            {"first payment's tips", "tip-a", kShares, 4.55},
            {"the same entry again", "tip-a", kShares, 4.55},
            {"a second payment's tips", "tip-b", second, 6.05},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(waitOrThrow(orders->queueTips(step.clientId, held, step.shares)));
        // The order is looked up again by its id, because the held copy dates from before the
        // tips. The amounts are sums of doubles, hence the comparison through Money.
        EXPECT_TRUE(Money::equal(order(held.id()).tipAmount(), step.tipAmount))
                << order(held.id()).tipAmount();
    }
    // Three calls under two client ids leave two entries.
    EXPECT_EQ(queued(SyncEntity::tip).size(), 2);
}

TEST_F(TipEntry, NoSharesQueueNothing)
{
    const OrderEntity held = openOrder(45.5);
    // An empty list is a success, not an error, so a payment without tips needs no special case in
    // the caller.
    ASSERT_TRUE(waitOrThrow(orders->queueTips(tipClientId(held.id()), held, {})));
    EXPECT_TRUE(queued(SyncEntity::tip).isEmpty());
}

} // namespace
