/*
 * Pins down how CartNotifier turns calls into CartState: which adds merge into an existing line,
 * how lines are edited, removed and put back, how loyalty points become a percentage discount, and
 * which order fields push one another out. The fixture's tests drive one notifier, read the
 * outcome through state(), and count emissions of changed where silence or a single signal
 * matters. Table tests run their rows on the same notifier, so each row first clears the cart or
 * overwrites the fields it checks. The last test leaves the fixture and checks that a cart belongs
 * to one set of selling-screen data.
 */
#include "fixtures/CartTestData.h"

#include "core/cart/CartNotifier.h"
#include "core/checkout/SellingScreenData.h"
#include "fixtures/TestSellingData.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

// The products are const and shared by the tests, so no test can alter them for another. Their ids
// are what the tests use to tell lines apart after a merge, a removal or a restore.
const CartProduct kTea = makeProduct(QStringLiteral("tea"), 2.0, 18, QStringLiteral("Tea"));
const CartProduct kBurger =
        makeProduct(QStringLiteral("burger"), 9.5, 18, QStringLiteral("Burger"));
const CartProduct kCola = makeProduct(QStringLiteral("cola"), 2.5, 18, QStringLiteral("Cola"));

// GoogleTest builds a new fixture object for each test, so the cart and the signal count start
// fresh without a SetUp().
class CartNotifierTest : public ::testing::Test
{
protected:
    CartNotifier cart;
    // Must stay below cart: members are initialised in declaration order, and the spy connects to
    // the notifier in its constructor. The count adds up over the whole test, so tests that
    // measure a single call run changes.clear() first.
    QSignalSpy changes{&cart, &CartNotifier::changed};

    // Gives a reference into the notifier's state, so tests ask again after a change; one that
    // needs an old line must copy it.
    const QList<CartItem> &items() const { return cart.state().items; }
};

} // namespace

// --- Lines --------------------------------------------------------------------

TEST_F(CartNotifierTest, PlainProductsMergeAndAnythingElseAppends)
{
    using Add = CartNotifier::AddOptions;
    struct Case
    {
        const char *name;
        QList<Add> adds; // all of the same product
        // Expected quantity of each line in cart order; its length is also the expected number of
        // lines.
        QList<double> quantities;
    };
    // A line can absorb a plain add only if it has neither note nor modifiers, and the add must be
    // plain too. The modifier priced 0 shows that its presence decides, not its cost. On a merge
    // the quantities are summed: 1.5 + 0.25 = 1.75.
    const Case cases[] = {
            {"same plain product twice", {Add{}, Add{}}, {2}},
            {"given quantity is added", {Add{.quantity = 1.5}, Add{.quantity = 0.25}}, {1.75}},
            {"the empty note counts as no note", {Add{}, Add{.notes = QString()}}, {2}},
            {"a note gives its own line", {Add{}, Add{.notes = QStringLiteral("hot")}}, {1, 1}},
            {"a blank-only note is still a note",
             {Add{}, Add{.notes = QStringLiteral(" ")}},
             {1, 1}},
            {"a modifier gives its own line",
             {Add{}, Add{.modifiers = modifiersPriced({0.3})}},
             {1, 1}},
            {"a plain add skips a line with a note",
             {Add{.notes = QStringLiteral("hot")}, Add{}},
             {1, 1}},
            {"a plain add skips a line with modifiers",
             {Add{.modifiers = modifiersPriced({0})}, Add{}},
             {1, 1}},
            {"two identical modified adds stay apart",
             {Add{.modifiers = modifiersPriced({0.3})}, Add{.modifiers = modifiersPriced({0.3})}},
             {1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the tea left by the previous row could merge with the first add of this
        // one.
        cart.clear();
        for (const Add &add : c.adds)
            cart.addProduct(kTea, add);
        // A fatal check, because the loop below indexes items() by the expected length and would
        // run past the end of a shorter cart.
        ASSERT_EQ(items().size(), c.quantities.size());
        for (qsizetype i = 0; i < c.quantities.size(); ++i)
            EXPECT_DOUBLE_EQ(items().at(i).quantity, c.quantities.at(i));
    }
}

TEST_F(CartNotifierTest, MergeKeepsPlaceDiscountAndNoteOfTheFirstPlainLine)
{
    cart.addProduct(kTea);
    cart.addProduct(kCola);
    cart.applyDiscountToItem(0, 25);
    // A discount does not make a line unmergeable: the 2 joins the first line's 1 to give 3, the
    // 25 % stays, and the tea keeps its place before the cola.
    cart.addProduct(kTea, {.quantity = 2});

    ASSERT_EQ(items().size(), 2);
    EXPECT_EQ(items().at(0).product.id, QStringLiteral("tea"));
    EXPECT_DOUBLE_EQ(items().at(0).quantity, 3);
    EXPECT_DOUBLE_EQ(items().at(0).discountPercent, 25);
    EXPECT_EQ(items().at(1).product.id, QStringLiteral("cola"));
    // Three adds and one discount make four signals; the add that merged is announced once, just
    // like one that appended.
    EXPECT_EQ(changes.count(), 4);
}

// The line's description is built from the components found in the catalog, in component order,
// with " ×n" after a name when its quantity is 2 or more. The combo's own text is a fallback: in
// the first row "own" loses to the names found.
TEST_F(CartNotifierTest, ComboLineDescribesFoundComponents)
{
    // Leaves out "fries" on purpose, so that the rows can ask for a component that cannot be
    // found.
    const QList<CartProduct> catalog{kBurger, kCola, kTea};
    struct Case
    {
        const char *name;
        QList<CartComboComponent> components;
        std::optional<QString> ownDescription;
        // Empty means the line must have no description at all, which is not the same as an empty
        // text.
        std::optional<QString> expected;
    };
    const Case cases[] = {
            {"all found, quantity shown from 2",
             {{"burger", 1}, {"cola", 2}},
             QStringLiteral("own"),
             QStringLiteral("Burger • Cola ×2")},
            {"missing components are left out",
             {{"fries", 1}, {"burger", 3}},
             std::nullopt,
             QStringLiteral("Burger ×3")},
            {"none found falls back to the combo's description",
             {{"fries", 1}},
             QStringLiteral("Lunch menu"),
             QStringLiteral("Lunch menu")},
            {"none found and no description", {}, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cart.clear();
        // Built anew for each row, since only the description and the components differ between
        // rows.
        const CartCombo combo{
                .item = {.id = QStringLiteral("c7"),
                         .tenantId = QStringLiteral("tenant-1"),
                         .categoryId = QStringLiteral("combos"),
                         .name = QStringLiteral("Lunch"),
                         .description = c.ownDescription,
                         .imageUrl = QStringLiteral("https://img/c7.png"),
                         .price = 12.9},
                .components = c.components,
        };
        cart.addCombo(combo, catalog);
        ASSERT_EQ(items().size(), 1);
        EXPECT_EQ(items().at(0).product.description, c.expected);
    }
}

TEST_F(CartNotifierTest, ComboLineCarriesASyntheticProductAndNeverMerges)
{
    // A VAT rate given with the combo does not reach the line.
    const CartCombo combo{
            .item = {.id = QStringLiteral("c7"),
                     .tenantId = QStringLiteral("tenant-1"),
                     .categoryId = QStringLiteral("combos"),
                     .name = QStringLiteral("Lunch"),
                     .imageUrl = QStringLiteral("https://img/c7.png"),
                     .price = 12.9,
                     .vatRate = 18},
            .components = {{QStringLiteral("burger"), 1}},
    };
    // Adding the same combo twice must give two lines of quantity 1, where a plain product would
    // have become one line of quantity 2.
    cart.addCombo(combo, {kBurger});
    cart.addCombo(combo, {kBurger});

    ASSERT_EQ(items().size(), 2);
    const CartItem &line = items().at(0);
    // The prefix keeps the line's product id apart from that of an ordinary product whose id
    // happens to be "c7".
    EXPECT_EQ(line.product.id, QStringLiteral("combo:c7"));
    EXPECT_EQ(line.product.name, QStringLiteral("Lunch"));
    EXPECT_EQ(line.product.tenantId, QStringLiteral("tenant-1"));
    EXPECT_EQ(line.product.categoryId, QStringLiteral("combos"));
    EXPECT_EQ(line.product.imageUrl, QStringLiteral("https://img/c7.png"));
    EXPECT_DOUBLE_EQ(line.product.price, 12.9);
    EXPECT_DOUBLE_EQ(line.product.vatRate, 0);
    EXPECT_DOUBLE_EQ(line.quantity, 1);
    EXPECT_TRUE(line.modifiers.isEmpty());
    EXPECT_DOUBLE_EQ(line.discountPercent, 0);
    EXPECT_FALSE(line.notes);
    // Two lines of 12.9 make 25.8. The VAT total stays 0 because the lines carry rate 0, although
    // the combo was given 18.
    EXPECT_NEAR(cart.state().subtotal(), 25.8, kMoneyTolerance);
    EXPECT_DOUBLE_EQ(cart.state().vatTotal(), 0);
}

TEST_F(CartNotifierTest, QuantityZeroOrBelowRemovesTheLine)
{
    struct Case
    {
        const char *name;
        double quantity;
        qsizetype linesLeft;
    };
    // The quantity given replaces the old one and is not added to it: 0.5 leaves 0.5, not 1.5, and
    // -1 removes the line just as 0 does.
    const Case cases[] = {{"zero", 0, 1}, {"negative", -1, 1}, {"half", 0.5, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cart.clear();
        // The note and the 10 % discount give the tea line something to lose, so the "half" row
        // can show that only the quantity changes.
        cart.addProduct(kTea, {.notes = QStringLiteral("hot")});
        cart.addProduct(kCola);
        cart.applyDiscountToItem(0, 10);
        cart.updateQuantity(0, c.quantity);
        ASSERT_EQ(items().size(), c.linesLeft);
        if (c.linesLeft == 2) {
            EXPECT_DOUBLE_EQ(items().at(0).quantity, c.quantity);
            EXPECT_DOUBLE_EQ(items().at(0).discountPercent, 10);
            EXPECT_EQ(items().at(0).notes, QStringLiteral("hot"));
        } else {
            EXPECT_EQ(items().at(0).product.id, QStringLiteral("cola"));
        }
    }
}

// An index outside the list is moved to the nearest end instead of being refused, unlike in the
// other methods that take an index. This way a line can still be put back when the cart has
// changed since its removal.
TEST_F(CartNotifierTest, RemoveThenRestoreClampsTheIndex)
{
    cart.addProduct(kTea);
    cart.addProduct(kCola);
    cart.addProduct(kBurger);
    // Has to be a copy: a reference into the list would not survive the removal that follows.
    const CartItem removed = items().at(1);
    cart.removeItem(1);
    ASSERT_EQ(items().size(), 2);
    cart.restoreItemAt(1, removed);
    EXPECT_EQ(items().at(1), removed);

    const CartItem extra{.product = makeProduct(QStringLiteral("extra"), 1.0)};
    // The cart holds three lines here, so 99 is brought down to 3, the position after the last
    // one.
    cart.restoreItemAt(99, extra);
    ASSERT_EQ(items().size(), 4);
    EXPECT_EQ(items().at(3).product.id, QStringLiteral("extra"));
    // -1 is raised to 0. The same plain item is put back a second time and still becomes a line of
    // its own: restoring inserts and never merges.
    cart.restoreItemAt(-1, extra);
    ASSERT_EQ(items().size(), 5);
    EXPECT_EQ(items().at(0).product.id, QStringLiteral("extra"));
}

TEST_F(CartNotifierTest, UpdateItemReplacesOnlyAnExistingLine)
{
    cart.addProduct(kTea);
    cart.addProduct(kCola);
    // A copy of the whole state, so the later comparison covers every field that takes part in its
    // equality and not just the lines.
    const CartState before = cart.state();
    // Drops the signals of the two adds, so that a count of 0 below proves the refused updates
    // were silent.
    changes.clear();

    // updateItem() takes a complete item, not a set of changes, so the test derives one from the
    // current line and later expects the line to equal it.
    const CartItem replacement =
            items().at(0).copyWith({.quantity = 4, .notes = QStringLiteral("big cup")});
    // With two lines the valid indexes are 0 and 1; -1 and 2 are the nearest wrong ones on each
    // side.
    cart.updateItem(-1, replacement);
    cart.updateItem(2, replacement);
    EXPECT_EQ(cart.state(), before);
    EXPECT_EQ(changes.count(), 0);

    cart.updateItem(0, replacement);
    EXPECT_EQ(items().at(0), replacement);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(CartNotifierTest, OutOfRangeIndexesLeaveTheCartAlone)
{
    cart.addProduct(kTea);
    const CartState before = cart.state();
    changes.clear();

    cart.updateQuantity(5, 2);
    // Pairs a wrong index with the quantity that would normally remove a line; the index must win,
    // and nothing is removed.
    cart.updateQuantity(-1, 0);
    cart.removeItem(1);
    cart.removeItem(-1);
    cart.applyDiscountToItem(3, 50);

    EXPECT_EQ(cart.state(), before);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(CartNotifierTest, LineDiscountIsTakenAsGiven)
{
    cart.addProduct(kTea);
    // The notifier does not cap the percentage at 100, so a caller that needs a limit has to apply
    // it before this call.
    cart.applyDiscountToItem(0, 150);
    EXPECT_DOUBLE_EQ(items().at(0).discountPercent, 150);
}

// --- Customer and loyalty ------------------------------------------------------

TEST_F(CartNotifierTest, TierFollowsTheBalance)
{
    struct Case
    {
        double balance;
        std::optional<QString> tier;
    };
    // The tiers begin at 2000, 500 and 100 points, and Bronze covers whatever is above 0. Each of
    // these three limits is tested at its exact value, which belongs to the higher tier, and 0.01
    // below it.
    const Case cases[] = {
            {5000, QStringLiteral("Platinum")},
            {2000, QStringLiteral("Platinum")},
            {1999.99, QStringLiteral("Gold")},
            {500, QStringLiteral("Gold")},
            {499.99, QStringLiteral("Silver")},
            {100, QStringLiteral("Silver")},
            {99.99, QStringLiteral("Bronze")},
            {0.5, QStringLiteral("Bronze")},
            {0, std::nullopt},
            {-10, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.balance);
        // Start from a customer who has a tier, so a missing tier must be cleared.
        cart.setCustomer(CartCustomer{QStringLiteral("vip"), QStringLiteral("Vip"), 3000});
        cart.setCustomer(CartCustomer{QStringLiteral("c1"), QStringLiteral("Leyla"), c.balance});
        EXPECT_EQ(cart.state().customerTier, c.tier);
        // The balance is kept as given, even at -10; only the tier treats it as nothing.
        EXPECT_EQ(cart.state().customerLoyaltyPoints, c.balance);

        // Runs the same limits through the other way of changing a balance. Going to 3000 first
        // sets Platinum, so the second call has to work the tier out again, or remove it.
        cart.updateLoyaltyPoints(3000);
        cart.updateLoyaltyPoints(c.balance);
        EXPECT_EQ(cart.state().customerTier, c.tier);
    }
}

TEST_F(CartNotifierTest, CustomerSetAndClear)
{
    cart.addProduct(kBurger);
    cart.setCustomer(CartCustomer{QStringLiteral("c1"), QStringLiteral("Leyla"), 300});
    cart.redeemPoints(5);
    ASSERT_DOUBLE_EQ(cart.state().redeemedPoints, 5);

    // Another customer keeps the redemption as it is.
    cart.setCustomer(CartCustomer{QStringLiteral("c2"), QStringLiteral("Murad"), 40});
    EXPECT_EQ(cart.state().customerId, QStringLiteral("c2"));
    EXPECT_EQ(cart.state().customerName, QStringLiteral("Murad"));
    EXPECT_DOUBLE_EQ(cart.state().redeemedPoints, 5);

    // An empty customer removes the four customer fields, the redemption and the discount on the
    // lines. CartState's clearCustomer flag leaves line discounts alone, so the notifier has to
    // reset them itself.
    cart.setCustomer(std::nullopt);
    EXPECT_FALSE(cart.state().customerId);
    EXPECT_FALSE(cart.state().customerName);
    EXPECT_FALSE(cart.state().customerLoyaltyPoints);
    EXPECT_FALSE(cart.state().customerTier);
    EXPECT_DOUBLE_EQ(cart.state().redeemedPoints, 0);
    // The points discount leaves with the customer.
    EXPECT_DOUBLE_EQ(items().at(0).discountPercent, 0);
}

TEST_F(CartNotifierTest, CustomerLiteTouchesOnlyNameAndId)
{
    cart.setCustomer(CartCustomer{QStringLiteral("c1"), QStringLiteral("Leyla"), 600});
    // An empty argument means "keep", so this method cannot remove a customer;
    // setCustomer(std::nullopt) does that. Points and tier are not worked out again either: 600
    // and Gold stay whatever the new name or id is.
    cart.setCustomerLite(QStringLiteral("Delivery guest"), std::nullopt);
    EXPECT_EQ(cart.state().customerName, QStringLiteral("Delivery guest"));
    EXPECT_EQ(cart.state().customerId, QStringLiteral("c1"));
    EXPECT_EQ(cart.state().customerLoyaltyPoints, 600);
    EXPECT_EQ(cart.state().customerTier, QStringLiteral("Gold"));

    cart.setCustomerLite(std::nullopt, QStringLiteral("c9"));
    EXPECT_EQ(cart.state().customerName, QStringLiteral("Delivery guest"));
    EXPECT_EQ(cart.state().customerId, QStringLiteral("c9"));
}

// The points used are the smallest of those asked for, the balance, and what the subtotal can
// absorb. Their worth as a share of the subtotal becomes the discount of every line, replacing any
// it had. With 1000 points at 10 per unit, the worth of 100 is cut to the subtotal of 50: 100 %
// off and 500 points redeemed.
TEST_F(CartNotifierTest, RedemptionTurnsPointsIntoOneDiscountOnEveryLine)
{
    struct Case
    {
        const char *name;
        // Empty leaves the cart without a balance, which must act like a balance of 0.
        std::optional<double> balance;
        double points;
        // How many points make one unit of money: at 10, 100 points are worth 10.00, which is 20 %
        // of 50.00.
        double pointsPerUnit;
        double percent;
        // Points expected to be recorded as used, after the caps; still points and not money.
        double redeemed;
    };
    // Lines: 2 x 10.00 and 1 x 30.00 with a 10 % line discount: subtotal 50.00.
    const Case cases[] = {
            {"part of the subtotal", 100, 10, 1, 20, 10},
            {"more points than the balance uses the balance", 8, 20, 1, 16, 8},
            {"worth more than the subtotal takes only what it can use", 5000, 1000, 1, 100, 50},
            {"balance above the subtotal, asked for everything", 100, 100, 1, 100, 50},
            {"ten points per manat", 1000, 100, 10, 20, 100},
            {"ten points per manat, more than the subtotal", 1000, 1000, 10, 100, 500},
            {"zero points cancels every discount", 100, 0, 1, 0, 0},
            {"no customer balance counts as zero", std::nullopt, 10, 1, 0, 0},
            {"negative balance counts as zero", -4, 10, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cart.clear();
        // The two lines have different VAT rates, yet the total expected below is 50 less the
        // discount: VAT is not added on top of the prices.
        cart.addProduct(makeProduct(QStringLiteral("a"), 10.0, 18), {.quantity = 2});
        cart.addProduct(makeProduct(QStringLiteral("b"), 30.0, 10));
        // This discount must be gone after redeemPoints(). It does not lower the base either: the
        // percentages are worked out from 50.00, not from 47.00.
        cart.applyDiscountToItem(1, 10);
        // clear() has already removed the previous row's balance, so skipping the call leaves the
        // cart with none.
        if (c.balance)
            cart.updateLoyaltyPoints(*c.balance);

        cart.redeemPoints(c.points, c.pointsPerUnit);

        const CartState &s = cart.state();
        for (const CartItem &item : s.items)
            EXPECT_NEAR(item.discountPercent, c.percent, kMoneyTolerance);
        EXPECT_NEAR(s.redeemedPoints, c.redeemed, kMoneyTolerance);
        // The money taken off equals what the redeemed points are worth.
        EXPECT_NEAR(s.discountTotal(), c.redeemed / c.pointsPerUnit, kMoneyTolerance);
        EXPECT_NEAR(s.total(), 50.0 - c.redeemed / c.pointsPerUnit, kMoneyTolerance);
        // The cart never spends the customer's balance itself.
        EXPECT_EQ(s.customerLoyaltyPoints, c.balance);
    }
}

// A call that cannot be worked out is ignored without a signal: there is no share of a zero
// subtotal, and a rate of zero or less gives points no worth. Negative points are refused too,
// while exactly 0 points is a valid call that cancels discounts.
TEST_F(CartNotifierTest, RedemptionThatCannotApplyChangesNothing)
{
    struct Case
    {
        const char *name;
        double linePrice; // 0 lines when negative
        double points;
        double pointsPerUnit;
    };
    const Case cases[] = {
            {"negative points", 10, -5, 1},
            {"empty cart", -1, 10, 1},
            {"subtotal of zero", 0, 10, 1},
            {"zero points per manat", 10, 10, 0},
            {"negative points per manat", 10, 10, -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cart.clear();
        // Enough points for every row, so a refusal comes from the row's own condition and not
        // from an empty balance.
        cart.updateLoyaltyPoints(100);
        if (c.linePrice >= 0) {
            cart.addProduct(makeProduct(QStringLiteral("a"), c.linePrice));
            // Gives the redemption something to overwrite: if a call were accepted by mistake, the
            // 5 % would change and the comparison would fail.
            cart.applyDiscountToItem(0, 5);
        }
        const CartState before = cart.state();
        changes.clear();
        cart.redeemPoints(c.points, c.pointsPerUnit);
        EXPECT_EQ(cart.state(), before);
        EXPECT_EQ(changes.count(), 0);
    }
}

// --- Order data ------------------------------------------------------------------

TEST_F(CartNotifierTest, OrderTypeAndSalesChannelExcludeEachOther)
{
    // Choosing a channel moves the order type from the default DINE_IN to DELIVERY by itself.
    cart.setSalesChannel(QStringLiteral("wolt"), QStringLiteral("Wolt"));
    EXPECT_EQ(cart.state().orderType, QStringLiteral("DELIVERY"));
    EXPECT_EQ(cart.state().salesChannelId, QStringLiteral("wolt"));
    EXPECT_EQ(cart.state().salesChannelName, QStringLiteral("Wolt"));

    cart.setOrderType(QStringLiteral("TAKEAWAY"));
    EXPECT_EQ(cart.state().orderType, QStringLiteral("TAKEAWAY"));
    EXPECT_FALSE(cart.state().salesChannelId);
    EXPECT_FALSE(cart.state().salesChannelName);
}

TEST_F(CartNotifierTest, TableGuestsAndNotes)
{
    cart.setTable(QStringLiteral("t4"));
    cart.setGuestCount(3);
    cart.setOrderNotes(QStringLiteral("birthday"));
    // For guests and notes an empty value means "keep", so the 3 and "birthday" must survive these
    // two calls.
    cart.setGuestCount(std::nullopt);
    cart.setOrderNotes(std::nullopt);
    EXPECT_EQ(cart.state().tableId, QStringLiteral("t4"));
    EXPECT_EQ(cart.state().guestCount, 3);
    EXPECT_EQ(cart.state().notes, QStringLiteral("birthday"));

    // For the table an empty value means "remove", the opposite of the two setters above.
    cart.setTable(std::nullopt);
    EXPECT_FALSE(cart.state().tableId);
}

TEST_F(CartNotifierTest, AttachToAnOpenOrderAndDetach)
{
    cart.setTable(QStringLiteral("t1"));
    // The order type given replaces the cart's own, while the empty last argument leaves the table
    // at "t1".
    cart.attachToOrder(QStringLiteral("#42 · Masa 7"), QStringLiteral("o42"),
                       QStringLiteral("TAKEAWAY"), std::nullopt);
    EXPECT_EQ(cart.state().attachedOrderLabel, QStringLiteral("#42 · Masa 7"));
    EXPECT_EQ(cart.state().attachedOrderId, QStringLiteral("o42"));
    EXPECT_EQ(cart.state().orderType, QStringLiteral("TAKEAWAY"));
    EXPECT_EQ(cart.state().tableId, QStringLiteral("t1"));

    // Detaching drops the id and the label together but does not bring back the order type the
    // cart had before attaching.
    cart.clearAttached();
    EXPECT_FALSE(cart.state().attachedOrderId);
    EXPECT_FALSE(cart.state().attachedOrderLabel);
    EXPECT_EQ(cart.state().orderType, QStringLiteral("TAKEAWAY"));
}

TEST_F(CartNotifierTest, DeliveryDetailsReplaceOnlyWhatIsGiven)
{
    const QDateTime eta(QDate(2024, 5, 1), QTime(19, 30));
    // Each of the three calls gives different fields. A field left out keeps its value, so the
    // details can arrive step by step and all of them must be there at the end.
    cart.setDeliveryDetails(
            {.address = QStringLiteral("Nizami 5"), .phone = QStringLiteral("+994501234567")});
    cart.setDeliveryDetails(
            {.courierId = QStringLiteral("k1"), .courierName = QStringLiteral("Elvin")});
    cart.setDeliveryDetails({.deliveryFee = 3.5, .estimatedDeliveryAt = eta});

    const CartState &s = cart.state();
    EXPECT_EQ(s.deliveryAddress, QStringLiteral("Nizami 5"));
    EXPECT_EQ(s.deliveryPhone, QStringLiteral("+994501234567"));
    EXPECT_EQ(s.courierId, QStringLiteral("k1"));
    EXPECT_EQ(s.courierName, QStringLiteral("Elvin"));
    EXPECT_EQ(s.deliveryFee, 3.5);
    EXPECT_EQ(s.estimatedDeliveryAt, eta);
    // The delivery fee is not part of the cart's total.
    EXPECT_DOUBLE_EQ(s.total(), 0);
}

TEST_F(CartNotifierTest, TheDeliveryFeeLeavesWithTheDeliveryType)
{
    cart.setOrderType(QStringLiteral("DELIVERY"));
    cart.setDeliveryDetails({.address = QStringLiteral("Nizami 5"), .deliveryFee = 3});
    cart.setSalesChannel(QStringLiteral("wolt"), QStringLiteral("Wolt"));
    EXPECT_EQ(cart.state().deliveryFee, 3.0) << "a platform's delivery is still a delivery";
    for (const char *type : {"DINE_IN", "TAKEAWAY"}) {
        SCOPED_TRACE(type);
        // The previous round ended without a fee, so each round returns to delivery and sets it
        // again. The address is set only once, before the loop, and has to outlast both rounds.
        cart.setOrderType(QStringLiteral("DELIVERY"));
        cart.setDeliveryDetails({.deliveryFee = 3});
        cart.setOrderType(QString::fromLatin1(type));
        EXPECT_FALSE(cart.state().deliveryFee);
        EXPECT_EQ(cart.state().deliveryAddress, QStringLiteral("Nizami 5"));
    }
}

TEST_F(CartNotifierTest, ClearGivesBackTheInitialCart)
{
    cart.addProduct(kTea, {.notes = QStringLiteral("hot")});
    cart.setCustomer(CartCustomer{QStringLiteral("c1"), QStringLiteral("Leyla"), 600});
    cart.redeemPoints(1);
    cart.setSalesChannel(QStringLiteral("wolt"), QStringLiteral("Wolt"));
    cart.setTable(QStringLiteral("t1"));
    cart.attachToOrder(QStringLiteral("#1"), QStringLiteral("o1"), std::nullopt, std::nullopt);
    cart.setGuestCount(2);
    cart.setOrderNotes(QStringLiteral("note"));
    cart.setDeliveryDetails({.address = QStringLiteral("a"), .deliveryFee = 2});
    // Makes sure the calls above did change the cart; otherwise the comparison after clear() would
    // prove nothing.
    ASSERT_NE(cart.state(), CartState{});
    changes.clear();

    cart.clear();
    EXPECT_EQ(cart.state(), CartState{});
    // One signal for the whole reset, however many fields it touches.
    EXPECT_EQ(changes.count(), 1);
}

// Everything built over one set of selling-screen data shares its cart; another
// set (the next session's) starts with a cart of its own.
TEST(CartOfSellingData, OneCartPerSetOfSellingDataAndNoneShared)
{
    const std::shared_ptr<SellingScreenData> first = makeTestSellingData();
    const std::shared_ptr<SellingScreenData> second = makeTestSellingData();
    // Compares addresses, not values: two separate empty carts would be equal by value and hide a
    // cart that is not shared.
    EXPECT_EQ(&first->cart(), &first->cart());
    EXPECT_NE(&first->cart(), &second->cart());
    first->cart().addProduct(
            CartProduct{.id = QStringLiteral("tea"), .name = QStringLiteral("Tea")});
    EXPECT_EQ(second->cart().state(), CartState{});
    EXPECT_EQ(&first->cartSend(), &first->cartSend());
}
