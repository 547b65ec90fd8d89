/*
 * Checks the arithmetic behind a payment without opening a window: what is owed, when a payment is
 * refused, and how discount, change, keypad text and tips are worked out. Most tests walk a table
 * of cases, fill a fresh PaymentFigures or TipModel from plain fields and compare what the object
 * derives from them. Nothing carries over from one test to another, so the tables can be read as
 * the rules for rounding, parsing and limits. The two types meet in TipSplit: a tip is split into
 * such entries, and they raise the grand total but not the payment itself.
 */
#include "features/payment/PaymentFigures.h"
#include "features/payment/TipModel.h"
#include "platform/i18n/keys/payment.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// A negative subtotal stands for "same as the total", that is, a cart without line discounts. The
// method keeps its default, and the cash tests rely on that default being cash.
PaymentFigures cartFigures(double total, double subtotal = -1, double servicePercent = 0)
{
    PaymentFigures f;
    f.cartTotal = total;
    f.cartSubtotal = subtotal < 0 ? total : subtotal;
    f.serviceChargePercent = servicePercent;
    return f;
}

// Turns "no refusal" into an empty string, so that one comparison covers both accepted and refused
// rows.
QString refusalOf(const PaymentFigures &f)
{
    const auto refused = f.refusal();
    return refused ? QString::fromLatin1(*refused) : QString();
}

} // namespace

TEST(PaymentFiguresTest, CashIsAcceptedOneCentShortAndRefusedTwoCentsShort)
{
    struct Case
    {
        const char *tendered;
        const char *refusal; // "" when accepted
    };
    const Case cases[] = {
            {"10.00", ""},
            {"9.99", ""},
            {"9.98", tr::paymentNotComplete},
            {"", tr::paymentNotComplete},
            {"abc", tr::paymentNotComplete},
            {"10,00", tr::paymentNotComplete}, // no comma conversion in the tendered text
            {"inf", tr::paymentNotComplete},
            {"25", ""},
    };
    for (const Case &c : cases) {
        PaymentFigures f = cartFigures(10.0);
        f.tendered = QString::fromUtf8(c.tendered);
        EXPECT_EQ(refusalOf(f), QString::fromLatin1(c.refusal)) << c.tendered;
    }
    PaymentFigures card = cartFigures(10.0);
    card.method = QStringLiteral("CARD");
    // As cash, 1 against a bill of 10.00 would be refused.
    card.tendered = QStringLiteral("1");
    EXPECT_EQ(refusalOf(card), QString()) << "only cash is checked against the tendered text";
}

TEST(PaymentFiguresTest, DiscountReadsACommaAndIsCappedAtTheBill)
{
    struct Case
    {
        double bill;
        const char *text;
        bool percent;
        double discount;
    };
    // Blanks around the number are ignored, and unreadable or negative text counts as no discount.
    // The cap applies after the percentage: 150 % of 40.00 is 60.00, which becomes 40.00, while
    // "12,5" % gives 5.00.
    const Case cases[] = {
            {40.0, "2,5", false, 2.5}, {40.0, " 2.5 ", false, 2.5}, {40.0, "150", true, 40.0},
            {40.0, "10", true, 4.0},   {40.0, "55", false, 40.0},   {40.0, "-5", false, 0.0},
            {40.0, "x", false, 0.0},   {0.0, "5", false, 0.0},      {40.0, "12,5", true, 5.0},
    };
    for (const Case &c : cases) {
        PaymentFigures f = cartFigures(c.bill);
        f.discountText = QString::fromUtf8(c.text);
        f.discountInPercent = c.percent;
        EXPECT_DOUBLE_EQ(f.discount(), c.discount) << c.text << (c.percent ? " %" : " AZN");
    }
}

TEST(PaymentFiguresTest, ADiscountEqualToTheBillLeavesNothingToPayUnlessThereIsATip)
{
    PaymentFigures f = cartFigures(40.0);
    f.discountText = QStringLiteral("40");
    // Zero tendered covers a zero total, so the refusal has to come from the amount being too
    // small and not from missing cash.
    f.tendered = QStringLiteral("0");
    EXPECT_EQ(refusalOf(f), QString::fromLatin1(tr::paymentAmountTooSmall));

    // The tip lifts the grand total from 0.00 to 2.00, which is enough to let the payment through.
    f.tips = {TipSplit{QStringLiteral("w1"), 2.0, QStringLiteral("CASH")}};
    f.tendered = QStringLiteral("2.00");
    EXPECT_EQ(refusalOf(f), QString());
    EXPECT_DOUBLE_EQ(f.grandTotal(), 2.0);
    EXPECT_DOUBLE_EQ(f.paymentAmount(), 0.0) << "tips are never part of the payment";
}

TEST(PaymentFiguresTest, BillOfTheCartAndOfAnOrder)
{
    // Lines of 50.00 with 5.00 of line discounts and a 10 % service charge.
    const PaymentFigures cart = cartFigures(45.0, 50.0, 10.0);
    // The percentage is taken from the subtotal before line discounts: 10 % of 50.00 is 5.00,
    // where 45.00 would give 4.50. The bill is then 45.00 + 5.00.
    EXPECT_DOUBLE_EQ(cart.serviceCharge(), 5.0);
    EXPECT_DOUBLE_EQ(cart.bill(), 50.0);

    PaymentFigures order;
    order.forOrder = true;
    order.orderTotal = 30.0;
    order.orderPaid = 12.5;
    order.serviceChargePercent = 10.0; // held in the order's total already
    EXPECT_DOUBLE_EQ(order.serviceCharge(), 0.0);
    // 30.00 less the 12.50 already paid; adding the service charge again would ask for 3.00 too
    // much.
    EXPECT_DOUBLE_EQ(order.bill(), 17.5);

    order.orderPaid = 30.0;
    EXPECT_DOUBLE_EQ(order.bill(), 0.0);
    EXPECT_EQ(refusalOf(order), QString::fromLatin1(tr::paymentAmountTooSmall));
    order.orderPaid = 31.0;
    EXPECT_DOUBLE_EQ(order.bill(), 0.0) << "an overpaid order owes nothing, never a negative bill";
}

TEST(PaymentFiguresTest, ChangeOnlyForCash)
{
    PaymentFigures f = cartFigures(12.30);
    f.tendered = QStringLiteral("20");
    // 12.30 has no exact binary form, hence the small tolerance.
    EXPECT_NEAR(f.change(), 7.70, 1e-9);
    // 10 is less than the bill, and the change stops at zero instead of becoming -2.30.
    f.tendered = QStringLiteral("10");
    EXPECT_DOUBLE_EQ(f.change(), 0.0);
    f.tendered = QStringLiteral("20");
    f.method = QStringLiteral("CARD");
    EXPECT_DOUBLE_EQ(f.change(), 0.0);
}

TEST(PaymentFiguresTest, KeypadEditing)
{
    struct Case
    {
        const char *before;
        const char *key;
        const char *after;
    };
    // The text stays a valid amount while it is typed: a leading point gets a zero in front, a
    // lone zero is replaced by the next digit, and a second point, a third decimal or an unknown
    // key changes nothing.
    const Case cases[] = {
            {"", ".", "0."}, {"12.3", "4", "12.34"}, {"12.34", "5", "12.34"},
            {"0", "7", "7"}, {"12", ".", "12."},     {"12.5", ".", "12.5"},
            {"", "⌫", ""},   {"12.5", "⌫", "12."},   {"0.", "0", "0.0"},
            {"", "0", "0"},  {"7", "0", "70"},       {"12.", "x", "12."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(applyKeypadKey(QString::fromUtf8(c.before), QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.after))
                << c.before << " + " << c.key;
    }
}

TEST(PaymentFiguresTest, MethodsAreShownByTheDialogsOwnTable)
{
    EXPECT_EQ(paymentMethodLook(QStringLiteral("PASHABANK")).label, QStringLiteral("PashaBank"));
    EXPECT_EQ(paymentMethodLook(QStringLiteral("KAPITAL_PAY")).emoji,
              QString::fromUtf8("\xF0\x9F\x85\xBF\xEF\xB8\x8F"));
    EXPECT_EQ(paymentMethodLook(QStringLiteral("GOOGLE_PAY")).emoji, QStringLiteral("G"));
    // A code that the table lacks is shown as it is, with a general emoji, so it still gets a
    // usable button text.
    const PaymentMethodLook unknown = paymentMethodLook(QStringLiteral("VOUCHER"));
    EXPECT_EQ(unknown.label, QStringLiteral("VOUCHER"));
    EXPECT_EQ(unknown.emoji, QStringLiteral("💰"));
}

// --- tips -----------------------------------------------------------------

namespace {

// Ids count from s1, which the share test relies on when it checks the order of the recipients.
QList<TipRecipient> people(int count)
{
    QList<TipRecipient> list;
    for (int i = 1; i <= count; ++i)
        list << TipRecipient{QStringLiteral("s%1").arg(i), QStringLiteral("Staff %1").arg(i), 1};
    return list;
}

// The tip is switched on first, since a model that is off reports a tip of zero. The mode keeps
// its default of percent unless a test sets it.
TipModel tipsOn(double base, int recipients)
{
    TipModel m;
    m.setEnabled(true);
    m.baseAmount = base;
    m.paymentMethod = QStringLiteral("CASH");
    m.recipients = people(recipients);
    return m;
}

} // namespace

TEST(TipModelTest, SharesLeaveTheRoundingRestToTheLastRecipient)
{
    struct Case
    {
        double tip;
        int recipients;
        QList<double> shares;
    };
    // Each share but the last is rounded to cents and the last takes what remains: 10.00 over
    // three gives 3.33 twice, then 10.00 - 6.66 = 3.34. With 0.01 over two, the first share rounds
    // up to 0.01 and the last stays in the list with 0.00. A tip of zero or less, or no
    // recipients, gives an empty list.
    const Case cases[] = {
            {10.00, 3, {3.33, 3.33, 3.34}},
            {4.55, 2, {2.27, 2.28}}, // half of 4.55 is stored just below 2.275
            {1.00, 1, {1.00}},
            {0.01, 2, {0.01, 0.00}},
            {0.0, 2, {}},
            {-1.0, 2, {}},
            {5.0, 0, {}},
    };
    for (const Case &c : cases) {
        const QList<TipSplit> shares =
                splitTip(c.tip, people(c.recipients), QStringLiteral("CARD"));
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same counter.
        ASSERT_EQ(shares.size(), c.shares.size()) << c.tip << " over " << c.recipients;
        double sum = 0;
        for (qsizetype i = 0; i < shares.size(); ++i) {
            EXPECT_NEAR(shares[i].amount, c.shares[i], 1e-9) << c.tip << " share " << i;
            EXPECT_EQ(shares[i].recipientId, QStringLiteral("s%1").arg(i + 1));
            EXPECT_EQ(shares[i].paymentMethod, QStringLiteral("CARD"));
            sum += shares[i].amount;
        }
        if (!shares.isEmpty())
            EXPECT_NEAR(sum, c.tip, 1e-9) << "the shares add up to the tip";
    }
}

TEST(TipModelTest, TheTipFromChipsCustomPercentAndAmount)
{
    struct Case
    {
        TipMode mode;
        std::optional<int> chip;
        const char *custom;
        const char *amount;
        double base;
        double tip;
    };
    // A custom percent loses its fraction, so "7.9" counts as 7 and "0.5" as 0. An amount is
    // rounded to cents instead. In amount mode a chosen chip has no effect: 10 % of 100.00 would
    // be 10.00, yet the result is 3.46.
    const Case cases[] = {
            {TipMode::percent, 10, "", "", 45.50, 4.55},
            {TipMode::percent, std::nullopt, "7.9", "", 100.0, 7.0},
            {TipMode::percent, std::nullopt, "0.5", "", 100.0, 0.0},
            {TipMode::percent, std::nullopt, "abc", "", 100.0, 0.0},
            {TipMode::percent, std::nullopt, "250", "", 10.0, 25.0}, // no upper bound
            {TipMode::amount, 10, "", "3.456", 100.0, 3.46},
            {TipMode::amount, std::nullopt, "", "0", 100.0, 0.0},
            {TipMode::amount, std::nullopt, "", "-2", 100.0, -2.0},
            {TipMode::amount, std::nullopt, "", "2,5", 100.0, 0.0}, // no comma conversion
    };
    for (const Case &c : cases) {
        TipModel m = tipsOn(c.base, 2);
        m.mode = c.mode;
        // Only one of the two is called, because each of them clears what the other has set.
        if (c.chip)
            m.choosePercent(*c.chip);
        else
            m.setCustomPercent(QString::fromUtf8(c.custom));
        m.amountText = QString::fromUtf8(c.amount);
        EXPECT_NEAR(m.tipAmount(), c.tip, 1e-9) << c.custom << c.amount;
        // A negative amount does come out of tipAmount() as it was typed; it is splits() that
        // drops it.
        if (c.tip <= 0)
            EXPECT_TRUE(m.splits().isEmpty()) << "no tip gives no shares";
    }
}

TEST(TipModelTest, SwitchingOffForgetsTheInputsButNotTheRecipients)
{
    TipModel m = tipsOn(50.0, 2);
    m.choosePercent(10);
    m.amountText = QStringLiteral("3");
    m.setEnabled(false);
    EXPECT_DOUBLE_EQ(m.tipAmount(), 0.0);
    EXPECT_TRUE(m.splits().isEmpty());
    // Switching on again shows that the inputs were really cleared and not just ignored while the
    // tip was off.
    m.setEnabled(true);
    EXPECT_FALSE(m.chosenPercent.has_value());
    EXPECT_TRUE(m.amountText.isEmpty());
    EXPECT_EQ(m.recipients.size(), 2);

    // A chip empties the custom percent; typing one drops the chip.
    m.setCustomPercent(QStringLiteral("12"));
    m.choosePercent(5);
    EXPECT_TRUE(m.customPercentText.isEmpty());
    m.setCustomPercent(QStringLiteral("8"));
    EXPECT_FALSE(m.chosenPercent.has_value());
    // 8 % of the base of 50.00.
    EXPECT_DOUBLE_EQ(m.tipAmount(), 4.0);
}

TEST(TipModelTest, RecipientsTextAndDefaults)
{
    TipModel m;
    // With an id but no name, the recipient is shown under the fallback text.
    m.resetRecipients(QStringLiteral("w1"), std::nullopt, QStringLiteral("Waiter"));
    ASSERT_EQ(m.recipients.size(), 1);
    EXPECT_EQ(m.recipientsText(), QStringLiteral("Waiter"));
    // Without an id there is no recipient, even though a name is given.
    m.resetRecipients(std::nullopt, QStringLiteral("Nobody"), QStringLiteral("Waiter"));
    EXPECT_TRUE(m.recipients.isEmpty());
    m.recipients = people(2);
    // The number in brackets appears once there are several recipients; it is 1 for both here, so
    // it is not their position.
    EXPECT_EQ(m.recipientsText(), QStringLiteral("Staff 1 (1) + Staff 2 (1)"));
}
