/*
 * Exercises the payment dialog from press to stored result: how the bill is worked out, when a
 * payment is refused, and what a retry may repeat. The tests set the fixture's fakes, open the
 * dialog, press its buttons and then compare the shown texts with the recorded calls. Between them
 * they pin down the sequence of a payment: checks come first and write nothing, then the order is
 * made, then the bank or the record, the tips and the finishing step. A step that succeeded is not
 * run again after a later one fails. Some tests also save pictures, which are kept but not
 * compared.
 */
#include "PaymentDialogFixture.h"

#include "fixtures/ShownTexts.h"
#include "orders/Money.h"
#include "core/app/TerminalServices.h"
#include "core/settings/SettingsService.h"
#include "platform/i18n/keys/item.h"
#include "platform/i18n/keys/pay.h"
#include "platform/i18n/keys/payment.h"

#include <QCheckBox>
#include <QCoroTask>
#include <QProgressBar>

using namespace velmora::platform;
using namespace velmora::pos;

using namespace paytest;

namespace {
// Written out in Azerbaijani instead of being looked up by key, so the comparisons hold only while
// the dialog speaks that language.
const QString kBankCancelled = QStringLiteral("Ödəniş kassir tərəfindən ləğv edildi.");
const QString kBankFailed = QStringLiteral("Ödəniş uğursuz oldu və ya vaxtı keçdi.");
} // namespace

// The tolerance is one cent: against a bill of 10.00, a tendered 9.99 passes and 9.98 does not.
TEST_F(PaymentDialogTest, CashOneCentShortIsAcceptedAndTwoCentsShortRefused)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("paymentTendered"))->text(), QStringLiteral("10.00"));
    EXPECT_EQ(text(QStringLiteral("paymentGrandTotal")), QStringLiteral("10.00 ₼"));

    type(QStringLiteral("paymentTendered"), QStringLiteral("9.98"));
    tap(QStringLiteral("paymentCompleteAndPrint"));
    EXPECT_EQ(modal->errorText(), t(tr::paymentNotComplete));
    EXPECT_TRUE(shown(QStringLiteral("paymentError")));
    EXPECT_FALSE(modal->isBusy());
    // The refusal comes before the first write, so there is no order left over to clean up.
    EXPECT_EQ(orders.created, 0);

    type(QStringLiteral("paymentTendered"), QStringLiteral("9.99"));
    tap(QStringLiteral("paymentComplete"));
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(answers, QList<std::optional<bool>>{true});
    EXPECT_EQ(orders.created, 1);
    ASSERT_EQ(orders.payments.size(), 1);
    EXPECT_EQ(orders.payments[0].method, QStringLiteral("CASH"));
    // The record holds the bill of 10.00 and not the 9.99 handed over.
    EXPECT_DOUBLE_EQ(orders.payments[0].amount, 10.0);
    EXPECT_FALSE(orders.payments[0].reference.has_value());
    // Finishing is told that this was cash, and the cart is cleared once, after a payment that
    // went through.
    EXPECT_EQ(orders.finalizedInCash, QList<bool>{true});
    EXPECT_EQ(orders.cartCleared, 1);
    EXPECT_TRUE(orders.tips.isEmpty()) << "no tips, no tip entry";
}

// The two fields read numbers differently. In the tendered field 10,00 is worth nothing, so no
// change is shown and the payment is refused, while 2,5 in the discount field means 2.50.
TEST_F(PaymentDialogTest, TheTenderedTextTakesNoCommaWhileTheDiscountDoes)
{
    ASSERT_TRUE(open());
    type(QStringLiteral("paymentTendered"), QStringLiteral("10,00"));
    EXPECT_FALSE(shown(QStringLiteral("paymentChange")));
    tap(QStringLiteral("paymentComplete"));
    EXPECT_EQ(modal->errorText(), t(tr::paymentNotComplete)) << "10,00 counts as 0";

    type(QStringLiteral("paymentDiscount"), QStringLiteral("2,5"));
    EXPECT_EQ(text(QStringLiteral("paymentDiscountAmount")), QStringLiteral("− 2.50 ₼"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("paymentTendered"))->text(), QStringLiteral("7.50"))
            << "a discount change resets the tendered text to the new total";

    // The bill is now 7.50, so 20 tendered gives 12.50 back. The keypad shows the text as typed,
    // without adding decimals.
    type(QStringLiteral("paymentTendered"), QStringLiteral("20"));
    EXPECT_EQ(text(QStringLiteral("paymentChange")), t(tr::paymentReturnToCustomer) + " 12.50 ₼");
    EXPECT_EQ(text(QStringLiteral("keypadDisplay")), QStringLiteral("20 ₼"));
}

// 150 % of 40.00 would be 60.00, but a discount stops at the bill itself. The total is then 0.00,
// which is refused until a tip gives the customer something to pay.
TEST_F(PaymentDialogTest, PercentDiscountIsCappedAndANothingToPayBillIsRefused)
{
    inputs->value.cart = cartOf({line(QStringLiteral("steak"), 40.0)});
    inputs->value.auth.role = QStringLiteral("MANAGER"); // may give the whole bill away
    ASSERT_TRUE(open());
    tap(QStringLiteral("paymentDiscountPercent"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("paymentDiscountLabel"))->text(),
              QStringLiteral("Endirim %"));
    type(QStringLiteral("paymentDiscount"), QStringLiteral("150"));
    EXPECT_DOUBLE_EQ(modal->figures().discount(), 40.0);
    EXPECT_EQ(text(QStringLiteral("paymentGrandTotal")), QStringLiteral("0.00 ₼"));
    tap(QStringLiteral("paymentCompleteAndPrint"));
    EXPECT_EQ(modal->errorText(), t(tr::paymentAmountTooSmall));
    EXPECT_EQ(orders.created, 0);

    // With a tip of 2.00 the payment goes through: 0 paid on the bill, the tip queued.
    tap(QStringLiteral("tipSwitch"));
    tap(QStringLiteral("tipModeAmount"));
    type(QStringLiteral("tipManualAmount"), QStringLiteral("2"));
    EXPECT_EQ(text(QStringLiteral("paymentGrandTotal")), QStringLiteral("2.00 ₼"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("paymentTendered"))->text(), QStringLiteral("2.00"));
    tap(QStringLiteral("paymentCompleteAndPrint"));
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(answers, QList<std::optional<bool>>{true});
    // The order receives the capped 40.0 in money, not the 150 that was typed.
    EXPECT_EQ(orders.discounts, QList<double>{40.0});
    ASSERT_EQ(orders.payments.size(), 1);
    // The tip is kept out of the payment record. The customer pays 2.00, yet the record says 0 for
    // the bill and the tip entry carries the 2.00.
    EXPECT_DOUBLE_EQ(orders.payments[0].amount, 0.0);
    ASSERT_EQ(orders.tips.size(), 1);
    // The client id is built on the id of the order, so the order must exist before its tips can
    // be queued.
    EXPECT_TRUE(orders.tips[0].clientId.startsWith(QStringLiteral("tip-local-1-")));
    ASSERT_EQ(orders.tips[0].splits.size(), 1);
    EXPECT_EQ(orders.tips[0].splits[0].recipientId, QStringLiteral("u-cashier"));
    EXPECT_DOUBLE_EQ(orders.tips[0].splits[0].amount, 2.0);
}

TEST_F(PaymentDialogTest, AnOrderPaidInFullIsRefusedAndTheFreshOrderIsFollowed)
{
    // The opener's copy owes 30.00; the store says 10.00 was paid meanwhile.
    orders.storedCopy = storedOrder(QStringLiteral("o-7"), 30.0, 10.0);
    ASSERT_TRUE(open(storedOrder(QStringLiteral("o-7"), 30.0, 0.0)));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return text(QStringLiteral("paymentGrandTotal")) == QStringLiteral("20.00 ₼");
    }));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("paymentTendered"))->text(), QStringLiteral("20.00"));
    dialog->closeWith(std::nullopt);
    ASSERT_TRUE(waitClosed());
    // Without this the next waitClosed() would return at once on the answer of the first dialog.
    answers.clear();

    // With nothing found in the store the dialog stays with the copy it was opened with. That one
    // owes 25.00 less 25.00, so there is nothing to pay.
    orders.storedCopy.reset();
    ASSERT_TRUE(open(storedOrder(QStringLiteral("o-8"), 25.0, 25.0)));
    tap(QStringLiteral("paymentCompleteAndPrint"));
    EXPECT_EQ(modal->errorText(), t(tr::paymentAmountTooSmall));
    EXPECT_TRUE(orders.paymentCalls.isEmpty());
}

// The charge is taken on the lines before their discounts: 10 % of 50.00 is 5.00, and 45.00 plus
// 5.00 makes the bill of 50.00. Taken after the discounts it would be 4.50 and the bill 49.50.
TEST_F(PaymentDialogTest, TheCartsServiceChargeGoesIntoTheBillAndTheNewOrder)
{
    // Lines of 50.00 before their discounts, 45.00 after; 10 % service charge.
    inputs->value.cart = cartOf({line(QStringLiteral("plov"), 25.0, 2, 10)});
    inputs->value.settings.serviceChargePercent = 10;
    ASSERT_TRUE(open());
    EXPECT_EQ(text(QStringLiteral("paymentGrandTotal")), QStringLiteral("50.00 ₼"));
    tap(QStringLiteral("paymentCompleteAndPrint"));
    ASSERT_TRUE(waitClosed());
    // The charge is also handed over on its own, so the new order can store it apart from its
    // lines.
    EXPECT_EQ(orders.serviceCharges, QList<double>{5.0});
    ASSERT_EQ(orders.payments.size(), 1);
    EXPECT_DOUBLE_EQ(orders.payments[0].amount, 50.0);
}

TEST_F(PaymentDialogTest, TheCartsDeliveryFeeIsAskedForOnceAndPaid)
{
    // A kebab of 12.00 delivered for a fee of 3.00; with a 10 % service
    // charge on the lines as well.
    struct Case
    {
        double servicePercent;
        QString bill;
        double paid;
    };
    for (const Case &c :
         {Case{0, QStringLiteral("15.00 ₼"), 15.0}, Case{10, QStringLiteral("16.20 ₼"), 16.2}}) {
        SCOPED_TRACE(c.servicePercent);
        // Only the stored payments are emptied between the passes, as the size check below expects
        // exactly one.
        orders.payments.clear();
        inputs->value.cart = cartOf({line(QStringLiteral("kebab"), 12.0, 1, 0)});
        inputs->value.cart.orderType = QStringLiteral("DELIVERY");
        inputs->value.cart.deliveryFee = 3.0;
        inputs->value.settings.serviceChargePercent = c.servicePercent;
        ASSERT_TRUE(open());
        EXPECT_EQ(text(QStringLiteral("paymentGrandTotal")), c.bill);
        tap(QStringLiteral("paymentCompleteAndPrint"));
        ASSERT_TRUE(waitClosed());
        ASSERT_EQ(orders.payments.size(), 1);
        EXPECT_DOUBLE_EQ(orders.payments[0].amount, c.paid);
        answers.clear();
    }
}

// The connection decides what can be picked, not what is already picked. Offline, a tap on the
// card leaves cash chosen and explains why; a card chosen while online survives the loss of the
// connection and is used to pay.
TEST_F(PaymentDialogTest, OfflineOnlyCashCanBeChosen)
{
    inputs->value.connection = ConnectionStatus::offline;
    ASSERT_TRUE(open());
    EXPECT_TRUE(shown(QStringLiteral("paymentOfflineWarning")));
    auto *card = find<PayChip>(QStringLiteral("paymentMethod_CARD"));
    EXPECT_TRUE(card->dimmed());
    EXPECT_FALSE(find<PayChip>(QStringLiteral("paymentMethod_CASH"))->dimmed());

    tap(QStringLiteral("paymentMethod_CARD"));
    EXPECT_EQ(modal->figures().method, QStringLiteral("CASH"));
    EXPECT_TRUE(shown(QStringLiteral("paymentMethodNotice")));
    EXPECT_EQ(text(QStringLiteral("paymentMethodNotice")),
              t(tr::paymentCard) + QLatin1Char(' ') + t(tr::paymentMethodNeedsInternetSuffix));
    EXPECT_FALSE(modal->errorText().has_value()) << "the notice is not the error area";
    // The notice stays three seconds; the test reads its timer, then runs it short.
    auto *noticeTimer = modal->findChild<QTimer *>(QStringLiteral("paymentNoticeTimer"));
    ASSERT_TRUE(noticeTimer);
    EXPECT_TRUE(noticeTimer->isActive());
    EXPECT_TRUE(noticeTimer->isSingleShot());
    EXPECT_EQ(noticeTimer->interval(), 3000);
    settle();
    EXPECT_TRUE(shown(QStringLiteral("paymentMethodNotice")));
    // Starting the running timer again replaces its three seconds with 1 ms, so the hiding is
    // tested without the wait.
    noticeTimer->start(1);
    EXPECT_TRUE(
            QTest::qWaitFor([&] { return !shown(QStringLiteral("paymentMethodNotice")); }, 1500));

    // Back online, the card is chosen; going offline again keeps it and pays by card.
    inputs->change([](PaymentInputs &v) { v.connection = ConnectionStatus::online; });
    EXPECT_FALSE(shown(QStringLiteral("paymentOfflineWarning")));
    tap(QStringLiteral("paymentMethod_CARD"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("paymentAmountLabel"))->text(),
              t(tr::paymentAmountLabel));
    // A server that is down dims the card just as being offline does.
    inputs->change([](PaymentInputs &v) { v.connection = ConnectionStatus::serverDown; });
    EXPECT_TRUE(find<PayChip>(QStringLiteral("paymentMethod_CARD"))->dimmed());
    EXPECT_EQ(modal->figures().method, QStringLiteral("CARD"));
    tap(QStringLiteral("paymentCompleteAndPrint"));
    ASSERT_TRUE(waitClosed());
    ASSERT_EQ(orders.payments.size(), 1);
    EXPECT_EQ(orders.payments[0].method, QStringLiteral("CARD"));
    EXPECT_EQ(orders.finalizedInCash, QList<bool>{false});
}

// The order is made before the bank is asked, and the payment is recorded only after the bank has
// said yes. A cancelled or unanswered bank dialog thus leaves an order without a payment, and the
// next press carries on with that order.
TEST_F(PaymentDialogTest, AnOnlineBankPaymentCancelledOrFailedKeepsTheDialogOpen)
{
    ASSERT_TRUE(open());
    tap(QStringLiteral("paymentMethod_PASHABANK"));
    orders.bankAnswer = PashaBankResult::cancelled(std::nullopt);
    tap(QStringLiteral("paymentCompleteAndPrint"));
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(modal->errorText(), kBankCancelled);
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("paymentCancel"))->isEnabled());
    // Not even an attempt to record: without a success from the bank addPayment is not called.
    EXPECT_TRUE(orders.paymentCalls.isEmpty());
    EXPECT_EQ(orders.created, 1) << "the order stays written";

    orders.bankAnswer = std::nullopt; // the bank dialog went away unanswered
    tap(QStringLiteral("paymentCompleteAndPrint"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(modal->errorText(), kBankFailed);

    // Paid at the bank: recorded with its transaction id, once; the order was made once.
    orders.bankAnswer = PashaBankResult::success(QStringLiteral("tx-77"));
    tap(QStringLiteral("paymentCompleteAndPrint"));
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(orders.created, 1);
    ASSERT_EQ(orders.payments.size(), 1);
    EXPECT_EQ(orders.payments[0].method, QStringLiteral("PASHABANK"));
    EXPECT_EQ(orders.payments[0].reference, QStringLiteral("tx-77"));
    // One call for each press, since the first two brought no money. Once the bank has paid, a
    // retry must not ask it again.
    EXPECT_EQ(orders.bankCalls, 3);
}

// Follows the tendered text key by key. An empty text is displayed as 0, and a point typed into it
// becomes "0." so that the number stays readable.
TEST_F(PaymentDialogTest, TheKeypadEditsTheTenderedText)
{
    ASSERT_TRUE(open());
    tap(QStringLiteral("keypadClear"));
    EXPECT_EQ(text(QStringLiteral("keypadDisplay")), QStringLiteral("0 ₼"));
    tap(QStringLiteral("keypadPoint"));
    EXPECT_EQ(text(QStringLiteral("keypadDisplay")), QStringLiteral("0. ₼"));
    tap(QStringLiteral("keypadClear"));
    for (const char *key : {"keypadKey0", "keypadKey7"})
        tap(QString::fromLatin1(key));
    EXPECT_EQ(modal->figures().tendered, QStringLiteral("7")) << "a lone 0 gives way";
    tap(QStringLiteral("keypadBack"));
    // The second point is ignored and the 5 would be a third decimal, so the seven keys leave
    // 12.34. Against 10.00 that is 2.34 of change.
    for (const char *key : {"keypadKey1", "keypadKey2", "keypadPoint", "keypadKey3", "keypadPoint",
                            "keypadKey4", "keypadKey5"})
        tap(QString::fromLatin1(key));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("paymentTendered"))->text(), QStringLiteral("12.34"));
    EXPECT_EQ(text(QStringLiteral("paymentChange")), t(tr::paymentReturnToCustomer) + " 2.34 ₼");
    // This key fills in the whole bill with two decimals, while the quick amount below puts in its
    // plain number.
    tap(QStringLiteral("keypadFull"));
    EXPECT_EQ(modal->figures().tendered, QStringLiteral("10.00"));
    tap(QStringLiteral("paymentQuick50"));
    EXPECT_EQ(modal->figures().tendered, QStringLiteral("50"));
    tap(QStringLiteral("paymentMethod_CARD"));
    EXPECT_EQ(modal->figures().tendered, QStringLiteral("50")) << "a method change keeps the text";
    EXPECT_EQ(text(QStringLiteral("keypadLabel")), t(tr::payAmountLabel));
}

// Without the grant the payment buttons are hidden and the keypad's apply button is disabled.
// Printing the bill remains, but it needs an order that already exists, so for a cart the button
// is visible and disabled.
TEST_F(PaymentDialogTest, WithoutThePaymentPermissionOnlyTheBillCanBeTaken)
{
    inputs->value.auth = cashier(false);
    ASSERT_TRUE(open());
    EXPECT_TRUE(shown(QStringLiteral("paymentNoPermission")));
    EXPECT_FALSE(shown(QStringLiteral("paymentComplete")));
    EXPECT_FALSE(shown(QStringLiteral("paymentCompleteAndPrint")));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("keypadApply"))->isEnabled());
    auto *printOnly = find<QPushButton>(QStringLiteral("paymentPrintOnly"));
    EXPECT_TRUE(printOnly->isVisible());
    EXPECT_EQ(printOnly->text(), QStringLiteral("Çekə çıxar"));
    EXPECT_FALSE(printOnly->isEnabled()) << "the cart has no bill to print yet";
    savePng(QStringLiteral("payment-no-permission.png"));

    // The grant arriving while open brings the payment buttons.
    inputs->change([](PaymentInputs &v) { v.auth = cashier(true); });
    EXPECT_FALSE(shown(QStringLiteral("paymentNoPermission")));
    EXPECT_TRUE(shown(QStringLiteral("paymentCompleteAndPrint")));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("keypadApply"))->isEnabled());
    dialog->closeWith(std::nullopt);
    ASSERT_TRUE(waitClosed());
    answers.clear();

    inputs->value.auth = cashier(false);
    ASSERT_TRUE(open(storedOrder(QStringLiteral("o-9"), 18.0, 0.0)));
    tap(QStringLiteral("paymentPrintOnly"));
    ASSERT_TRUE(waitClosed());
    // Printing closes the dialog with false, the same answer as leaving unpaid, so the opener does
    // not take the order for settled.
    EXPECT_EQ(answers, QList<std::optional<bool>>{false});
    EXPECT_TRUE(orders.paymentCalls.isEmpty());
}

TEST_F(PaymentDialogTest, NobodySignedInIsToldSoAndNothingIsWritten)
{
    // Only the tenant is removed while the status still says authenticated. The missing tenant
    // alone is enough for the refusal, which comes before any order is made.
    inputs->value.auth.tenantId.reset();
    ASSERT_TRUE(open());
    tap(QStringLiteral("paymentCompleteAndPrint"));
    EXPECT_EQ(modal->errorText(), t(tr::paymentNotLoggedIn));
    EXPECT_FALSE(modal->isBusy());
    EXPECT_EQ(orders.created, 0);
}

// A failure after the order was made, then a second press: the payment is
// finished, not started again.
TEST_F(PaymentDialogTest, ARetryAfterAFailedRecordingWritesEverythingOnce)
{
    struct Case
    {
        const char *name;
        int failPayment;
        int failTips;
        int failFinalize;
        int paymentCalls; // addPayment is asked again only when it failed
        int tipCalls;
    };
    // The counts follow from the order of the steps: payment, tips, finishing. If the payment
    // fails it is asked for twice and the tips once; if the tips fail the payment is not repeated;
    // if finishing fails neither is.
    const Case cases[] = {
            {"payment record fails", 1, 0, 0, 2, 1},
            {"tip entry fails", 0, 1, 0, 1, 2},
            {"finishing fails", 0, 0, 1, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the records and counters of the previous case. The waitGone() that ends each pass
        // makes sure that no earlier dialog is still writing into them.
        orders = FakeOrders{};
        orders.failPayment = c.failPayment;
        orders.failTips = c.failTips;
        orders.failFinalize = c.failFinalize;
        answers.clear();
        ASSERT_TRUE(open());
        type(QStringLiteral("paymentDiscount"), QStringLiteral("1"));
        tap(QStringLiteral("tipSwitch"));
        tap(QStringLiteral("tipPercent10"));
        tap(QStringLiteral("paymentCompleteAndPrint"));
        ASSERT_TRUE(waitIdle());
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_EQ(modal->errorText(), QStringLiteral("Boom"));
        EXPECT_EQ(find<QLineEdit>(QStringLiteral("paymentDiscount"))->text(), QStringLiteral("1"))
                << "the inputs stay";

        tap(QStringLiteral("paymentCompleteAndPrint"));
        ASSERT_TRUE(waitClosed());
        EXPECT_EQ(answers, QList<std::optional<bool>>{true});
        EXPECT_EQ(orders.created, 1);
        EXPECT_EQ(orders.discounts, QList<double>{1.0});
        EXPECT_EQ(orders.paymentCalls.size(), c.paymentCalls);
        // The retry must reuse the id of the first attempt, since the id is what keeps a payment
        // from being stored twice. With a single call both ends of the list are the same entry.
        EXPECT_EQ(orders.paymentCalls.first().paymentId, orders.paymentCalls.last().paymentId);
        ASSERT_EQ(orders.payments.size(), 1);
        // A bill of 10.00 less the discount of 1.00. The tip of 1.00 is 10 % of the full 10.00;
        // taken on the discounted 9.00 it would be 0.90.
        EXPECT_DOUBLE_EQ(orders.payments[0].amount, 9.0);
        EXPECT_EQ(orders.tipCalls.size(), c.tipCalls);
        EXPECT_EQ(orders.tipCalls.first().clientId, orders.tipCalls.last().clientId);
        ASSERT_EQ(orders.tips.size(), 1);
        EXPECT_DOUBLE_EQ(orders.tips[0].splits[0].amount, 1.0)
                << "10 % of the bill before discount";
        EXPECT_EQ(orders.finalized, 1);
        EXPECT_EQ(orders.kitchenSends, QStringList{"local-1"}) << "before the payment, once";
        ASSERT_TRUE(waitGone());
    }
}

// A paid cart's new order goes to the kitchen before its payment is recorded;
// an order paid later was sent by whoever made it.
TEST_F(PaymentDialogTest, OnlyThePaidCartsNewOrderGoesToTheKitchen)
{
    {
        SCOPED_TRACE("the cart");
        // The first press gets as far as the kitchen and then fails on the payment. The second
        // press must finish the payment without sending the order again.
        orders.failPayment = 1;
        ASSERT_TRUE(open());
        tap(QStringLiteral("paymentComplete"));
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(orders.kitchenSends, QStringList{"local-1"});
        EXPECT_TRUE(orders.payments.isEmpty()) << "the payment failed after the kitchen send";
        tap(QStringLiteral("paymentComplete"));
        ASSERT_TRUE(waitClosed());
        EXPECT_EQ(orders.kitchenSends, QStringList{"local-1"});
        EXPECT_EQ(orders.payments.size(), 1);
        ASSERT_TRUE(waitGone());
    }
    {
        SCOPED_TRACE("an order");
        // The send recorded for the cart has to go, or the check for an empty list below would
        // fail.
        orders = FakeOrders{};
        answers.clear();
        ASSERT_TRUE(open(storedOrder(QStringLiteral("o-7"), 12.0, 0)));
        tap(QStringLiteral("paymentCompleteAndPrint"));
        ASSERT_TRUE(waitClosed());
        EXPECT_EQ(orders.payments.size(), 1);
        EXPECT_TRUE(orders.kitchenSends.isEmpty());
    }
}

// The discount is a step of its own after the order is made. When it fails, the order already
// exists, so the retry has to discount that order and not make another.
TEST_F(PaymentDialogTest, ARetryAfterTheDiscountFailedAppliesItOnceOnTheSameOrder)
{
    orders.failDiscount = 1;
    ASSERT_TRUE(open());
    type(QStringLiteral("paymentDiscount"), QStringLiteral("2"));
    tap(QStringLiteral("paymentCompleteAndPrint"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(modal->errorText(), QStringLiteral("Boom"));
    EXPECT_EQ(orders.created, 1);
    tap(QStringLiteral("paymentCompleteAndPrint"));
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(orders.created, 1);
    EXPECT_EQ(orders.discounts, QList<double>{2.0});
    ASSERT_EQ(orders.payments.size(), 1);
    // The payment takes the discounted bill, 10.00 less 2.00.
    EXPECT_DOUBLE_EQ(orders.payments[0].amount, 8.0);
}

TEST_F(PaymentDialogTest, ADoublePressPaysOnce)
{
    // Keeps the first call pending long enough for further presses to arrive while the payment is
    // under way. The whole payment still fits within the three seconds of waitClosed().
    orders.pauseMs = 150;
    ASSERT_TRUE(open());
    tap(QStringLiteral("paymentCompleteAndPrint"));
    EXPECT_TRUE(modal->isBusy());
    EXPECT_TRUE(shown(QStringLiteral("paymentBusy")));
    EXPECT_FALSE(shown(QStringLiteral("paymentCompleteAndPrint")));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("paymentCancel"))->isEnabled());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("paymentBack"))->isEnabled());
    tap(QStringLiteral("keypadApply"));
    // Calls the dialog directly and so bypasses its hidden and disabled buttons. The refusal of a
    // second payment has to come from pay() itself.
    modal->pay(true); // a press that slipped through
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(orders.created, 1);
    EXPECT_EQ(orders.paymentCalls.size(), 1);
    EXPECT_EQ(orders.finalized, 1);
}

// Finishing fails after the bank has already taken the money. The second press has to reuse that
// answer, so the bank is called once although the button is pressed twice.
TEST_F(PaymentDialogTest, TheBankIsNotChargedTwiceAndCollectsTheTips)
{
    orders.failFinalize = 1;
    ASSERT_TRUE(open());
    tap(QStringLiteral("paymentMethod_PASHABANK"));
    tap(QStringLiteral("tipSwitch"));
    tap(QStringLiteral("tipPercent20"));
    tap(QStringLiteral("paymentComplete"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(modal->errorText(), QStringLiteral("Boom"));
    tap(QStringLiteral("paymentComplete"));
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(orders.bankCalls, 1);
    // The bank collects 10.00 and a tip of 20 %, which is 2.00, in one amount of 12.00. The
    // payment record and the tip entry then split it again.
    EXPECT_EQ(orders.bankAmounts, QList<double>{12.0}) << "the bill plus the tips";
    ASSERT_EQ(orders.payments.size(), 1);
    EXPECT_DOUBLE_EQ(orders.payments[0].amount, 10.0) << "the record keeps the bill only";
    ASSERT_EQ(orders.tips.size(), 1);
    EXPECT_EQ(orders.tips[0].splits[0].paymentMethod, QStringLiteral("PASHABANK"));
}

// Both buttons answer false and not an empty optional, so the opener can tell a deliberate exit
// from a dialog that was closed without an answer.
TEST_F(PaymentDialogTest, BackAndCancelCloseUnpaid)
{
    ASSERT_TRUE(open());
    tap(QStringLiteral("paymentBack"));
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(answers, QList<std::optional<bool>>{false});
    answers.clear();
    ASSERT_TRUE(open());
    tap(QStringLiteral("paymentCancel"));
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(answers, QList<std::optional<bool>>{false});
    EXPECT_EQ(orders.created, 0);
}

// Two at 12.50 and one at 2.20 make 27.20, so paying with 50 puts a change of 22.80 in the
// picture.
TEST_F(PaymentDialogTest, RendersTheCartWithCashChange)
{
    inputs->value.cart =
            cartOf({line(QStringLiteral("Plov"), 12.5, 2), line(QStringLiteral("Ayran"), 2.2)});
    ASSERT_TRUE(open());
    tap(QStringLiteral("paymentQuick50"));
    EXPECT_TRUE(shown(QStringLiteral("paymentChange")));
    savePng(QStringLiteral("payment-cart-cash.png"));
}

TEST_F(PaymentDialogTest, RendersOffline)
{
    inputs->value.connection = ConnectionStatus::offline;
    ASSERT_TRUE(open());
    // The tap brings up the notice that the card needs the internet. The picture is taken well
    // inside its three seconds, so it shows the notice too.
    tap(QStringLiteral("paymentMethod_CARD"));
    savePng(QStringLiteral("payment-offline.png"));
}

// The dialog follows the language chosen while it is open: in English, Russian
// and Turkish no text of its own is left in Azerbaijani (the products are data
// and keep their names). A render per language is kept.
TEST_F(PaymentDialogTest, SpeaksTheChosenLanguageWhileOpen)
{
    // These settings do not belong to the fixture, and SetUp does not reset them. A change made
    // here lasts beyond this test.
    SettingsService &settings = TerminalServices::current().settings();
    const auto chooseLanguage = [&](const QString &language) {
        // Waits until the update has finished, so the new language is in force before the dialog
        // is told to read its inputs again.
        QCoro::waitFor(settings.update(settings.state().copyWith({.locale = language})));
        // The live inputs report a change of the language as a change of theirs.
        inputs->change([](PaymentInputs &) {});
        settle();
    };
    // Names with Azerbaijani letters, handed to the search as exceptions; otherwise they would be
    // reported in each of the other languages.
    const QStringList products{QStringLiteral("Mərci şorbası"), QStringLiteral("Çay")};
    inputs->value.cart = cartOf({line(products[0], 4.5, 2), line(products[1], 2.0)});
    inputs->value.connection = ConnectionStatus::offline; // the offline notice shows too
    chooseLanguage(QStringLiteral("az"));
    ASSERT_TRUE(open());
    tap(QStringLiteral("paymentQuick20"));

    // Azerbaijani is found where it is: the walk reads the dialog's texts.
    EXPECT_FALSE(azerbaijaniLeftIn(shownTexts(dialog), QStringLiteral("en"), products).isEmpty());
    savePng(QStringLiteral("payment-language-az.png"));
    for (const char *code : {"en", "ru", "tr"}) {
        const QString language = QString::fromLatin1(code);
        SCOPED_TRACE(code);
        chooseLanguage(language);
        // The texts are gathered from the same open dialog after each switch, so one that was set
        // only at opening would be caught here.
        const QStringList left = azerbaijaniLeftIn(shownTexts(dialog), language, products);
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
        savePng(QStringLiteral("payment-language-%1.png").arg(language));
    }
    // Puts the language back for tests that compare with Azerbaijani texts written out in full.
    chooseLanguage(QStringLiteral("az"));
}

TEST_F(PaymentDialogTest, ADiscountAboveAFifthOfTheBillNeedsAManager)
{
    struct Case
    {
        const char *role;
        const char *discount;
        bool percent;
        bool refused;
    };
    // On the bill of 10.00 a fifth is 2.00. A cashier may give 20 %, which is exactly that, but
    // not 2.01 or 25 %; the limit counts in money, whichever way the discount is typed. The
    // manager and the owner pass with 2.50 and 9.00.
    const Case cases[] = {
            {"CASHIER", "25", true, true},    {"CASHIER", "20", true, false},
            {"CASHIER", "2.01", false, true}, {"MANAGER", "25", true, false},
            {"OWNER", "90", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.role) + " " + c.discount + (c.percent ? " %" : " AZN"));
        orders = FakeOrders{};
        answers.clear();
        inputs->value.auth = cashier();
        inputs->value.auth.role = QString::fromLatin1(c.role);
        ASSERT_TRUE(open());
        if (c.percent)
            tap(QStringLiteral("paymentDiscountPercent"));
        type(QStringLiteral("paymentDiscount"), QString::fromLatin1(c.discount));
        tap(QStringLiteral("paymentCompleteAndPrint"));
        if (c.refused) {
            EXPECT_EQ(modal->errorText(), t(tr::itemDiscountManagerNeeded));
            EXPECT_FALSE(modal->isBusy());
            EXPECT_EQ(orders.created, 0);
            // A refused payment leaves the dialog open, so it is closed here by hand. Both
            // branches then reach waitClosed() with an answer to find, and the empty one marks the
            // refusal.
            dialog->closeWith(std::nullopt);
        }
        ASSERT_TRUE(waitClosed());
        EXPECT_EQ(answers.front(), c.refused ? std::nullopt : std::optional<bool>(true));
        // The next pass replaces the fake orders and opens another dialog, so this one has to be
        // deleted first.
        ASSERT_TRUE(waitGone());
    }
}
