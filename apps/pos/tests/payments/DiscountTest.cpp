// The order discount: the total falls by the amount, never below 0, and the
// discount rises only by what the total could absorb.
#include "PaymentsFixture.h"
#include "platform/i18n/keys/orders.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using OrderDiscount = PaymentsFixture;

// The cases share one store and one queue, so each uses an order id made from its name and
// compares the queue with its length just before the call.
TEST_F(OrderDiscount, TheDiscountNeverExceedsTheBill)
{
    struct Case
    {
        const char *name;
        double total;
        double discountBefore;
        double amount;
        double totalAfter;
        double discountAfter;
    };
    // The discount grows by the smaller of the amount and what is left of the total. For 50 on 40
    // that is 40, giving a total of 0 and a discount of 40; on a bill at 0 it is nothing, so the
    // discount stays at 40.
    const Case cases[] = {
            {"part of the bill", 40, 5, 10, 30, 15},
            {"50 on 40", 40, 0, 50, 0, 40},
            {"negative counts as none", 40, 2, -5, 40, 2},
            {"on a bill already at 0", 0, 40, 10, 0, 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Total plus earlier discount is passed as well, 45 for the first case, so that the stored
        // figures agree with each other before the call.
        const OrderEntity stored =
                storedOrder(QStringLiteral("ord-") + QString::fromLatin1(c.name),
                            c.total + c.discountBefore, 0, c.discountBefore, c.total);
        const int entries = int(queued(SyncEntity::order).size());

        const Result<OrderEntity> result =
                waitOrThrow(orders->applyOrderDiscount(stored.id(), c.amount));

        ASSERT_TRUE(result);
        EXPECT_DOUBLE_EQ(result.value().totalAmount(), c.totalAfter);
        EXPECT_DOUBLE_EQ(result.value().discountAmount(), c.discountAfter);
        EXPECT_DOUBLE_EQ(order(stored.id()).totalAmount(), c.totalAfter);
        // Only the total and the discount move; the subtotal stays as stored.
        EXPECT_DOUBLE_EQ(result.value().subtotal(), stored.subtotal());
        const QList<SyncQueueEntity> updates = queued(SyncEntity::order);
        ASSERT_EQ(updates.size(), entries + 1) << "queued even when nothing changed";
        EXPECT_EQ(updates.last().clientId(), stored.id());
        EXPECT_EQ(updates.last().operation(), QStringLiteral("update"));
        // The entry carries the resulting figures, 15 and 30 in the first case, and not the 10
        // that was taken off.
        EXPECT_EQ(
                json(updates.last().payload()),
                (QJsonObject{{"discountAmount", c.discountAfter}, {"totalAmount", c.totalAfter}}));
    }
}

TEST_F(OrderDiscount, AnOrderThatIsNotStoredChangesNothing)
{
    // The whole queue is counted, not just the order entries.
    const int entries = int(rows().size());
    const Result<OrderEntity> result =
            waitOrThrow(orders->applyOrderDiscount(QStringLiteral("no-such-order"), 5));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.failure().message, t(tr::ordersOrderNotFound));
    EXPECT_EQ(rows().size(), entries);
}

} // namespace
