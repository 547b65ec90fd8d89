/*
 * Drives the tip section of the payment dialog through its real widgets and compares what is shown
 * with what the dialog would charge. A test adjusts the fixture's inputs or order service first,
 * then calls open(), then taps and types by object name. Two views are read side by side: tips()
 * is the section's own state, and shares() is the split in the dialog's figures. A second dialog,
 * the recipient picker, works on its own selection and hands it over on confirm. The picker
 * helpers rely on openPicker() having run first.
 */
#include "PaymentDialogFixture.h"

#include "features/payment/RecipientPicker.h"
#include "platform/i18n/keys/payment.h"
#include "platform/i18n/keys/tip.h"

#include <QCheckBox>
#include "TestPaths.h"

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

using namespace paytest;

namespace {

// Names go through fromUtf8 because they hold letters such as Ə, which take two bytes in the
// source; fromLatin1 would turn each into two wrong characters. Ids and roles are plain ASCII, so
// Latin-1 is enough for them.
StaffMember member(const char *id, const char *name, const char *role, bool active = true)
{
    StaffMember m;
    m.id = QString::fromLatin1(id);
    m.fullName = QString::fromUtf8(name);
    m.role = QString::fromLatin1(role);
    m.isActive = active;
    return m;
}

} // namespace

class TipSectionTest : public PaymentDialogTest
{
protected:
    void SetUp() override
    {
        PaymentDialogTest::SetUp();
        // s3 is the one inactive entry, there so the picker test can see it left out. The
        // signed-in cashier, u-cashier, is deliberately not in this list, which gives the case of
        // a chosen recipient without a row.
        orders.staff = {member("s1", "Leyla Əliyeva", "CASHIER"),
                        member("s2", "Orxan Məmmədov", "WAITER"),
                        member("s3", "Nigar Quliyeva", "KITCHEN", false),
                        member("s4", "Murad Həsənov", "MANAGER")};
    }

    // The section is looked up on each call and dereferenced unchecked, so this needs a dialog
    // that open() has already put up.
    const TipModel &tips() const { return dialog->findChild<TipSection *>()->model(); }
    // These are the splits the payment would carry, which can be empty while tips() still holds
    // recipients or a chosen percent.
    QList<TipSplit> shares() const { return modal->figures().tips; }

    // Stores the picker for tapRow(), summary() and confirmPicker(), and returns it so a test can
    // stop with ASSERT_TRUE when it did not open.
    AppDialog *openPicker()
    {
        tap(QStringLiteral("tipChangeSplit"));
        picker = openDialogNamed(QStringLiteral("tipRecipientPicker"));
        return picker;
    }
    // Works only for ids that have a row; inactive staff and the signed-in cashier have none. A
    // second tap on the same row takes the person out again.
    void tapRow(const char *id) const
    {
        settle();
        QTest::mouseClick(picker->findChild<QWidget *>(QStringLiteral("tipPickerRow_")
                                                       + QString::fromLatin1(id)),
                          Qt::LeftButton);
    }
    QString summary() const
    {
        return picker->findChild<QLabel *>(QStringLiteral("tipPickerSummary"))->text();
    }
    void confirmPicker()
    {
        QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("tipPickerConfirm")),
                          Qt::LeftButton);
        // The pointer turns null when the picker is destroyed, so this waits for the deletion and
        // not just for the window to hide. Afterwards summary() and tapRow() need a new
        // openPicker().
        EXPECT_TRUE(QTest::qWaitFor([&] { return !picker; }, 2000));
    }

    // A QPointer, because the picker deletes itself after closing; a raw pointer would dangle and
    // the waits for closing could not work.
    QPointer<AppDialog> picker;
};

TEST_F(TipSectionTest, TheSwitchModesAndChipsReportTheShares)
{
    inputs->value.cart = cartOf({line(QStringLiteral("fish"), 45.5)});
    ASSERT_TRUE(open());
    EXPECT_FALSE(shown(QStringLiteral("tipModePercent"))) << "nothing more while tips are off";
    EXPECT_EQ(text(QStringLiteral("tipRecipients")), QStringLiteral("Leyla Cashier"));

    tap(QStringLiteral("tipSwitch"));
    EXPECT_TRUE(shares().isEmpty()) << "switching on only turns tips on";
    tap(QStringLiteral("tipPercent10"));
    ASSERT_EQ(shares().size(), 1);
    // 10 % of 45.50 is 4.55, so the grand total becomes 45.50 + 4.55 = 50.05, and the tendered
    // field below follows that total.
    EXPECT_DOUBLE_EQ(shares()[0].amount, 4.55);
    EXPECT_EQ(text(QStringLiteral("tipHeaderAmount")), QStringLiteral("4.55 ₼"));
    EXPECT_EQ(text(QStringLiteral("paymentGrandTotal")), QStringLiteral("50.05 ₼"));
    EXPECT_EQ(text(QStringLiteral("paymentBillLine")),
              t(tr::paymentBillPrefix) + QStringLiteral(": 45.50 ₼ + 💰 4.55 ₼"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("paymentTendered"))->text(), QStringLiteral("50.05"));

    // The custom percent drops the chip and is cut to a whole percent.
    type(QStringLiteral("tipCustomPercent"), QStringLiteral("7.9"));
    EXPECT_FALSE(tips().chosenPercent.has_value());
    EXPECT_NEAR(shares()[0].amount, 3.19, 1e-9); // 7 % of 45.50 = 3.185, to cents
    // Cut to a whole percent, 0.5 becomes 0, and a tip of nothing gives an empty list, not a share
    // of 0.00.
    type(QStringLiteral("tipCustomPercent"), QStringLiteral("0.5"));
    EXPECT_TRUE(shares().isEmpty());

    // Percent with a chip, to an empty manual amount and back.
    tap(QStringLiteral("tipPercent20"));
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("tipCustomPercent"))->text().isEmpty());
    tap(QStringLiteral("tipModeAmount"));
    EXPECT_TRUE(shares().isEmpty());
    EXPECT_EQ(text(QStringLiteral("paymentGrandTotal")), QStringLiteral("45.50 ₼"));
    // The chip survived the visit to the amount mode: 20 % of 45.50 is 9.10 again without another
    // tap.
    tap(QStringLiteral("tipModePercent"));
    ASSERT_EQ(shares().size(), 1);
    EXPECT_DOUBLE_EQ(shares()[0].amount, 9.10);

    // The method travels with the shares.
    tap(QStringLiteral("paymentMethod_CARD"));
    EXPECT_EQ(shares()[0].paymentMethod, QStringLiteral("CARD"));

    // Off forgets chip and texts, keeps the recipients.
    tap(QStringLiteral("tipSwitch"));
    EXPECT_TRUE(shares().isEmpty());
    EXPECT_EQ(text(QStringLiteral("paymentGrandTotal")), QStringLiteral("45.50 ₼"));
    // Switched on again because the shares are empty while tips are off anyway; the model has to
    // be read to see that the chip is gone and the recipient is still there.
    tap(QStringLiteral("tipSwitch"));
    EXPECT_FALSE(tips().chosenPercent.has_value());
    EXPECT_EQ(tips().recipients.size(), 1);
}

// The id w-9 is neither the signed-in cashier nor in the staff list from SetUp(), so the recipient
// has to come from the stored order itself.
TEST_F(TipSectionTest, TheOrdersWaiterIsTheDefaultRecipient)
{
    ASSERT_TRUE(open(storedOrder(QStringLiteral("o-1"), 20.0, 0.0, QStringLiteral("w-9"))));
    EXPECT_EQ(text(QStringLiteral("tipRecipients")), QStringLiteral("Orxan"));
    ASSERT_EQ(tips().recipients.size(), 1);
    EXPECT_EQ(tips().recipients[0].id, QStringLiteral("w-9"));
}

TEST_F(TipSectionTest, ThePickerSharesTheTipAmongTheChosenStaff)
{
    ASSERT_TRUE(open());
    tap(QStringLiteral("tipSwitch"));
    tap(QStringLiteral("tipModeAmount"));
    type(QStringLiteral("tipManualAmount"), QStringLiteral("10"));
    ASSERT_TRUE(openPicker());
    EXPECT_FALSE(picker->findChild<QWidget *>(QStringLiteral("tipPickerRow_s3")))
            << "inactive staff are not listed";
    EXPECT_EQ(summary(), t(tr::tipSingleRecipient) + QStringLiteral(": Leyla Cashier"))
            << "the signed-in cashier has no row of her own but stays chosen";
    // The cashier is already chosen, so two taps make three recipients. The click lands on the
    // row, and the check box inside has to follow it.
    tapRow("s1");
    tapRow("s2");
    EXPECT_TRUE(picker->findChild<QWidget *>(QStringLiteral("tipPickerRow_s2"))
                        ->findChild<QCheckBox *>()
                        ->isChecked());
    EXPECT_EQ(summary(), QStringLiteral("3 ") + t(tr::tipSplitEqually));
    const QString dir = testOutputPath(QStringLiteral("payment_dialog"));
    ASSERT_TRUE(QDir().mkpath(dir));
    QTest::qWait(50);
    EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/tip-recipient-picker.png")));
    confirmPicker();

    ASSERT_EQ(shares().size(), 3);
    EXPECT_EQ(shares()[0].recipientId, QStringLiteral("u-cashier"));
    // 10.00 split three ways gives 3.33 twice, and the last recipient takes the rest, 10.00 - 6.66
    // = 3.34, so that the shares add up to the tip. The order is the order of choosing, with the
    // cashier first. The last share has a tolerance because a remainder need not be the double
    // nearest to 3.34.
    EXPECT_DOUBLE_EQ(shares()[0].amount, 3.33);
    EXPECT_DOUBLE_EQ(shares()[1].amount, 3.33);
    EXPECT_NEAR(shares()[2].amount, 3.34, 1e-9);
    EXPECT_EQ(text(QStringLiteral("tipRecipients")),
              QStringLiteral("Leyla Cashier (1) + Leyla Əliyeva (1) + Orxan Məmmədov (1)"));

    // Removing everyone disables confirm; cancel keeps the recipients.
    ASSERT_TRUE(openPicker());
    // The reopened picker starts from the three confirmed recipients, so these taps remove s1 and
    // s2. The model still counts three while the picker's own selection is down to one.
    for (const char *id : {"s1", "s2"})
        tapRow(id);
    ASSERT_EQ(tips().recipients.size(), 3);
    EXPECT_EQ(picker->findChild<RecipientPicker *>()->selection().size(), 1);
    // The cashier has no row to click, so she is taken out through toggle() directly.
    picker->findChild<RecipientPicker *>()->toggle(
            StaffMember{QStringLiteral("u-cashier"), QStringLiteral("Leyla Cashier")});
    EXPECT_EQ(summary(), t(tr::tipNoneSelected));
    EXPECT_FALSE(picker->findChild<QPushButton *>(QStringLiteral("tipPickerConfirm"))->isEnabled());
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("tipPickerCancel")),
                      Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker; }, 2000));
    EXPECT_EQ(tips().recipients.size(), 3);
    EXPECT_EQ(shares().size(), 3);
}

TEST_F(TipSectionTest, AStaffListThatCannotBeFetchedStillOpensThePicker)
{
    // Set before open(), so the failure is in place whenever the list is asked for. The picker
    // then has no rows, but the default recipient stays chosen and can be confirmed.
    orders.failStaff = true;
    ASSERT_TRUE(open());
    tap(QStringLiteral("tipSwitch"));
    ASSERT_TRUE(openPicker());
    EXPECT_TRUE(picker->findChildren<QCheckBox *>().isEmpty());
    EXPECT_EQ(summary(), t(tr::tipSingleRecipient) + QStringLiteral(": Leyla Cashier"));
    EXPECT_TRUE(picker->findChild<QPushButton *>(QStringLiteral("tipPickerConfirm"))->isEnabled());
    confirmPicker();
    EXPECT_EQ(tips().recipients.size(), 1);
}

TEST_F(TipSectionTest, WithoutRecipientsTheTipIsShownButNotCharged)
{
    // Without a signed-in user and without an order's waiter there is nobody to fall back on. The
    // header still shows 10 % of the 10.00 bill, but the total stays 10.00 because a tip nobody
    // receives must not be collected.
    inputs->value.auth.userId.reset();
    inputs->value.auth.userName.reset();
    ASSERT_TRUE(open());
    tap(QStringLiteral("tipSwitch"));
    tap(QStringLiteral("tipPercent10"));
    EXPECT_EQ(text(QStringLiteral("tipRecipients")), t(tr::tipNoRecipient));
    EXPECT_EQ(text(QStringLiteral("tipHeaderAmount")), QStringLiteral("1.00 ₼"));
    EXPECT_TRUE(shares().isEmpty());
    EXPECT_EQ(text(QStringLiteral("paymentGrandTotal")), QStringLiteral("10.00 ₼"));
}

TEST_F(TipSectionTest, RendersTipsWithTwoRecipients)
{
    inputs->value.cart =
            cartOf({line(QStringLiteral("Dolma"), 18.0), line(QStringLiteral("Çay"), 3.0, 2)});
    ASSERT_TRUE(open());
    tap(QStringLiteral("tipSwitch"));
    tap(QStringLiteral("tipPercent10"));
    ASSERT_TRUE(openPicker());
    // One tap is enough for two recipients, since the signed-in cashier is chosen from the start.
    tapRow("s2");
    confirmPicker();
    ASSERT_EQ(shares().size(), 2);
    tap(QStringLiteral("paymentQuick50"));
    savePng(QStringLiteral("payment-tips-two-recipients.png"));
}
