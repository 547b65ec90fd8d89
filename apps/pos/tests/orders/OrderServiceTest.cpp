/*
 * Checks what OrderService makes of a cart: the order and its lines in the store, the state of the
 * table, and the entries queued for the server. The tests fall into creating an order, adding to
 * one and looking one up, and they share a fixture that is reset between the cases of a table.
 * Typically a test builds a cart, calls the service and then reads the rows and the queue payload
 * back. Refused calls are checked for leaving nothing behind. Some payloads are compared as exact
 * text, so key order and number format count as part of the result.
 */
#include "fixtures/OrderServiceFixture.h"
#include "orders/Money.h"
#include "platform/i18n/keys/orders.h"

#include <QUuid>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using OrderCreationTest = OrderServiceFixture;

TEST_F(OrderCreationTest, EmptyCartIsRefusedAndWritesNothing)
{
    // The append needs an order to be refused on. It is written directly and has neither lines nor
    // a queue entry, so the counts of 1, 0 and 0 below show that the refused calls added nothing.
    storedOrder(QStringLiteral("o1"), 20, 0, 0, 20);
    const Result<OrderEntity> created = waitOrThrow(
            orders->createOrder(cart({}, QStringLiteral("tbl_0")), {}, kTenant, {}, {}, 0.0));
    const Result<OrderEntity> added =
            waitOrThrow(orders->addItemsToOrder(cart({}), order(QStringLiteral("o1"))));
    ASSERT_FALSE(created);
    ASSERT_FALSE(added);
    const Translations &t = translationsProvider().state();
    EXPECT_EQ(created.failure().message, t.t(tr::ordersEmptyCartCreate));
    EXPECT_EQ(added.failure().message, t.t(tr::ordersEmptyCartAdd));
    EXPECT_EQ(count("orders"), 1);
    EXPECT_EQ(count("order_items"), 0);
    EXPECT_EQ(count("sync_queue"), 0);
    // The refused cart named this table, which must not stay taken for an order that does not
    // exist.
    EXPECT_EQ(tableStatus(QStringLiteral("tbl_0")), QStringLiteral("FREE"));
}

TEST_F(OrderCreationTest, StoresOrderLinesAndTheCreateEntryWithKeysInOrder)
{
    // The modifiers are part of the unit price, 10 + 1.5 + 0 = 11.5, and the 10 % comes off the
    // price with them.
    CartItem kebab = line(QStringLiteral("prd_kebab"), 10, 2, 10, QStringLiteral("cat_hot"), 18);
    // The quotes in the name have to be escaped both in the stored JSON and in the payload, and
    // the price of 0 has to come out as 0.0.
    kebab.modifiers = {{QStringLiteral("m1"), QStringLiteral("Spicy \"hot\""), 1.5},
                       {QStringLiteral("m2"), QStringLiteral("Extra"), 0}};
    kebab.notes = QStringLiteral("no onion");
    CartItem tea = line(QStringLiteral("prd_tea"), 2, 1, 0, QStringLiteral("cat_plain"));
    tea.notes = QString(); // an empty note is no note
    // The store has no such category: the line is accepted all the same and stored without a
    // category name.
    CartItem water = line(QStringLiteral("prd_water"), 1, 3, 0, QStringLiteral("cat_unknown"));
    CartState c = cart({kebab, tea, water}, QStringLiteral("tbl_1"));
    c.salesChannelId = QStringLiteral("ch_hall");
    c.salesChannelName = QStringLiteral("Hall");
    c.guestCount = 3;
    c.notes = QStringLiteral("window seat");
    c.deliveryPhone = QStringLiteral("+994 50 000 00 00");

    const OrderEntity o = create(c, 2.5);

    // 11.5 x 2 = 23 less 10 % = 20.7; 2; 3.
    EXPECT_EQ(o.status(), QStringLiteral("OPEN"));
    EXPECT_FALSE(o.isSynced());
    EXPECT_EQ(o.tenantId(), kTenant);
    EXPECT_EQ(o.tableId(), QStringLiteral("tbl_1"));
    EXPECT_EQ(o.guestCount(), 3);
    EXPECT_EQ(o.salesChannelName(), QStringLiteral("Hall"));
    EXPECT_EQ(o.waiterName(), QStringLiteral("Waiter"));
    EXPECT_EQ(o.cashierId(), QStringLiteral("cashier"));
    // The phone of this dine-in cart is left out of the stored row, yet the payload below carries
    // it.
    EXPECT_FALSE(o.deliveryPhone().has_value());
    // The subtotal is taken before discounts, 23 + 2 + 3 = 28; less the 2.3 and with the charge of
    // 2.5 the total is 28.2.
    EXPECT_DOUBLE_EQ(o.subtotal(), 28.0);
    EXPECT_DOUBLE_EQ(o.discountAmount(), 2.3);
    // The VAT is contained in the discounted price, hence 18 / 118 and not 18 / 100: about 3.16 of
    // the 20.7. It is stored without being rounded.
    EXPECT_DOUBLE_EQ(o.vatAmount(), 20.7 * 18 / 118);
    EXPECT_DOUBLE_EQ(o.serviceCharge(), 2.5);
    EXPECT_DOUBLE_EQ(o.totalAmount(), 25.7 + 2.5);
    EXPECT_EQ(tableStatus(QStringLiteral("tbl_1")), QStringLiteral("OCCUPIED"));

    const QList<OrderItemEntity> stored = lines(o.id());
    ASSERT_EQ(stored.size(), 3);
    const OrderItemEntity &first = stored.at(0);
    // The line's own id doubles as its client item id, which is how the payload names the line.
    EXPECT_EQ(first.clientItemId(), first.id());
    EXPECT_EQ(first.productName(), QStringLiteral("Name prd_kebab"));
    EXPECT_EQ(first.categoryName(), QStringLiteral("Hot"));
    EXPECT_EQ(first.kitchenId(), QStringLiteral("kitchen"));
    EXPECT_DOUBLE_EQ(first.unitPrice(), 11.5);
    // For the whole line: 10 % of 11.5 x 2 = 23.
    EXPECT_DOUBLE_EQ(first.discountAmount(), 2.3);
    EXPECT_DOUBLE_EQ(first.totalAmount(), 20.7);
    EXPECT_DOUBLE_EQ(first.vatRate(), 18);
    EXPECT_EQ(first.status(), QStringLiteral("NEW"));
    // Compared as text, which fixes the order of the keys as well as the 0.0.
    EXPECT_EQ(first.modifiersJson(),
              QStringLiteral(R"([{"id":"m1","name":"Spicy \"hot\"","price":1.5},)"
                             R"({"id":"m2","name":"Extra","price":0.0}])"));
    EXPECT_EQ(stored.at(1).categoryName(), QStringLiteral("Plain"));
    EXPECT_FALSE(stored.at(1).kitchenId().has_value());
    EXPECT_FALSE(stored.at(1).modifiersJson().has_value()); // never "[]"
    EXPECT_FALSE(stored.at(1).notes().has_value());
    EXPECT_FALSE(stored.at(2).categoryName().has_value());

    const QList<SyncQueueEntity> queue = rows();
    ASSERT_EQ(queue.size(), 1);
    EXPECT_EQ(queue.at(0).clientId(), o.id());
    EXPECT_EQ(queue.at(0).entityType(), QStringLiteral("order"));
    EXPECT_EQ(queue.at(0).operation(), QStringLiteral("create"));
    // When it was opened here, as an instant: the server counts the order's
    // age from it however late the entry is pushed.
    const QString openedAt = json(queue.at(0).payload()).value("openedAt").toString();
    EXPECT_TRUE(openedAt.endsWith(QLatin1Char('Z'))) << openedAt.toStdString();
    // A minute is allowed either way, as the clock moves on between the create and this check.
    EXPECT_LE(std::abs(QDateTime::fromString(openedAt, Qt::ISODateWithMs)
                               .msecsTo(QDateTime::currentDateTimeUtc())),
              60'000);
    // The line ids and the opening time are made during the call, so they are read back and filled
    // in. Everything else is fixed text: customerId is sent as null when there is none, while a
    // cart without a delivery fee sends no key for it. The items carry no prices, only product,
    // quantity and percent.
    const QString expected =
            QStringLiteral(
                    R"({"orderType":"DINE_IN","salesChannelId":"ch_hall","tableId":"tbl_1",)"
                    R"("customerId":null,"guestCount":3,"subtotal":28.0,"totalAmount":28.2,)"
                    R"("serviceCharge":2.5,"notes":"window seat",)"
                    R"("deliveryPhone":"+994 50 000 00 00","waiterId":"waiter",)"
                    R"("waiterName":"Waiter","cashierId":"cashier","openedAt":"%4","items":[)"
                    R"({"clientItemId":"%1","productId":"prd_kebab","quantity":2.0,)"
                    R"("discountPercent":10.0,"modifiers":[{"id":"m1","name":"Spicy \"hot\"",)"
                    R"("price":1.5},{"id":"m2","name":"Extra","price":0.0}],"notes":"no onion"},)"
                    R"({"clientItemId":"%2","productId":"prd_tea","quantity":1.0,)"
                    R"("discountPercent":0.0,"modifiers":[],"notes":null},)"
                    R"({"clientItemId":"%3","productId":"prd_water","quantity":3.0,)"
                    R"("discountPercent":0.0,"modifiers":[],"notes":null}]})")
                    .arg(stored.at(0).id(), stored.at(1).id(), stored.at(2).id(), openedAt);
    EXPECT_EQ(queue.at(0).payload(), expected);
}

TEST_F(OrderCreationTest, TableRulesAndServiceCharge)
{
    struct Case
    {
        const char *name;
        QString orderType;
        std::optional<QString> tableId;
        double serviceCharge;
        QStringList tableStatuses; // tbl_0, tbl_1, tbl_2 afterwards
        // Whether the payload has the key at all: a charge of 0 leaves it out, 1.2 puts it in.
        bool serviceChargeKey;
    };
    const QString free = QStringLiteral("FREE");
    const QString occupied = QStringLiteral("OCCUPIED");
    // Only the dine-in order with a table takes one. The take-away order leaves tbl_2 free, though
    // its payload still names that table.
    const QList<Case> cases = {
            {"dine-in with a table",
             QStringLiteral("DINE_IN"),
             QStringLiteral("tbl_2"),
             0,
             {free, free, occupied},
             false},
            {"take-away keeping a table id",
             QStringLiteral("TAKEAWAY"),
             QStringLiteral("tbl_2"),
             0,
             {free, free, free},
             false},
            {"dine-in without a table",
             QStringLiteral("DINE_IN"),
             std::nullopt,
             1.2,
             {free, free, free},
             true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        const OrderEntity o = create(cart({line(QStringLiteral("p"), 10)}, c.tableId, c.orderType),
                                     c.serviceCharge);
        EXPECT_EQ((QStringList{tableStatus("tbl_0"), tableStatus("tbl_1"), tableStatus("tbl_2")}),
                  c.tableStatuses);
        EXPECT_DOUBLE_EQ(o.totalAmount(), 10 + c.serviceCharge);
        const QJsonObject payload = json(rows().at(0).payload());
        EXPECT_EQ(payload.contains("serviceCharge"), c.serviceChargeKey);
        EXPECT_DOUBLE_EQ(payload.value("totalAmount").toDouble(), 10 + c.serviceCharge);
        // A null in the payload reads as an empty string, which is what a case without a table
        // expects.
        EXPECT_EQ(payload.value("tableId").toString(), c.tableId.value_or(QString()));
    }
}

TEST_F(OrderCreationTest, ComboLinesAreSentAsTheirComponents)
{
    struct Case
    {
        const char *name;
        double comboPrice;
        QList<double> componentPrices; // -1: the product is not stored
        double lineQuantity;
        double percent; // NaN: the whole number 0
        // One for each item sent, so a component that is not stored has no entry here.
        QList<double> quantities;
    };
    // The percent makes the parts' list prices come to the combo's price: 12 for parts of 5 and 10
    // is 20 % off 15. A combo dearer than its parts gets 0 and not a negative percent, and one
    // priced 0 gets 100. The missing component does not count, so 5 and 10 again give 20 %. With
    // parts priced 0 there is nothing to take a percent of.
    const QList<Case> cases = {
            {"cheaper than its parts, sold twice", 12, {5, 10}, 2, 20, {2, 2}},
            {"dearer than its parts", 20, {5, 10}, 1, 0, {1, 1}},
            {"priced 0", 0, {5, 10}, 1, 100, {1, 1}},
            {"a component not stored", 12, {5, -1, 10}, 1, 20, {1, 1}},
            {"components priced 0", 5, {0, 0}, 1, qQNaN(), {1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        QList<ComboItem> components;
        for (int i = 0; i < c.componentPrices.size(); ++i) {
            const QString id = QStringLiteral("part%1").arg(i);
            // A component marked -1 still goes into the combo, which then names a product that the
            // store lacks.
            if (c.componentPrices.at(i) >= 0)
                addProduct(id, c.componentPrices.at(i));
            components << ComboItem{id, 1};
        }
        addCombo(QStringLiteral("cmb"), QStringLiteral("Lunch"), c.comboPrice, components);
        // The ordinary line comes first, so the combo's parts start at index 1 of the payload's
        // items.
        const OrderEntity o =
                create(cart({line(QStringLiteral("p"), 3),
                             comboLine(QStringLiteral("cmb"), c.comboPrice, c.lineQuantity)}));
        const QList<OrderItemEntity> stored = lines(o.id());
        ASSERT_EQ(stored.size(), 2);
        // The store keeps the combo as a single line; only the payload takes it apart.
        EXPECT_EQ(stored.at(1).productId(), QStringLiteral("combo:cmb"));
        EXPECT_DOUBLE_EQ(stored.at(1).vatRate(), 0);

        const QString payload = rows().at(0).payload();
        const QJsonArray items = json(payload).value("items").toArray();
        ASSERT_EQ(items.size(), 1 + c.quantities.size());
        for (int i = 0; i < c.quantities.size(); ++i) {
            const QJsonObject item = items.at(1 + i).toObject();
            // The number in the id counts the parts sent, not the places in the combo: with the
            // middle component missing, the third one gets the id for 1.
            EXPECT_EQ(item.value("clientItemId").toString(),
                      OrderPayloads::comboComponentItemId(stored.at(1).id(), i));
            EXPECT_DOUBLE_EQ(item.value("quantity").toDouble(), c.quantities.at(i));
            EXPECT_EQ(item.value("notes").toString(), QStringLiteral("[Kombo: Lunch]"));
            EXPECT_FALSE(item.contains("modifiers"));
            // Looked up in the text, because 0 and 0.0 are the same number once the JSON is
            // parsed.
            if (qIsNaN(c.percent))
                EXPECT_TRUE(payload.contains(QStringLiteral(R"("discountPercent":0,"notes")")));
            else
                EXPECT_NEAR(item.value("discountPercent").toDouble(), c.percent, 1e-9);
        }
        // A set drops duplicates, so equal sizes mean that no two items share an id, the ordinary
        // line included.
        const QStringList ids = clientItemIds(payload);
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    }
}

TEST_F(OrderCreationTest, AComboIsSentAsPartsOfWholeQepikThatAddUpToItsPrice)
{
    // What the server bills a part at: its list price for its quantity, less
    // the part's percent.
    struct Case
    {
        const char *name;
        double comboPrice;
        QList<double> partPrices;
        QList<int> partQuantities; // in one combo
        double lineQuantity;
        // For the full quantity sold, not for one combo.
        QList<double> partTotals;
    };
    // The expected totals are each part's share cut down to whole qəpik, with what is left over
    // given to the dearest part. At 17.03 the shares of 19.5 are 10.48, 4.803 and 1.747; cut down
    // they make 17.02, so the first part gets 10.49. Rounding to the nearest would have given 1.75
    // for the last. For seven equal parts of 1.01 the shares are 0.14 each, 0.98 together, and the
    // first takes the other 0.03.
    const QList<Case> cases = {
            {"the business lunch: alike it was 10.46 + 4.79 + 1.74, a qəpik short",
             17,
             {12, 5.5, 2},
             {1, 1, 1},
             1,
             {10.47, 4.79, 1.74}},
            {"a prime number of qəpik", 17.03, {12, 5.5, 2}, {1, 1, 1}, 1, {10.49, 4.80, 1.74}},
            {"one qəpik", 0.01, {12, 5.5, 2}, {1, 1, 1}, 1, {0.01, 0, 0}},
            {"sold three times", 17, {12, 5.5, 2}, {1, 1, 1}, 3, {31.39, 14.38, 5.23}},
            {"a part twice in the combo, sold twice",
             9.97,
             {8.9, 1.5, 1},
             {1, 2, 1},
             2,
             {13.77, 4.63, 1.54}},
            {"seven parts of one price",
             1.01,
             QList<double>(7, 1.0),
             QList<int>(7, 1),
             1,
             {0.17, 0.14, 0.14, 0.14, 0.14, 0.14, 0.14}},
            {"a part priced 0 gets nothing; the remainder goes to the first of the dearest",
             3.01,
             {0, 2, 2},
             {1, 1, 1},
             1,
             {0, 1.51, 1.50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        QList<ComboItem> components;
        for (int i = 0; i < c.partPrices.size(); ++i) {
            const QString id = QStringLiteral("part%1").arg(i);
            addProduct(id, c.partPrices.at(i));
            components << ComboItem{id, c.partQuantities.at(i)};
        }
        addCombo(QStringLiteral("cmb"), QStringLiteral("Lunch"), c.comboPrice, components);
        create(cart({comboLine(QStringLiteral("cmb"), c.comboPrice, c.lineQuantity)}));

        const QJsonArray items = json(rows().at(0).payload()).value("items").toArray();
        ASSERT_EQ(items.size(), c.partTotals.size());
        double sum = 0;
        for (int i = 0; i < items.size(); ++i) {
            const QJsonObject item = items.at(i).toObject();
            // Worked back from what is sent: 12 less 12.75 % is 10.47.
            const double billed = c.partPrices.at(i) * item.value("quantity").toDouble()
                    * (1 - item.value("discountPercent").toDouble() / 100);
            // The narrow margin means that the percent must not be rounded when sent. 4.79 out of
            // 5.5 is 12.9090... % off, and 12.91 would bill 4.78995.
            EXPECT_NEAR(billed, c.partTotals.at(i), 1e-9) << i;
            // Checked apart from the amount, because a part priced 0 is billed at 0 whatever its
            // percent.
            EXPECT_GE(item.value("discountPercent").toDouble(), 0);
            EXPECT_LE(item.value("discountPercent").toDouble(), 100);
            sum += Money::round(billed);
        }
        // The price covers the whole line, 17 x 3 = 51 for the combo sold three times.
        EXPECT_TRUE(Money::equal(sum, c.comboPrice * c.lineQuantity)) << sum;
    }
}

TEST_F(OrderCreationTest, ComboWithoutItemsRefusesTheCallAndWritesNothing)
{
    struct Case
    {
        const char *name;
        bool comboStored;
        QList<ComboItem> components;
        // The name the refusal must show: the stored combo's own where there is one, otherwise the
        // one on the cart line.
        QString shownName;
    };
    const QList<Case> cases = {
            {"combo not stored", false, {}, QStringLiteral("Combo cmb")},
            {"no components", true, {}, QStringLiteral("Lunch")},
            {"no component product stored",
             true,
             {{QStringLiteral("gone"), 1}},
             QStringLiteral("Lunch")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Creating and appending have to refuse the same cart, so each case runs through both.
        for (bool appending : {false, true}) {
            reset();
            if (c.comboStored)
                addCombo(QStringLiteral("cmb"), QStringLiteral("Lunch"), 10, c.components);
            // The ordinary line could be ordered by itself; it is there to show that a refusal
            // because of the combo stores no part of the cart.
            const CartState withCombo =
                    cart({line(QStringLiteral("p"), 3), comboLine(QStringLiteral("cmb"), 10)},
                         QStringLiteral("tbl_0"));
            // Result needs something to start with; both branches replace it.
            Result<OrderEntity> result = Failure{};
            int ordersBefore = 0;
            if (appending) {
                const OrderEntity o = storedOrder(QStringLiteral("o1"), 20, 0, 0, 20);
                ordersBefore = 1;
                result = waitOrThrow(orders->addItemsToOrder(withCombo, o));
                // Still 20 and not 23: the ordinary line's 3 was not added either.
                EXPECT_DOUBLE_EQ(order(QStringLiteral("o1")).subtotal(), 20);
            } else {
                result = waitOrThrow(orders->createOrder(withCombo, {}, kTenant, {}, {}, 0));
            }
            ASSERT_FALSE(result);
            EXPECT_EQ(result.failure().kind, FailureKind::refused);
            EXPECT_TRUE(result.failure().message.contains(c.shownName))
                    << result.failure().message.toStdString();
            EXPECT_EQ(count("orders"), ordersBefore);
            EXPECT_EQ(count("order_items"), 0);
            EXPECT_EQ(count("sync_queue"), 0);
            EXPECT_EQ(tableStatus(QStringLiteral("tbl_0")), QStringLiteral("FREE"));
        }
    }
}

TEST(ComboComponentItemId, IsAVersion5UuidOfLineAndPosition)
{
    const QString lineId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString first = OrderPayloads::comboComponentItemId(lineId, 0);
    // Qt calls version 5 Sha1. Such an id is computed from its input and not drawn at random, so
    // the same line and position give the same id again, while another position or another line
    // gives a different one.
    EXPECT_EQ(QUuid::fromString(first).version(), QUuid::Sha1);
    EXPECT_EQ(first, OrderPayloads::comboComponentItemId(lineId, 0));
    EXPECT_NE(first, OrderPayloads::comboComponentItemId(lineId, 1));
    EXPECT_NE(first,
              OrderPayloads::comboComponentItemId(
                      QUuid::createUuid().toString(QUuid::WithoutBraces), 0));
}

using OrderAppendTest = OrderServiceFixture;

// Each case stores an order of 20, adds one line and expects the amounts to be worked out anew
// over both.
TEST_F(OrderAppendTest, AmountsComeFromTheStoredLinesAndTheOrdersRates)
{
    // The stored order: one line of `subtotal`, its service charge and an
    // order discount, as stored.
    struct Case
    {
        const char *name;
        double subtotal, serviceCharge, discount;
        CartItem added;
        double newSubtotal, newDiscount, newServiceCharge, newTotal, newVat;
    };
    // A charge of 2 on 20 is a rate of 10 %, so a subtotal of 30 brings 3. A line of 10 at half
    // price raises the subtotal by the full 10 and the discount by 5: 30 - 5 + 3 = 28. An order
    // discount of 5 stays 5 and does not grow with the lines. The last line's VAT, 11.8 x 18 / 118
    // = 1.8, is reported but not added to the total.
    const QList<Case> cases = {
            {"with service charge", 20, 2, 0, line("p", 10), 30, 0, 3, 33, 0},
            {"without service charge", 20, 0, 0, line("p", 10), 30, 0, 0, 30, 0},
            {"line discount: the subtotal is before it", 20, 0, 0, line("p", 10, 1, 10), 30, 1, 0,
             29, 0},
            {"line discount and service charge", 20, 2, 0, line("p", 10, 1, 50), 30, 5, 3, 28, 0},
            {"keeps the order discount", 20, 0, 5, line("p", 10), 30, 5, 0, 25, 0},
            {"adds the VAT in the price", 20, 0, 0, line("p", 11.8, 1, 0, {}, 18), 31.8, 0, 0, 31.8,
             1.8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // The order's first line, worth the stored subtotal: the sums are made from lines, so the
        // row's amounts would not be enough.
        storeLine(QStringLiteral("o1"), QStringLiteral("l0"), c.subtotal);
        const OrderEntity before =
                storedOrder(QStringLiteral("o1"), c.subtotal, c.serviceCharge, c.discount,
                            c.subtotal - c.discount + c.serviceCharge);
        const OrderEntity after = add(cart({c.added}), before);
        EXPECT_DOUBLE_EQ(after.subtotal(), c.newSubtotal);
        EXPECT_DOUBLE_EQ(after.discountAmount(), c.newDiscount);
        EXPECT_DOUBLE_EQ(after.serviceCharge(), c.newServiceCharge);
        EXPECT_DOUBLE_EQ(after.totalAmount(), c.newTotal);
        EXPECT_NEAR(after.vatAmount(), c.newVat, 1e-9);
        // Adding lines sends the order back to the kitchen's work and marks the row as not synced.
        EXPECT_EQ(after.status(), QStringLiteral("PREPARING"));
        EXPECT_FALSE(after.isSynced());
    }
}

TEST_F(OrderAppendTest, AStaleRowLosesNoEarlierAddition)
{
    storeLine(QStringLiteral("o1"), QStringLiteral("l0"), 20);
    const OrderEntity stale = storedOrder(QStringLiteral("o1"), 20, 2, 0, 22);
    add(cart({line(QStringLiteral("a"), 10)}), stale);
    // This row still says 20, as it was read before the first add. Working from it would give 30;
    // going by the stored lines gives 20 + 10 + 10 = 40, with the charge at 10 % of that.
    const OrderEntity after = add(cart({line(QStringLiteral("b"), 10)}), stale);
    EXPECT_DOUBLE_EQ(after.subtotal(), 40);
    EXPECT_DOUBLE_EQ(after.serviceCharge(), 4);
    EXPECT_DOUBLE_EQ(after.totalAmount(), 44);
    EXPECT_EQ(lines(QStringLiteral("o1")).size(), 3);
}

TEST_F(OrderAppendTest, AnAddThatStartsPreparingQueuesTheStatusWithIt)
{
    struct Case
    {
        const char *name;
        QString status;
        std::optional<QString> serverId;
        QStringList entries; // entity, operation and client id of each entry queued
    };
    // The lines are queued ahead of the status. The status entry goes under the server's id once
    // there is one and under the local id until then, and an order that is preparing already
    // queues none.
    const QList<Case> cases = {
            {"open, not on the server yet",
             QStringLiteral("OPEN"),
             std::nullopt,
             {QStringLiteral("order_items add *"), QStringLiteral("order_status update o1")}},
            {"served, known to the server",
             QStringLiteral("SERVED"),
             QStringLiteral("srv-1"),
             {QStringLiteral("order_items add *"), QStringLiteral("order_status update srv-1")}},
            {"preparing already",
             QStringLiteral("PREPARING"),
             std::nullopt,
             {QStringLiteral("order_items add *")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        storedOrder(QStringLiteral("o1"), 0, 0, 0, 0, c.serverId);
        // storedOrder() takes no status, so it is set afterwards; the order is then read again for
        // the add to see it.
        waitOrThrow(db->orders().update(OrdersCompanion{.status = c.status},
                                        db->orders().col("id").eq("o1")));
        add(cart({line(QStringLiteral("a"), 10)}), order(QStringLiteral("o1")));
        QStringList entries;
        for (const SyncQueueEntity &row : rows()) {
            // The entry for a batch of lines has an id made during the call, so an asterisk takes
            // its place in the comparison.
            const bool batch = row.entityType() == QLatin1String("order_items");
            entries << row.entityType() + ' ' + row.operation() + ' '
                            + (batch ? QStringLiteral("*") : row.clientId());
            if (!batch)
                EXPECT_EQ(row.payload(), QStringLiteral(R"({"status":"PREPARING"})"));
        }
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(order(QStringLiteral("o1")).status(), QStringLiteral("PREPARING"));
    }

    // The status change and its entry go in the transaction of the lines.
    reset();
    storedOrder(QStringLiteral("o1"), 0, 0, 0, 0);
    // Refuses only the status entry. The lines and their entry are written before it, as the cases
    // above show, so only a rollback of the whole transaction can leave both tables empty.
    waitOrThrow(
            db->customStatement(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON sync_queue "
                                               "WHEN NEW.entity_type = 'order_status' "
                                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    const Result<OrderEntity> added = waitOrThrow(
            orders->addItemsToOrder(cart({line(QStringLiteral("a"), 10)}), order("o1")));
    // The database error comes back as a failed result and is not thrown at the caller.
    EXPECT_FALSE(added);
    EXPECT_EQ(order(QStringLiteral("o1")).status(), QStringLiteral("OPEN"));
    EXPECT_EQ(count("order_items"), 0);
    EXPECT_EQ(count("sync_queue"), 0);
}

TEST_F(OrderAppendTest, EntryNamesTheServerIdWhileLinesKeepTheLocalId)
{
    struct Case
    {
        const char *name;
        std::optional<QString> serverId;
        QString expectedOrderId;
    };
    const QList<Case> cases = {
            {"not yet on the server", std::nullopt, QStringLiteral("o1")},
            {"known to the server", QStringLiteral("srv-9"), QStringLiteral("srv-9")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // One combo holds two of x at 5 each, 10 at list price, and sells for 5: hence the
        // quantity of 2.0 at 50 % in the payload.
        addCombo(QStringLiteral("cmb"), QStringLiteral("Lunch"), 5, {{QStringLiteral("x"), 2}});
        addProduct(QStringLiteral("x"), 5);
        const OrderEntity o = storedOrder(QStringLiteral("o1"), 20, 0, 0, 20, c.serverId);
        CartItem kebab = line(QStringLiteral("prd_kebab"), 10, 1, 0, QStringLiteral("cat_hot"));
        add(cart({kebab, comboLine(QStringLiteral("cmb"), 5)}), o);

        // Looked up by the local id in both cases, so the stored lines must not move over to the
        // server's id.
        const QList<OrderItemEntity> stored = lines(QStringLiteral("o1"));
        ASSERT_EQ(stored.size(), 2);
        EXPECT_EQ(stored.at(0).categoryName(), QStringLiteral("Hot"));
        EXPECT_EQ(stored.at(0).kitchenId(), QStringLiteral("kitchen"));
        const QList<SyncQueueEntity> queue = rows();
        ASSERT_EQ(queue.size(), 2); // the lines, then the status they start
        EXPECT_EQ(queue.at(1).entityType(), QStringLiteral("order_status"));
        EXPECT_EQ(queue.at(0).entityType(), QStringLiteral("order_items"));
        EXPECT_EQ(queue.at(0).operation(), QStringLiteral("add"));
        // The entry has an id of its own; the order is named inside the payload.
        EXPECT_NE(queue.at(0).clientId(), QStringLiteral("o1"));
        // The ordinary line carries an empty modifiers list and a null note, while the combo's
        // part has no modifiers key and names its combo in the note.
        EXPECT_EQ(queue.at(0).payload(),
                  QStringLiteral(R"({"orderId":"%1","items":[{"clientItemId":"%2",)"
                                 R"("productId":"prd_kebab","quantity":1.0,"discountPercent":0.0,)"
                                 R"("modifiers":[],"notes":null},{"clientItemId":"%3",)"
                                 R"("productId":"x","quantity":2.0,"discountPercent":50.0,)"
                                 R"("notes":"[Kombo: Lunch]"}]})")
                          .arg(c.expectedOrderId, stored.at(0).id(),
                               OrderPayloads::comboComponentItemId(stored.at(1).id(), 0)));
    }
}

using OrderLookupTest = OrderServiceFixture;

TEST_F(OrderLookupTest, OpenOrderOfATableIsTheOldestOpenOne)
{
    const QDateTime base = QDateTime(QDate(2025, 3, 7), QTime(12, 0));
    // Writes an order directly, opened the given number of minutes after the base time, so age
    // does not depend on when the test runs.
    const auto put = [&](const QString &id, const QString &table, const QString &status,
                         int minutes) {
        waitOrThrow(db->orders().insert(OrdersCompanion::insert(
                id, kTenant, QStringLiteral("DINE_IN"),
                {.status = status, .tableId = table, .openedAt = base.addSecs(minutes * 60)})));
    };
    // The two oldest orders of tbl_1 are paid and void and must be passed over. served-later is
    // inserted ahead of open-first but opened three minutes after it, so going by insertion order
    // would find the wrong one.
    put("paid-oldest", "tbl_1", "PAID", 0);
    put("void-old", "tbl_1", "VOID", 1);
    put("served-later", "tbl_1", "SERVED", 5);
    put("open-first", "tbl_1", "OPEN", 2);
    put("other-table", "tbl_2", "OPEN", 0);
    put("only-paid", "tbl_0", "PAID", 0);

    const struct
    {
        QString table;
        std::optional<QString> expected;
    } cases[] = {{"tbl_1", QStringLiteral("open-first")},
                 {"tbl_2", QStringLiteral("other-table")},
                 {"tbl_0", std::nullopt},
                 {"nowhere", std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        const Result<std::optional<OrderEntity>> found =
                waitOrThrow(orders->findOpenOrderForTable(c.table));
        // Finding no open order is a success with an empty value, not a failure, for a table with
        // only a paid order as for one that does not exist.
        ASSERT_TRUE(found);
        EXPECT_EQ(found.value() ? std::optional<QString>(found.value()->id()) : std::nullopt,
                  c.expected);
    }

    // Once the order has a server id as well, it is still found by its local id only.
    waitOrThrow(db->orders().update(OrdersCompanion{.serverId = QStringLiteral("srv-1")},
                                    db->orders().col("id").eq("open-first")));
    EXPECT_TRUE(waitOrThrow(orders->getOrderById(QStringLiteral("open-first"))).value());
    EXPECT_FALSE(waitOrThrow(orders->getOrderById(QStringLiteral("srv-1"))).value());
}

} // namespace
