// A stored order of a loyalty customer paid in two parts from the order's
// detail, against the demo back end: the points it earns are stored with the
// payment that makes it paid, and reach the customer's balance once.
#include "fixtures/DemoOrdersTest.h"

#include "core/loyalty/LoyaltyRepository.h"
#include "core/loyalty/LoyaltySettlement.h"
#include "features/payment/PaymentDialogDeps.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

class StoredOrderLoyaltyDemo : public DemoOrdersTest
{
protected:
    // The customer's balance as the server keeps it.
    double balance()
    {
        LoyaltyRepository repository(m_terminal->api);
        const Result<QList<LoyaltyCustomer>> listed =
                waitOrThrow(repository.listCustomers(QStringLiteral("kamran")));
        EXPECT_TRUE(listed);
        EXPECT_EQ(listed ? listed.value().size() : 0, 1);
        return listed && !listed.value().isEmpty() ? listed.value().first().points : -1;
    }
    // One sync cycle, and the sending of the settlements it starts.
    void cycle()
    {
        waitOrThrow(m_terminal->service->syncNow());
        ASSERT_TRUE(QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 10000));
    }
    QList<LoyaltySettlementRow> settlements()
    {
        return waitOrThrow(m_terminal->db.loyaltySettlements().select(Query{}));
    }
};

TEST_F(StoredOrderLoyaltyDemo, TheAwardIsStoredWithThePaymentThatPaysTheOrderAndCountsOnce)
{
    ASSERT_EQ(demo.request("POST", "/control/loyalty/config", QJsonObject{{"earned", 2}}).status,
              200);
    // Sends what the terminal owes after each cycle, as the program's does.
    LoyaltySettlement settlement(m_terminal->db, m_terminal->api, *m_terminal->service,
                                 m_terminal->network, m_terminal->diagnostics, m_terminal->events);
    m_terminal->network.kinds = {QStringLiteral("wifi")};
    const double before = balance();
    ASSERT_DOUBLE_EQ(before, 95);

    // Ten bottles of water at 1 ₼ at a table for the seeded customer, stored
    // and paid later from the order's detail.
    CartItem water;
    water.product = CartProduct{.id = QStringLiteral("prd_water"),
                                .tenantId = QStringLiteral("tnt_demo_0001"),
                                .categoryId = QStringLiteral("cat_drinks"),
                                .name = QStringLiteral("Su 0.5"),
                                .price = 1};
    water.quantity = 10;
    CartState cart;
    cart.items = {water};
    cart.tableId = QStringLiteral("tbl_salon_1");
    cart.customerId = QStringLiteral("cus_demo_kamran");
    const Result<OrderEntity> created =
            waitOrThrow(m_orders->createOrder(cart, "usr", "tnt_demo_0001", "usr", "Orxan", 0));
    ASSERT_TRUE(created);
    const OrderEntity order = created.value();
    ASSERT_NO_FATAL_FAILURE(cycle());

    // The dialog's payment action as paymentActionsOver makes it, then as the
    // order's detail has it.
    PaymentActions actions;
    actions.addPayment = [this](QString paymentId, QString method, QString orderId,
                                std::optional<QString> reference, double amount) {
        return m_orders->addPayment(paymentId, method, orderId, reference, amount);
    };
    awardLoyaltyWithPayment(actions, *m_orders, order, LoyaltyFlags{});

    // The first part leaves the order open: nothing is owed yet.
    ASSERT_TRUE(waitOrThrow(actions.addPayment(newUuid(), "CASH", order.id(), {}, 4)));
    EXPECT_TRUE(settlements().isEmpty());
    ASSERT_NO_FATAL_FAILURE(cycle());
    EXPECT_DOUBLE_EQ(balance(), before);

    // The second pays it: the award is stored with that payment, before anything is sent.
    const QString closing = newUuid();
    ASSERT_TRUE(waitOrThrow(actions.addPayment(closing, "CARD", order.id(), {}, 6)));
    QList<LoyaltySettlementRow> owed = settlements();
    ASSERT_EQ(owed.size(), 1);
    EXPECT_EQ(owed.first().id(), QStringLiteral("award:") + order.id());
    EXPECT_EQ(owed.first().kind(), QStringLiteral("award"));
    EXPECT_EQ(owed.first().customerId(), QStringLiteral("cus_demo_kamran"));
    EXPECT_EQ(owed.first().points(), 0);
    const QString key = owed.first().idempotencyKey();

    // That payment again (a retry after a lost answer) and one more on the
    // paid order store no second award.
    ASSERT_TRUE(waitOrThrow(actions.addPayment(closing, "CARD", order.id(), {}, 6)));
    ASSERT_TRUE(waitOrThrow(actions.addPayment(newUuid(), "CASH", order.id(), {}, 1)));
    owed = settlements();
    ASSERT_EQ(owed.size(), 1);
    EXPECT_EQ(owed.first().idempotencyKey(), key);

    // The cycle that brings the payments sends the award: 10 ₼ at 2 points a manat.
    ASSERT_NO_FATAL_FAILURE(cycle());
    owed = settlements();
    ASSERT_EQ(owed.size(), 1);
    EXPECT_EQ(owed.first().status(), QStringLiteral("sent"));
    EXPECT_DOUBLE_EQ(balance(), before + 20);

    // Later cycles send nothing more.
    ASSERT_NO_FATAL_FAILURE(cycle());
    EXPECT_DOUBLE_EQ(balance(), before + 20);
    for (const DiagEntry &entry : m_terminal->diagnostics.entries())
        EXPECT_NE(entry.category, QStringLiteral("loyalty")) << entry.message.toStdString();
}

} // namespace
