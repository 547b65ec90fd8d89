/*
 * Drives the redeem-points dialog with real key presses and clicks and checks its texts, the value
 * handed to the callback and the cart afterwards. A test sets the loyalty settings, fills the cart
 * and then calls open(), in that order, because the settings and the cart are passed on when the
 * dialog is shown. The callback writes the result and a finished flag, which press() waits for
 * before the cart is checked. Closing goes on after the callback, so teardown waits for the dialog
 * to disappear before it empties the cart and puts the settings back.
 */
#include "LoyaltyTestSupport.h"

#include "features/pos/cart/RedeemPointsDialog.h"

#include "theme/AppTheme.h"
#include "uikit/ThemeApplication.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

using loyaltytest::part;

namespace {

const QColor kGold(0xF5C518);

class RedeemDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        applyThemeToApplication(AppTheme::current());
        window.resize(1366, 768);
        // isVisible() is false for a child of a hidden window, so the checks on the Cancel button
        // need the window shown.
        window.show();
    }
    void TearDown() override
    {
        // A dialog can still be here after a failed ASSERT, or because press() waits for the
        // callback and not for the dialog's end.
        if (dialog)
            dialog->reject();
        // The dialog was given the cart by reference, so it has to be gone before the cart is
        // cleared. The QPointer turns null when it is destroyed.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog; }, 3000));
        cart.clear();
        // The settings live outside the fixture; without this a rate of 2 or 0 would reach the
        // next test.
        loyaltytest::setLoyalty(true);
    }

    // The dialog for the cart as it is, opened the way the banner opens it.
    RedeemPointsDialog *open(double availablePoints)
    {
        // A test may open the dialog twice. A flag left true from the first time would make
        // press() return before the second click had any effect.
        finished = false;
        result.reset();
        showRedeemDialog(&window, cart, loyaltytest::flags(), kGold, availablePoints,
                         [this](std::optional<double> points) {
                             finished = true;
                             result = points;
                         });
        dialog = postest::openDialog();
        // Null both when no dialog opened and when the open one is not the redeem dialog, so
        // ASSERT_TRUE(open(...)) covers both.
        return dialog ? dialog->findChild<RedeemPointsDialog *>() : nullptr;
    }
    QLineEdit *field() { return part<QLineEdit>(dialog, "redeemField"); }
    QPushButton *button(const char *name) { return part<QPushButton>(dialog, name); }
    QString text(const char *name) { return part<QLabel>(dialog, name)->text(); }
    void type(const QString &text)
    {
        // Typing replaces the selected old value. For an empty text there are no keys to send, so
        // Backspace deletes the selection instead.
        field()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field(), Qt::Key_Backspace);
        else
            QTest::keyClicks(field(), text);
    }
    // Clicks a button that ends the dialog. A disabled button ignores the click, so the wait then
    // runs out after 3 seconds; that failure returns from this helper only, and the test goes on.
    void press(const char *name)
    {
        QTest::mouseClick(button(name), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return finished; }, 3000));
    }
    // The percentage is computed by division, hence the small tolerance. An empty cart passes
    // without a check.
    void expectEveryLine(double percent) const
    {
        for (const CartItem &item : cart.state().items)
            EXPECT_NEAR(item.discountPercent, percent, 1e-9);
    }

    // Members are destroyed in reverse order, so the window and the widgets it owns go before the
    // cart.
    CartNotifier cart;
    QWidget window;
    QPointer<AppDialog> dialog;
    // Tells "closed without a value" from "not answered yet": result is empty in both cases.
    bool finished = false;
    std::optional<double> result;
};

} // namespace

// At 1 point per manat the 40.00 cart could take 40 points, but the customer has 25. These are
// worth 25.00, and 25 / 40 gives 62.5 % on both lines.
TEST_F(RedeemDialogTest, FortyManatAndTwentyFivePointsStartAtTheMaximumAndGiveSixtyTwoAndAHalf)
{
    loyaltytest::setLoyalty(true);
    loyaltytest::fillCart(cart, {30, 10}, 25);
    ASSERT_TRUE(open(25));
    EXPECT_LE(dialog->card()->width(), 360);
    EXPECT_EQ(text("redeemAccumulated"), QStringLiteral("25 bal"));
    EXPECT_EQ(text("redeemCartTotal"), QStringLiteral("Səbət cəmi: 40.00 ₼"));
    EXPECT_EQ(text("redeemMax"), QStringLiteral("Maksimum: 25 bal (25.00 ₼)"));
    EXPECT_EQ(field()->text(), QStringLiteral("25"));
    // focusWidget() names the field even when the test window is not the active one, where
    // hasFocus() would be false.
    EXPECT_EQ(window.focusWidget(), field());
    EXPECT_EQ(text("redeemHelper"), QStringLiteral("= 25.00 ₼ endirim"));
    // Nothing redeemed yet: nothing to cancel.
    EXPECT_FALSE(button("redeemCancel")->isVisible());

    press("redeemApply");
    EXPECT_EQ(result, 25.0);
    expectEveryLine(62.5);
    EXPECT_EQ(cart.state().redeemedPoints, 25);
    EXPECT_EQ(postest::toastText(), QStringLiteral("✓ 25 bal tətbiq edildi"));
}

// Here the cart sets the limit, not the balance: 30.00 at 2 points per manat is 60 of the 100
// points.
TEST_F(RedeemDialogTest, ThirtyManatAtTwoPointsPerManatTakeSixtyPointsForTheWholeCart)
{
    loyaltytest::setLoyalty(true, true, 2);
    loyaltytest::fillCart(cart, {20, 10}, 100);
    ASSERT_TRUE(open(100));
    EXPECT_EQ(text("redeemMax"), QStringLiteral("Maksimum: 60 bal (30.00 ₼)"));
    EXPECT_EQ(field()->text(), QStringLiteral("60"));
    EXPECT_EQ(text("redeemHelper"), QStringLiteral("= 30.00 ₼ endirim"));
    press("redeemApply");
    expectEveryLine(100);
    EXPECT_DOUBLE_EQ(cart.state().total(), 0);
    EXPECT_EQ(cart.state().redeemedPoints, 60);
}

TEST_F(RedeemDialogTest, OnlyValuesFromZeroToTheMaximumCanBeAppliedAndCloseChangesNothing)
{
    loyaltytest::setLoyalty(true, true, 2);
    loyaltytest::fillCart(cart, {20, 10}, 100);
    ASSERT_TRUE(open(100));
    struct Case
    {
        QString typed;
        bool valid;
        QString line;
    };
    const QString range = QStringLiteral("Düzgün bal: 0 - 60");
    // The maximum is 30.00 x 2 = 60. An empty field and letters count as 0 and can be applied; 31
    // points give 31 / 2 = 15.50.
    const Case cases[] = {
            {QStringLiteral("61"), false, range},
            {QStringLiteral("-1"), false, range},
            {QStringLiteral("60.5"), false, range},
            {QString(), true, QStringLiteral("= 0.00 ₼ endirim")},
            {QStringLiteral("abc"), true, QStringLiteral("= 0.00 ₼ endirim")},
            {QStringLiteral("0"), true, QStringLiteral("= 0.00 ₼ endirim")},
            {QStringLiteral("31"), true, QStringLiteral("= 15.50 ₼ endirim")},
            {QStringLiteral("60"), true, QStringLiteral("= 30.00 ₼ endirim")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        type(c.typed);
        EXPECT_EQ(text("redeemHelper"), c.line);
        EXPECT_EQ(button("redeemApply")->isEnabled(), c.valid);
        EXPECT_TRUE(button("redeemClose")->isEnabled());
    }

    type(QStringLiteral("61"));
    // A plain click, as press() would wait for a callback that must not come.
    QTest::mouseClick(button("redeemApply"), Qt::LeftButton);
    EXPECT_FALSE(finished);

    // An earlier toast may still be showing, so the test compares the toast itself: the same one
    // afterwards means that closing raised none.
    QPointer<QWidget> toastBefore = TopToast::current();
    const CartState before = cart.state();
    press("redeemClose");
    EXPECT_FALSE(result);
    EXPECT_EQ(cart.state(), before);
    EXPECT_EQ(TopToast::current(), toastBefore.data());
}

// 24.60 allows 24.6 points. Rounding up to 25 would open the dialog on a value it rejects.
TEST_F(RedeemDialogTest, AMaximumWithAFractionStartsAtTheWholeNumberBelowIt)
{
    loyaltytest::setLoyalty(true);
    loyaltytest::fillCart(cart, {24.6}, 100);
    ASSERT_TRUE(open(100));
    EXPECT_EQ(field()->text(), QStringLiteral("24"));
    EXPECT_TRUE(button("redeemApply")->isEnabled());
    type(QStringLiteral("25"));
    EXPECT_FALSE(button("redeemApply")->isEnabled());
}

TEST_F(RedeemDialogTest, CancelAndApplyingZeroBothTakeThePointsDiscountOff)
{
    loyaltytest::setLoyalty(true);
    for (const bool viaCancel : {true, false}) {
        SCOPED_TRACE(viaCancel ? "Cancel" : "Apply 0");
        loyaltytest::fillCart(cart, {30, 10}, 25);
        cart.redeemPoints(10);
        ASSERT_TRUE(open(25));
        // The dialog starts at what is redeemed and offers the way back.
        EXPECT_EQ(field()->text(), QStringLiteral("10"));
        ASSERT_TRUE(button("redeemCancel")->isVisible());
        if (viaCancel) {
            press("redeemCancel");
        } else {
            type(QStringLiteral("0"));
            press("redeemApply");
        }
        // Cancelling reports 0, unlike closing, which reports no value.
        EXPECT_EQ(result, 0.0);
        expectEveryLine(0);
        EXPECT_EQ(cart.state().redeemedPoints, 0);
        EXPECT_EQ(postest::toastText(), QStringLiteral("✓ Bal endirimi ləğv olundu"));
        // The second pass must find its own dialog, not the one still closing.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog; }, 3000));
    }
}

TEST_F(RedeemDialogTest, ARedemptionAboveTheMaximumOfNowOpensInErrorUntilLowered)
{
    // Redeemed at 1 point per manat; the tenant now counts 0.5.
    loyaltytest::setLoyalty(true);
    loyaltytest::fillCart(cart, {30, 10}, 100);
    cart.redeemPoints(25);
    // The rate changes after the redemption, so the cart still holds 25 points while the new
    // maximum is 40 x 0.5 = 20.
    loyaltytest::setLoyalty(true, true, 0.5);
    ASSERT_TRUE(open(100));
    EXPECT_EQ(field()->text(), QStringLiteral("25"));
    EXPECT_EQ(text("redeemHelper"), QStringLiteral("Düzgün bal: 0 - 20"));
    EXPECT_FALSE(button("redeemApply")->isEnabled());
    type(QStringLiteral("20"));
    EXPECT_EQ(text("redeemHelper"), QStringLiteral("= 40.00 ₼ endirim"));
    press("redeemApply");
    // Applied at the rate read when the dialog opened: 20 points are 40 ₼.
    expectEveryLine(100);
    EXPECT_EQ(cart.state().redemptionPointsPerManat, 0.5);
}

TEST_F(RedeemDialogTest, AtZeroPointsPerManatOnlyZeroIsAppliedAndItClearsTheDiscounts)
{
    loyaltytest::setLoyalty(true, true, 0);
    loyaltytest::fillCart(cart, {30, 10}, 25);
    // A discount given by hand, with no points behind it; applying 0 removes it as well.
    cart.applyDiscountToItem(0, 10);
    ASSERT_TRUE(open(25));
    EXPECT_EQ(text("redeemMax"), QStringLiteral("Maksimum: 0 bal (0.00 ₼)"));
    EXPECT_EQ(field()->text(), QStringLiteral("0"));
    EXPECT_EQ(text("redeemHelper"), QStringLiteral("= 0.00 ₼ endirim"));
    type(QStringLiteral("5"));
    EXPECT_FALSE(button("redeemApply")->isEnabled());
    type(QStringLiteral("0"));
    press("redeemApply");
    expectEveryLine(0);
    EXPECT_EQ(postest::toastText(), QStringLiteral("✓ Bal endirimi ləğv olundu"));
}

TEST_F(RedeemDialogTest, AnEmptyCartGetsTheToastAndNoDialog)
{
    loyaltytest::fillCart(cart, {}, 25);
    // Called directly because open() expects a dialog. The callback has run by the time the call
    // returns, so nothing is waited for.
    showRedeemDialog(&window, cart, loyaltytest::flags(), kGold, 25,
                     [this](std::optional<double> points) {
                         finished = true;
                         result = points;
                     });
    EXPECT_TRUE(finished);
    EXPECT_FALSE(result);
    EXPECT_EQ(postest::toastText(), QStringLiteral("Səbət boşdur"));
    EXPECT_FALSE(window.findChild<AppDialog *>());
}

TEST_F(RedeemDialogTest, AClosedScreenDropsTheResult)
{
    loyaltytest::setLoyalty(true);
    loyaltytest::fillCart(cart, {30, 10}, 25);
    // A separate parent that can be deleted while the window and the cart live on.
    auto *panel = new QWidget(&window);
    panel->show();
    bool called = false;
    showRedeemDialog(panel, cart, loyaltytest::flags(), kGold, 25,
                     [&](std::optional<double>) { called = true; });
    dialog = postest::openDialog();
    ASSERT_TRUE(dialog);
    // The button may be destroyed along with the panel; the QPointer shows whether there is still
    // something to click.
    QPointer<QPushButton> apply = part<QPushButton>(dialog, "redeemApply");
    delete panel;
    if (apply)
        QTest::mouseClick(apply, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog; }, 3000));
    EXPECT_FALSE(called);
    expectEveryLine(0);
    EXPECT_EQ(cart.state().redeemedPoints, 0);
}
