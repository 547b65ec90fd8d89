/*
 * Checks how the banner above the cart follows two inputs: the cart's customer with their points,
 * and the loyalty switches held by the process-wide feature flag service. The fixture builds one
 * banner on a cart of its own inside a shown window; each test changes the cart or the switches
 * and reads the banner's child widgets by object name. Redeemed points reach the cart lines as a
 * percentage discount, so several tests follow that figure through the banner, the redeem dialog
 * and the line sheet. The switches outlive a test, which is why set-up and tear-down both put them
 * back on.
 */
#include "LoyaltyTestSupport.h"

#include "features/pos/cart/ItemActionDialog.h"
#include "features/pos/cart/LoyaltyBanner.h"
#include "features/pos/cart/RedeemPointsDialog.h"

#include "theme/AppTheme.h"
#include "uikit/ThemeApplication.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include "TestPaths.h"

using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

using loyaltytest::part;

namespace {

// The banner at the top of a cart-wide column of the selling screen's window.
class LoyaltyBannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The theme is applied before any widget is built, so the banner is created under the
        // palette the colour checks and pictures refer to.
        applyThemeToApplication(AppTheme::current());
        cart.clear();
        loyaltytest::setLoyalty(true);
        window.resize(1366, 768);
        auto *column = new QWidget(&window);
        column->setGeometry(56, 60, 440, 700);
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        // The column owns the banner and the window owns the column, so the raw pointer stays
        // valid for the whole test and needs no delete.
        banner = new LoyaltyBanner(cart, loyaltytest::flags(), column);
        layout->addWidget(banner);
        layout->addStretch();
        // isVisible() is true only when every ancestor is shown too, so without this the
        // visibility checks would read false whatever the banner decided.
        window.show();
    }
    void TearDown() override
    {
        // Some tests end with a dialog or sheet still open, for instance the line sheet test and
        // the rendering test.
        for (AppDialog *open : window.findChildren<AppDialog *>())
            open->reject();
        // A rejected dialog may not be gone at once. Waiting here keeps it from outliving the cart
        // that its content works on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window.findChild<AppDialog *>(); }, 3000));
        cart.clear();
        loyaltytest::setLoyalty(true);
    }

    // Looks a child up by object name inside the banner only, so a dialog open in the same window
    // cannot be matched by mistake.
    template<typename T = QLabel>
    T *bit(const char *name)
    {
        return part<T>(banner, name);
    }
    bool shown(const char *name) { return bit<QWidget>(name)->isVisible(); }
    QString text(const char *name) { return bit<QLabel>(name)->text(); }
    QAbstractButton *redeem() { return bit<QAbstractButton>("loyaltyRedeem"); }

    // Declared before the window on purpose: members are destroyed in reverse order, so the window
    // and the banner built on this cart go first.
    CartNotifier cart;
    QWidget window;
    LoyaltyBanner *banner = nullptr;
};

} // namespace

TEST(LoyaltyTierLookTest, EveryTierHasItsColourAndIconAndAnyOtherWordTheMutedPerson)
{
    struct Case
    {
        std::optional<QString> tier;
        QColor colour;
        QString glyph;
        // Bronze and Silver share one glyph, so the form, outlined or filled, is what tells their
        // icons apart.
        AppIcon::Form form;
    };
    const Case cases[] = {
            {QStringLiteral("Bronze"), QColor(0xCD7F32), QStringLiteral("workspace_premium"),
             AppIcon::Form::outlined},
            {QStringLiteral("Silver"), QColor(0x9CA3AF), QStringLiteral("workspace_premium"),
             AppIcon::Form::filled},
            {QStringLiteral("Gold"), QColor(0xF5C518), QStringLiteral("emoji_events"),
             AppIcon::Form::filled},
            {QStringLiteral("Platinum"), QColor(0x8B5CF6), QStringLiteral("diamond"),
             AppIcon::Form::filled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tier->toStdString());
        EXPECT_EQ(LoyaltyBanner::tierColour(c.tier), c.colour);
        const AppIcon icon = LoyaltyBanner::tierIcon(c.tier);
        EXPECT_EQ(icon.codepoint, AppIcons::named(c.glyph).codepoint);
        // Equality alone would also hold if both lookups gave 0, so the glyph must really exist in
        // the icon set.
        EXPECT_NE(icon.codepoint, 0u);
        EXPECT_EQ(icon.form, c.form);
    }
    // Three inputs fall back to the muted person: no tier, "gold" in lower case, since the match
    // is case-sensitive, and the unknown word "Diamond".
    const AppIcon person = AppIcons::named(QStringLiteral("person_outline"));
    for (const std::optional<QString> &other :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("gold")),
          std::optional<QString>(QStringLiteral("Diamond"))}) {
        EXPECT_EQ(LoyaltyBanner::tierColour(other), AppTheme::textMuted());
        EXPECT_EQ(LoyaltyBanner::tierIcon(other), person);
    }
}

TEST_F(LoyaltyBannerTest, ShowsTheCustomerTierPointsAndWorthAndUsePointsOnlyWhenPointsCanBeUsed)
{
    struct Case
    {
        const char *name;
        double points;
        // True in every row; the programme being switched off is covered by the next test.
        bool enabled;
        bool allowRedeem;
        double pointsPerManat;
        bool lines;
        QString tier; // empty: no badge
        QString pointsText;
        QString worth; // empty: not shown
        bool redeem;
    };
    // The tier is not set anywhere here: it follows from the balance alone. Worth is points
    // divided by points per manat, so 150 points at 2 give 75.00. The points text drops the
    // fraction while the worth keeps it: 820.4 reads "820 bal" but 820.40. At 0 points per manat
    // there is no rate to divide by, so the worth is hidden, yet the button stays.
    const Case cases[] = {
            {"bronze", 40, true, true, 1, true, QStringLiteral("Bronze"), QStringLiteral("40 bal"),
             QStringLiteral("≈ 40.00 ₼"), true},
            {"silver at two points per manat", 150, true, true, 2, true, QStringLiteral("Silver"),
             QStringLiteral("150 bal"), QStringLiteral("≈ 75.00 ₼"), true},
            {"gold", 820.4, true, true, 1, true, QStringLiteral("Gold"), QStringLiteral("820 bal"),
             QStringLiteral("≈ 820.40 ₼"), true},
            {"platinum", 2500, true, true, 1, true, QStringLiteral("Platinum"),
             QStringLiteral("2500 bal"), QStringLiteral("≈ 2500.00 ₼"), true},
            {"no points: muted, no badge, no button", 0, true, true, 1, true, QString(),
             QStringLiteral("0 bal"), QString(), false},
            {"redemption not allowed", 150, true, false, 1, true, QStringLiteral("Silver"),
             QStringLiteral("150 bal"), QStringLiteral("≈ 150.00 ₼"), false},
            {"no lines", 150, true, true, 1, false, QStringLiteral("Silver"),
             QStringLiteral("150 bal"), QStringLiteral("≈ 150.00 ₼"), false},
            {"zero points per manat: no worth", 150, true, true, 0, true, QStringLiteral("Silver"),
             QStringLiteral("150 bal"), QString(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loyaltytest::setLoyalty(c.enabled, c.allowRedeem, c.pointsPerManat);
        // The one line costs 12.50, less than the worth expected in the rows that show one: the
        // worth describes the whole balance and is not capped by the cart total.
        loyaltytest::fillCart(cart, c.lines ? QList<double>{12.5} : QList<double>{}, c.points);
        ASSERT_TRUE(banner->isVisible());
        EXPECT_EQ(text("loyaltyName"), QStringLiteral("Leyla Həsənova"));
        EXPECT_EQ(shown("loyaltyTier"), !c.tier.isEmpty());
        if (!c.tier.isEmpty())
            EXPECT_EQ(text("loyaltyTier"), c.tier);
        EXPECT_EQ(text("loyaltyPoints"), c.pointsText);
        EXPECT_EQ(shown("loyaltyWorth"), !c.worth.isEmpty());
        if (!c.worth.isEmpty())
            EXPECT_EQ(text("loyaltyWorth"), c.worth);
        EXPECT_FALSE(shown("loyaltyUsed"));
        EXPECT_EQ(redeem()->isVisible(), c.redeem);
        if (c.redeem)
            EXPECT_EQ(redeem()->text(), QStringLiteral("Bal işlət"));
        EXPECT_EQ(bit<QToolButton>("loyaltyRemove")->toolTip(), QStringLiteral("Müştərini sil"));
    }
}

TEST_F(LoyaltyBannerTest, HiddenWithoutACustomerOrWithTheProgrammeOffAndBackWhenSwitchedOn)
{
    loyaltytest::fillCart(cart, {12.5}, std::nullopt);
    EXPECT_FALSE(banner->isVisible());

    loyaltytest::fillCart(cart, {12.5}, 300);
    EXPECT_TRUE(banner->isVisible());
    // Only the switch changes here; the cart keeps its customer, so the banner has to react to the
    // flags by themselves.
    loyaltytest::setLoyalty(false);
    EXPECT_FALSE(banner->isVisible());
    loyaltytest::setLoyalty(true);
    EXPECT_TRUE(banner->isVisible());

    // A customer without a name still gets a banner.
    cart.setCustomerLite(QString(), QStringLiteral("c1"));
    EXPECT_EQ(text("loyaltyName"), QStringLiteral("—"));
}

TEST_F(LoyaltyBannerTest, UsedPointsShowAsABadgeAndTheButtonChangesThem)
{
    loyaltytest::fillCart(cart, {30, 10}, 600);
    // The lines total 40, so 25 points at one per manat take 25 off, which is 62.5 % on each line.
    cart.redeemPoints(25);
    ASSERT_TRUE(shown("loyaltyUsed"));
    EXPECT_EQ(text("loyaltyUsed"), QStringLiteral("−25 işlədilir"));
    EXPECT_EQ(redeem()->text(), QStringLiteral("Dəyiş"));

    QTest::mouseClick(redeem(), Qt::LeftButton);
    AppDialog *dialog = postest::openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(part<QLineEdit>(dialog, "redeemField")->text(), QStringLiteral("25"));
    EXPECT_EQ(part<QLabel>(dialog, "redeemAccumulated")->text(), QStringLiteral("600 bal"));
    // The maximum is the smaller of balance and cart total: 600 points are held, but a total of
    // 40.00 can absorb only 40.
    EXPECT_EQ(part<QLabel>(dialog, "redeemMax")->text(),
              QStringLiteral("Maksimum: 40 bal (40.00 ₼)"));
    // Cancel in this dialog does more than close it: the 25 points already in use are given up, so
    // the badge goes and the line discount returns to 0.
    QTest::mouseClick(part<QPushButton>(dialog, "redeemCancel"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("loyaltyUsed"); }, 3000));
    EXPECT_EQ(redeem()->text(), QStringLiteral("Bal işlət"));
    EXPECT_EQ(cart.state().items.at(0).discountPercent, 0);
}

TEST_F(LoyaltyBannerTest, TheCloseButtonRemovesTheCustomerAndThePointsDiscount)
{
    loyaltytest::fillCart(cart, {30, 10}, 600);
    cart.redeemPoints(25);
    QTest::mouseClick(bit<QToolButton>("loyaltyRemove"), Qt::LeftButton);
    const CartState &after = cart.state();
    EXPECT_FALSE(banner->isVisible());
    // Customer, balance and redemption go together, while both lines stay in the cart at full
    // price.
    EXPECT_FALSE(after.customerId);
    EXPECT_FALSE(after.customerLoyaltyPoints);
    EXPECT_EQ(after.redeemedPoints, 0);
    ASSERT_EQ(after.items.size(), 2);
    for (const CartItem &item : after.items)
        EXPECT_EQ(item.discountPercent, 0);
}

// The line sheet while points are redeemed: the points decide the discount.
TEST_F(LoyaltyBannerTest, TheLineSheetRefusesDiscountChangesWhilePointsAreRedeemed)
{
    loyaltytest::fillCart(cart, {30, 10}, 600);
    cart.redeemPoints(25);
    // Opens the sheet for the first line as the cart holds it at that moment. The QPointer turns
    // null when the sheet is destroyed, which the test later uses to see that saving closed it.
    const auto openSheet = [this] {
        const CartItem line = cart.state().items.at(0);
        QPointer<ItemActionDialog> sheet;
        openAppDialog(
                [&](AppDialog &dialog) -> QWidget * {
                    sheet = new ItemActionDialog(dialog, cart, 0, line, [] { return true; });
                    return sheet;
                },
                &window, {}, true, AppDialog::Placement::bottomSheet);
        return sheet;
    };

    QPointer<ItemActionDialog> sheet = openSheet();
    ASSERT_TRUE(sheet);
    QLineEdit *field = part<QLineEdit>(sheet, "discountField");
    // The discount is 25 / 40 = 62.5 %; the field shows it rounded to 63.
    EXPECT_EQ(field->text(), QStringLiteral("63"));
    QTest::mouseClick(part<QPushButton>(sheet, "discountPreset10"), Qt::LeftButton);
    EXPECT_EQ(postest::toastText(),
              QStringLiteral("Bal endirimi tətbiq olunub — əvvəlcə onu ləğv edin"));
    // The exact value must survive the refusal. Reading it back from the rounded field would turn
    // 62.5 into 63.
    EXPECT_EQ(sheet->discount(), 62.5);
    EXPECT_EQ(field->text(), QStringLiteral("63"));
    field->selectAll();
    // Typing is refused like the preset, and the field goes back to the figure it showed before.
    QTest::keyClicks(field, QStringLiteral("5"));
    EXPECT_EQ(sheet->discount(), 62.5);
    EXPECT_EQ(field->text(), QStringLiteral("63"));
    // The note is not tied to the points, so it can still be edited and saved.
    part<QPlainTextEdit>(sheet, "itemNote")->setPlainText(QStringLiteral("az duzlu"));
    QTest::mouseClick(part<QPushButton>(sheet, "itemSave"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet; }, 3000));
    const CartItem saved = cart.state().items.at(0);
    // Saving must leave 62.5 on the line, not the 63 on display; otherwise the discount would no
    // longer match the 25 points.
    EXPECT_EQ(saved.discountPercent, 62.5);
    EXPECT_EQ(saved.notes, QStringLiteral("az duzlu"));

    // Cancelling the points is the way back to discounts by hand.
    cart.redeemPoints(0);
    // The first sheet was destroyed on saving, so a new one is opened, this time on a line without
    // a points discount.
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    QTest::mouseClick(part<QPushButton>(sheet, "discountPreset10"), Qt::LeftButton);
    EXPECT_EQ(sheet->discount(), 10);
}

TEST_F(LoyaltyBannerTest, RendersEveryTierAndTheRedeemDialog)
{
    const QString out = testOutputPath(QStringLiteral("loyalty"));
    // QImage::save does not create missing folders, so the output folder has to exist first.
    QDir().mkpath(out);

    // One banner per tier, then one with points in use, stacked in the cart's column.
    struct Look
    {
        double points;
        double redeemed;
    };
    QImage sheet(1366, 768, QImage::Format_ARGB32);
    sheet.fill(AppTheme::pageBg());
    QPainter painter(&sheet);
    int y = 24;
    // The first four balances give the four tiers, 0 gives the look without a tier, and the last
    // has 25 of 600 points in use.
    for (const Look &look :
         {Look{40, 0}, Look{150, 0}, Look{820, 0}, Look{2500, 0}, Look{0, 0}, Look{600, 25}}) {
        loyaltytest::fillCart(cart, {30, 10}, look.points);
        if (look.redeemed > 0)
            cart.redeemPoints(look.redeemed);
        ASSERT_TRUE(banner->isVisible());
        // Every fact fits: a narrow column wraps them instead of cutting them off.
        const auto fits = [this] {
            // Maps each visible label into the banner's coordinates and fails if any part lies
            // outside. It is polled because the layout may settle only after the cart has changed.
            for (QLabel *label : banner->findChildren<QLabel *>()) {
                const QRect inBanner(label->mapTo(banner, QPoint(0, 0)), label->size());
                if (label->isVisible() && !banner->rect().contains(inBanner))
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(QTest::qWaitFor(fits, 1000)) << look.points;
        painter.drawPixmap(56, y, banner->grab());
        // Moves down by the banner's actual height, as wrapped facts can make one banner taller
        // than another.
        y += banner->height() + 16;
    }
    // Painting has to be finished before the image is saved.
    painter.end();
    EXPECT_TRUE(sheet.save(out + QStringLiteral("/loyalty_banners.png")));

    loyaltytest::fillCart(cart, {30, 10}, 600);
    QTest::mouseClick(redeem(), Qt::LeftButton);
    AppDialog *dialog = postest::openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(window.grab().save(out + QStringLiteral("/redeem_dialog.png")));
    QLineEdit *field = part<QLineEdit>(dialog, "redeemField");
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("75"));
    // 75 is within the balance of 600 but above the cart's maximum of 40, so it cannot be applied.
    // The assertion stops the test before it saves a picture without the error state.
    ASSERT_FALSE(part<QPushButton>(dialog, "redeemApply")->isEnabled());
    EXPECT_TRUE(window.grab().save(out + QStringLiteral("/redeem_dialog_error.png")));
}
