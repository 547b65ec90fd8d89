// The loyalty settlement against the demo back end: stored while offline,
// sent after the cycle that brings the order, and never counted twice.
#include "fixtures/DemoOrdersTest.h"

#include "core/loyalty/LoyaltySettlement.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using LoyaltyDemo = DemoOrdersTest;

TEST_F(LoyaltyDemo, SettlementReachesTheServerOnceAfterItsOrder)
{
    SyncService &sync = *m_terminal->service;
    LoyaltySettlement settlement(m_terminal->db, m_terminal->api, sync, m_terminal->network,
                                 m_terminal->diagnostics, m_terminal->events);
    // An order of `price`: that many bottles of water at 1 ₼ (the server
    // prices the lines from its catalog).
    const auto paidOrder = [&](double price) {
        CartItem water;
        water.product = CartProduct{.id = QStringLiteral("prd_water"),
                                    .tenantId = QStringLiteral("tnt_demo_0001"),
                                    .categoryId = QStringLiteral("cat_drinks"),
                                    .name = QStringLiteral("Su 0.5"),
                                    .price = 1};
        water.quantity = price;
        CartState cart;
        cart.items = {water};
        cart.orderType = QStringLiteral("TAKEAWAY");
        cart.customerId = QStringLiteral("cust-demo");
        const Result<OrderEntity> created =
                waitOrThrow(m_orders->createOrder(cart, "usr", "tnt_demo_0001", "usr", "Orxan", 0));
        EXPECT_TRUE(created);
        EXPECT_TRUE(waitOrThrow(
                m_orders->addPayment(newUuid(), "CASH", created.value().id(), {}, price)));
        return created.value().id();
    };

    const LoyaltySettlementsTable &stored = m_terminal->db.loyaltySettlements();
    // Offline: the award waits, stored, behind the order's entries.
    paidOrder(42.7);
    const LoyaltySettled offline = waitOrThrow(settlement.settle({"cust-demo", 0, LoyaltyFlags{}}));
    EXPECT_EQ(offline.award, LoyaltySettled::Step::deferred);
    ASSERT_EQ(waitOrThrow(stored.count(stored.col("status").eq("pending"))), 1);

    // The first cycle online pushes the order, then the award goes out.
    m_terminal->network.kinds = {QStringLiteral("wifi")};
    waitOrThrow(sync.syncNow());
    ASSERT_TRUE(QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 10000));
    EXPECT_EQ(waitOrThrow(stored.count(stored.col("status").eq("sent"))), 1);
    // Sent again, as after a lost answer: the server counts it once.
    ASSERT_EQ(waitOrThrow(stored.update(
                      LoyaltySettlementsCompanion{.status = QStringLiteral("pending")},
                      stored.col("status").eq("sent"))),
              1);
    waitOrThrow(settlement.sendPending());
    EXPECT_EQ(waitOrThrow(stored.count(stored.col("status").eq("sent"))), 1);

    // Online: the next order's entries are pushed first, then 30 of the 42.7
    // points are spent and 10 earned (the server keeps hundredths of a point).
    paidOrder(10);
    const LoyaltySettled online = waitOrThrow(settlement.settle({"cust-demo", 30, LoyaltyFlags{}}));
    EXPECT_EQ(online.redeem, LoyaltySettled::Step::sent);
    EXPECT_EQ(online.award, LoyaltySettled::Step::sent);
    EXPECT_EQ(online.pointsAwarded, QStringLiteral("10"));
    EXPECT_EQ(online.newBalance, 22.7);
    for (const DiagEntry &entry : m_terminal->diagnostics.entries())
        EXPECT_NE(entry.category, QStringLiteral("loyalty")) << entry.message.toStdString();
}

} // namespace
