#include "CheckoutFixture.h"
#include "fixtures/OwnerServices.h"
#include "core/app/TerminalServices.h"

#include "fixtures/DialogOnScreen.h"

#include "features/payment/PaymentDialog.h"
#include "features/payment/PaymentDialogDeps.h"

#include <QPushButton>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

// A cart paid straight from the cart panel, through the real payment dialog
// over the fixture's order service and kitchen send, with the kitchen and the
// receipt printer as loopback listeners.
class PayFromCartTest : public CheckoutFixture
{
protected:
    // What the payment dialog reads: the fixture's sign-in, cart and settings.
    class Inputs : public PaymentInputsSource
    {
    public:
        explicit Inputs(PayFromCartTest &test)
            : m_test(test)
        {
        }
        PaymentInputs current() const override
        {
            PaymentInputs inputs;
            inputs.auth = m_test.auth;
            inputs.cart = m_test.holder->state();
            inputs.settings = m_test.restaurant;
            inputs.methods = {QStringLiteral("CASH"), QStringLiteral("CARD")};
            return inputs;
        }
        bool networkUp() const override { return false; }
        HardwareConfig hardware() const override
        {
            return TerminalServices::current().hardwareConfig().state();
        }

    private:
        PayFromCartTest &m_test;
    };

    void SetUp() override
    {
        CheckoutFixture::SetUp();
        auth.canAcceptPaymentGrant = true;
        restaurant = settings(true);
    }

    // Kitchen tickets to `kitchen`, receipts (and the drawer) to `receipts`.
    void printers(const FakeRawPrinter &kitchen, const FakeRawPrinter &receipts)
    {
        HardwareConfig config;
        config.printerMode = PrinterMode::usb;
        config.kitchenPrinterTarget = networkTarget(kitchen);
        config.printerTarget = networkTarget(receipts);
        setHardware(config);
    }

    // The panel's Payment with the real dialog; `finishFailures` finishings
    // fail before the real one runs.
    CheckoutDeps payingDeps(int finishFailures)
    {
        CheckoutDeps d = deps();
        d.openPayment = [this, finishFailures](QWidget *context, PaidCartLoyalty loyalty,
                                               std::function<void(std::optional<bool>)> done) {
            PaymentActions actions = paymentActionsOver(
                    *orders, *send, *holder, paymentServicesOf(TerminalServices::current()));
            recordLoyaltyWithPayment(actions, *orders, std::move(loyalty));
            auto failuresLeft = std::make_shared<int>(finishFailures);
            actions.finalizePayment =
                    [failuresLeft, real = actions.finalizePayment](
                            HardwareConfig hardware, bool cash, bool online, OrderEntity order,
                            bool print, double tip,
                            RestaurantSettings settings) -> QCoro::Task<Result<>> {
                if (*failuresLeft > 0) {
                    --*failuresLeft;
                    co_return Failure{FailureKind::unexpected, QStringLiteral("Printer jammed")};
                }
                co_return co_await real(std::move(hardware), cash, online, std::move(order), print,
                                        tip, std::move(settings));
            };
            showPaymentDialog(
                    context, std::nullopt, std::move(done),
                    PaymentDialogDeps{std::make_shared<Inputs>(*this), std::move(actions)});
        };
        return d;
    }

    // Opens Payment, presses `button` (twice in quick succession when
    // `doublePress`) until the dialog closes, at most `presses` rounds.
    void payWith(CheckoutDeps d, const QString &button, int presses, bool doublePress = false)
    {
        bool finished = false;
        cartPanelActions(std::move(d)).pay(panel.get(), [&finished] { finished = true; });
        AppDialog *dialog = dialogOnScreen(3000, QStringLiteral("paymentDialog"));
        ASSERT_TRUE(dialog);
        const QPointer<AppDialog> open(dialog);
        auto *modal = qobject_cast<PaymentDialog *>(dialog->content());
        for (int round = 0; round < presses && open; ++round) {
            QApplication::processEvents();
            auto *press = dialog->findChild<QPushButton *>(button);
            ASSERT_TRUE(press);
            QTest::mouseClick(press, Qt::LeftButton);
            if (doublePress)
                QTest::mouseClick(press, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !open || !modal->isBusy(); }, 10000));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
        settle([] { return detachedTasksRunning() == 0; });
    }

    int payments() { return count("payments"); }
};

// Paid at once, the cart's lines reach the kitchen on one ticket, and the
// receipt prints as before; a finishing that failed and was pressed again,
// or a double press, prints nothing more in the kitchen.
TEST_F(PayFromCartTest, LinesOfAPaidCartGoToTheKitchenOnce)
{
    struct Case
    {
        const char *name;
        QString button;
        int finishFailures;
        bool doublePress;
        bool receipt;
    };
    const QList<Case> cases{
            {"complete and print", "paymentCompleteAndPrint", 0, false, true},
            {"complete without receipt, pressed twice", "paymentComplete", 0, true, false},
            {"finishing failed once, pressed again", "paymentCompleteAndPrint", 1, false, true},
            {"keypad apply", "keypadApply", 0, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renew();
        FakeRawPrinter kitchen;
        FakeRawPrinter receipts;
        printers(kitchen, receipts);
        holder->setOrderType("TAKEAWAY");
        putLines({line("hot", 2.0, 2.0), line("salad", 4.0)});

        payWith(payingDeps(c.finishFailures), c.button, c.finishFailures + 1, c.doublePress);

        ASSERT_EQ(count("orders"), 1);
        const OrderEntity paid = allOrders().first();
        EXPECT_EQ(paid.status(), "PAID");
        EXPECT_EQ(payments(), 1);
        EXPECT_TRUE(holder->state().isEmpty());
        EXPECT_EQ(toastText(), QStringLiteral("✓ Order completed"));
        EXPECT_EQ(ticketsOn(kitchen, {"hot", "salad"}), QStringList{"hot,salad"});
        EXPECT_EQ(sentProducts(paid.id()), (QStringList{"hot", "salad"}));
        bool receiptPrinted = false;
        for (const QByteArray &bytes : receipts.connections())
            receiptPrinted = receiptPrinted || bytes.contains("Name hot");
        EXPECT_EQ(receiptPrinted, c.receipt);
    }
}

// Without automatic kitchen tickets a paid cart prints nothing in the kitchen
// and never passes through preparation.
TEST_F(PayFromCartTest, NothingGoesToTheKitchenWithoutAutomaticTickets)
{
    FakeRawPrinter kitchen;
    FakeRawPrinter receipts;
    printers(kitchen, receipts);
    restaurant = settings(false);
    holder->setOrderType("TAKEAWAY");
    putLines({line("hot", 2.0)});

    payWith(payingDeps(0), QStringLiteral("paymentCompleteAndPrint"), 1);

    ASSERT_EQ(count("orders"), 1);
    const OrderEntity paid = allOrders().first();
    EXPECT_EQ(paid.status(), "PAID");
    EXPECT_TRUE(kitchen.connections().isEmpty());
    EXPECT_TRUE(sentProducts(paid.id()).isEmpty());
    for (const SyncQueueEntity &entry : rows())
        EXPECT_FALSE(entry.payload().contains("PREPARING")) << entry.payload().toStdString();
}
