// The points of a paid order as the demo back end awards them and as the
// loyalty screens read them back: the balance, the tier and the history row
// agree to the hundredth, and the screens' settings stay the managers'.
#include "fixtures/DemoOrdersTest.h"

#include "core/loyalty/LoyaltySettlement.h"
#include "core/loyalty/LoyaltyPoints.h"
#include "core/loyalty/LoyaltyRepository.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using LoyaltyPointsDemo = DemoOrdersTest;

TEST_F(LoyaltyPointsDemo, TheAwardTheBalanceAndTheHistoryRowAgree)
{
    ASSERT_EQ(demo.request("POST", "/control/loyalty/config", QJsonObject{{"earned", 1.5}}).status,
              200);
    SyncService &sync = *m_terminal->service;
    LoyaltySettlement settlement(m_terminal->db, m_terminal->api, sync, m_terminal->network,
                                 m_terminal->diagnostics, m_terminal->events);
    // The seeded customer of 95 points buys 42.70 ₼ of water (1 ₼ a bottle).
    CartItem water;
    water.product = CartProduct{.id = QStringLiteral("prd_water"),
                                .tenantId = QStringLiteral("tnt_demo_0001"),
                                .categoryId = QStringLiteral("cat_drinks"),
                                .name = QStringLiteral("Su 0.5"),
                                .price = 1};
    water.quantity = 42.7;
    CartState cart;
    cart.items = {water};
    cart.orderType = QStringLiteral("TAKEAWAY");
    cart.customerId = QStringLiteral("cus_demo_kamran");
    const Result<OrderEntity> created =
            waitOrThrow(m_orders->createOrder(cart, "usr", "tnt_demo_0001", "usr", "Orxan", 0));
    ASSERT_TRUE(created);
    ASSERT_TRUE(
            waitOrThrow(m_orders->addPayment(newUuid(), "CASH", created.value().id(), {}, 42.7)));
    m_terminal->network.kinds = {QStringLiteral("wifi")};
    const LoyaltySettled settled =
            waitOrThrow(settlement.settle({"cus_demo_kamran", 0, LoyaltyFlags{}}));
    ASSERT_EQ(settled.award, LoyaltySettled::Step::sent);
    EXPECT_EQ(settled.pointsAwarded, QStringLiteral("64.05"));
    EXPECT_EQ(settled.newBalance, 159.05);

    LoyaltyRepository repository(m_terminal->api);
    const Result<QList<LoyaltyCustomer>> listed = waitOrThrow(repository.listCustomers("kamran"));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed.value().size(), 1);
    const LoyaltyCustomer kamran = listed.value().first();
    EXPECT_DOUBLE_EQ(kamran.points, 159.05);
    EXPECT_EQ(LoyaltyPoints::whole(kamran.points), 159);
    EXPECT_EQ(kamran.tier, "SILVER");
    EXPECT_EQ(kamran.visitsCount, 1);
    EXPECT_DOUBLE_EQ(kamran.totalSpent, 42.7);

    LoyaltyConfig config = LoyaltyConfig::builtIn();
    config.pointsPerManatEarned = 1.5;
    const Result<QList<LoyaltyHistoryEntry>> history =
            waitOrThrow(repository.getCustomerHistory(kamran.id, config));
    ASSERT_TRUE(history);
    ASSERT_EQ(history.value().size(), 1);
    EXPECT_DOUBLE_EQ(history.value().first().points, 64.05);
    EXPECT_EQ(LoyaltyPoints::whole(history.value().first().points), 64);
    EXPECT_TRUE(history.value().first().description.endsWith(QStringLiteral(" — 42.70₼ ödəniş")))
            << history.value().first().description.toStdString();

    // What a point is worth when spent is a rate of its own, not the earning
    // rate: the selling screen values points at the seeded ten a manat.
    const QJsonValue features = waitOrThrow(m_terminal->api.get("/tenants/me/features"));
    const LoyaltyFlags flags =
            FeatureFlags::fromJson(features.toObject().value("data").toObject()).loyalty;
    EXPECT_DOUBLE_EQ(flags.pointsPerManat, 10);

    // The waiter may not read the programme's settings: an error, not the built-in rate.
    const Result<LoyaltyConfig> refused = waitOrThrow(repository.getConfig());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().kind, FailureKind::refused);
}

} // namespace
