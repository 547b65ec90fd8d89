/*
 * Drives the payment dialog with simulated clicks over an order service and its database, and
 * checks that pressing the pay button again after a failure does not store the order, payment or
 * tip twice. The dialog reaches the service through a set of callbacks; finishing, clearing the
 * cart and listing staff are replaced by small fakes. The work runs asynchronously, so the test
 * waits for the dialog to become idle, then for its answer, and only then reads the stored rows.
 */
#include "PaymentDialogFixture.h"

#include "fixtures/OrderServiceFixture.h"

#include <QJsonArray>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

// The dialog over the real order service and store: a cart paid with a
// discount and a tip, where finishing fails once and the cashier presses again.
class PaymentWithOrderServiceTest : public OrderServiceFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the product added next needs what it sets up.
        OrderServiceFixture::SetUp();
        addProduct(QStringLiteral("p1"), 12.0);
        window = std::make_unique<QWidget>();
        window->resize(1366, 768);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        inputs = std::make_shared<paytest::FakeInputs>();
        inputs->value.auth = paytest::cashier();
        inputs->value.auth.tenantId = kTenant;
        // Two of p1 at 12.00 give the cart total of 24.00 that the sums in the test start from.
        inputs->value.cart = paytest::cartOf({line(QStringLiteral("p1"), 12.0, 2)});
        inputs->value.methods = {QStringLiteral("CASH")};
    }
    void TearDown() override
    {
        // The pointer is null if the test ended before a dialog was opened or if the dialog is
        // already gone. The window is destroyed before the base fixture, since the callbacks refer
        // to the order service without owning it.
        if (dialog)
            dialog->closeWith(std::nullopt);
        QTest::qWait(250);
        window.reset();
        OrderServiceFixture::TearDown();
    }

    PaymentActions actions()
    {
        PaymentActions a;
        // The lambdas capture this reference by reference, which binds them to the service object
        // itself and not to the local name, so they stay valid after this method returns for as
        // long as the service lives.
        OrderService &service = *orders;
        a.createOrder = [&service](CartState cart, QString cashier, QString tenant, QString waiter,
                                   QString waiterName, double serviceCharge) {
            return service.createOrder(std::move(cart), std::move(cashier), std::move(tenant),
                                       std::move(waiter), std::move(waiterName), serviceCharge);
        };
        a.applyOrderDiscount = [&service](QString id, double amount) {
            return service.applyOrderDiscount(std::move(id), amount);
        };
        a.addPayment = [&service](QString paymentId, QString method, QString orderId,
                                  std::optional<QString> reference, double amount) {
            return service.addPayment(std::move(paymentId), std::move(method), std::move(orderId),
                                      std::move(reference), amount);
        };
        a.queueTips = [&service](QString clientId, OrderEntity order, QList<TipSplit> splits) {
            return service.queueTips(std::move(clientId), std::move(order), std::move(splits));
        };
        // Finishing prints; here it fails once, then succeeds without printing.
        a.finalizePayment = [this](HardwareConfig, bool, bool, OrderEntity, bool, double,
                                   RestaurantSettings) -> QCoro::Task<Result<>> {
            // Counted before the check, so call 1 fails and call 2 succeeds.
            ++finishCalls;
            if (finishCalls == 1)
                co_return Failure{FailureKind::unexpected, QStringLiteral("Printer jammed")};
            co_return Result<>{};
        };
        a.readOrder = [&service](QString id) { return service.getOrderById(std::move(id)); };
        a.clearCart = [] {};
        // With no staff listed, the recipient of the tip cannot come from this list.
        a.staff = []() -> QCoro::Task<QList<StaffMember>> { co_return QList<StaffMember>{}; };
        return a;
    }

    // Runs pending events first, so that changes to the dialog have taken effect, and searches
    // anew on each call instead of keeping a pointer. Gives null if no button has that name.
    QPushButton *button(const QString &name) const
    {
        QApplication::processEvents();
        return dialog->findChild<QPushButton *>(name);
    }

    std::unique_ptr<QWidget> window;
    std::shared_ptr<paytest::FakeInputs> inputs;
    QPointer<AppDialog> dialog;
    // Collects each answer of the dialog, so that a second one would show up in the comparison.
    QList<std::optional<bool>> answers;
    int finishCalls = 0;
};

TEST_F(PaymentWithOrderServiceTest, ARetryAfterAFailedFinishRecordsEverythingOnce)
{
    showPaymentDialog(
            window.get(), std::nullopt, [this](std::optional<bool> paid) { answers << paid; },
            PaymentDialogDeps{inputs, actions()});
    dialog = paytest::openDialogNamed(QStringLiteral("paymentDialog"));
    ASSERT_TRUE(dialog);
    auto *modal = qobject_cast<PaymentDialog *>(dialog->content());
    auto *discount = dialog->findChild<QLineEdit *>(QStringLiteral("paymentDiscount"));
    QTest::keyClicks(discount, QStringLiteral("4"));
    // Lets the dialog react to each input before the next control is looked up.
    QApplication::processEvents();
    QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("tipSwitch")), Qt::LeftButton);
    QApplication::processEvents();
    QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("tipPercent10")), Qt::LeftButton);
    // The tip is 10 % of the 24.00 before the discount; from 20.00 it would be 2.00 and the total
    // 22.00.
    EXPECT_DOUBLE_EQ(modal->figures().grandTotal(), 22.40); // 24 - 4 + 2.40

    QTest::mouseClick(button(QStringLiteral("paymentCompleteAndPrint")), Qt::LeftButton);
    // A failed finish leaves the dialog open without an answer, so the wait is for the end of the
    // busy state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !modal->isBusy(); }, 5000));
    EXPECT_EQ(modal->errorText(), QStringLiteral("Printer jammed"));
    QTest::mouseClick(button(QStringLiteral("paymentCompleteAndPrint")), Qt::LeftButton);
    // Success closes the dialog, so from here on the test relies on the answers and the database
    // and no longer touches modal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 5000));
    EXPECT_EQ(answers, QList<std::optional<bool>>{true});

    const QList<OrderEntity> stored = waitOrThrow(db->orders().select(Query{}));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_DOUBLE_EQ(stored[0].discountAmount(), 4.0);
    // 24.00 less the discount of 4.00; the tip of 2.40 is in neither the order's total nor its
    // paid amount.
    EXPECT_DOUBLE_EQ(stored[0].totalAmount(), 20.0);
    EXPECT_DOUBLE_EQ(stored[0].paidAmount(), 20.0);
    EXPECT_EQ(stored[0].status(), QStringLiteral("PAID"));
    const QList<PaymentEntity> payments = waitOrThrow(db->payments().select(Query{}));
    ASSERT_EQ(payments.size(), 1);
    EXPECT_DOUBLE_EQ(payments[0].amount(), 20.0);
    int paymentEntries = 0;
    int tipEntries = 0;
    for (const SyncQueueEntity &entry : rows()) {
        // Each comparison adds 1 or 0, so an entry queued again by the second press would make the
        // count 2.
        paymentEntries += entry.entityType() == QStringLiteral("payment");
        tipEntries += entry.entityType() == QStringLiteral("tip");
    }
    EXPECT_EQ(paymentEntries, 1);
    EXPECT_EQ(tipEntries, 1);
    // Shows that the second press really ran finishing again, so the single rows above are not
    // just the result of a skipped retry.
    EXPECT_EQ(finishCalls, 2);
}
