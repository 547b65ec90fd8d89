/*
 * Presses send on a cart prepared in many ways and compares four results: the toast, the cart
 * afterwards, the stored orders with their sync queue entries, and the tickets on a fake kitchen
 * printer. The tests follow a send from the account checks, through the choice of a new or
 * existing order, to storing and printing. A refused or failed send must keep the lines, while a
 * stored one empties the cart even if printing fails. Tests that loop over cases call renew()
 * first, because they count rows in the whole store.
 */
#include "CheckoutFixture.h"

#include <QSet>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

using SendTest = CheckoutFixture;

namespace {
const QString kNotSignedIn = QStringLiteral("You are not logged in");
const QString kNotAllowed = QStringLiteral("This role cannot send orders");
const QString kSavedNoPrinter = QStringLiteral("⚠ Order saved, but the printer did not respond");
} // namespace

// Every check in front of the order service stops with the cart as it was
// and nothing stored; the pickers open only for a signed-in selling role.
TEST_F(SendTest, ChecksStopBeforeAnythingIsStored)
{
    AuthState signedOut;
    AuthState noTenant = staff(QStringLiteral("CASHIER"));
    // A signed-in cashier without a tenant must get the same message as someone who is signed out.
    noTenant.tenantId.reset();
    struct Case
    {
        const char *name;
        AuthState who;
        QString orderType;
        QString toast;
        int pickers;
        int deliveries;
    };
    // No row sets a table, so a DINE_IN cart that passed the account checks would open the table
    // picker. The 0 in the first three rows therefore proves that the account is checked before
    // the picker, and the waiter row shows the picker opening once.
    const QList<Case> cases{
            {"signed out, dine-in without table", signedOut, "DINE_IN", kNotSignedIn, 0, 0},
            {"no tenant", noTenant, "DINE_IN", kNotSignedIn, 0, 0},
            {"kitchen account", staff("KITCHEN"), "DINE_IN", kNotAllowed, 0, 0},
            {"unknown role", staff("COURIER"), "TAKEAWAY", kNotAllowed, 0, 0},
            {"no role", staff(""), "TAKEAWAY", kNotAllowed, 0, 0},
            {"table picker closed", staff("WAITER"), "DINE_IN", "", 1, 0},
            {"delivery details closed", staff("CASHIER"), "DELIVERY", "", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renew();
        auth = c.who;
        // Both counters are cleared for each row, so the picker opened in the waiter row is not
        // counted again in the delivery row.
        pickerOpened = 0;
        delivery.opened = 0;
        holder->setOrderType(c.orderType);
        putLines({line("hot", 2.0)});
        // Taken after the order type and the line are set, so the later comparison covers the
        // whole cart state and not just its items.
        const CartState before = holder->state();

        press(&CartPanelActions::send);

        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(pickerOpened, c.pickers);
        EXPECT_EQ(delivery.opened, c.deliveries);
        EXPECT_EQ(holder->state(), before);
        EXPECT_EQ(count("orders"), 0);
        EXPECT_EQ(count("sync_queue"), 0);
    }
}

// Which order receives the lines, and what the cashier is told.
TEST_F(SendTest, LinesGoToTheRightOrder)
{
    struct Case
    {
        const char *name;
        // Prepares the cart (and any orders already open); gives the id of the
        // order that must receive the lines, empty for a new one.
        std::function<QString()> prepare;
        // Checked only when a new order is expected. Empty means the order must have no table, as
        // a missing table id is read as an empty string.
        QString table;
        QString address;
    };
    const QList<Case> cases{
            {"take-away: always a new order",
             [&] {
                 // An open take-away order already exists here, and the lines must not join it:
                 // the order count has to go from 1 to 2.
                 create(cart({line("plain", 2.0)}, std::nullopt, "TAKEAWAY"));
                 holder->setOrderType("TAKEAWAY");
                 return QString();
             },
             "", ""},
            {"dine-in: the oldest of the table's open orders",
             [&] {
                 const OrderEntity older = create(cart({line("plain", 2.0)}, "tbl_1"));
                 // Moves the first order's opening time back by 120, so it is clearly the older
                 // one even when both orders are created within the same moment.
                 waitOrThrow(db->customStatement(
                         "UPDATE orders SET opened_at = opened_at - 120 WHERE id = ?",
                         {older.id()}));
                 create(cart({line("plain", 2.0)}, "tbl_1"));
                 holder->setTable("tbl_1");
                 return older.id();
             },
             "tbl_1", ""},
            {"dine-in without table: the picked table, nobody there",
             [&] {
                 // The open order sits on tbl_1 while the picker answers tbl_2, so joining any
                 // open order instead of the picked table's would fail the row.
                 create(cart({line("plain", 2.0)}, "tbl_1"));
                 pickedTable = "tbl_2";
                 return QString();
             },
             "tbl_2", ""},
            {"delivery: the saved address",
             [&] {
                 holder->setOrderType("DELIVERY");
                 delivery.address = "Nizami 5";
                 return QString();
             },
             "", "Nizami 5"},
            {"attached take-away order, sent by a waiter",
             [&] {
                 auth = staff("WAITER");
                 const OrderEntity open =
                         create(cart({line("plain", 2.0)}, std::nullopt, "TAKEAWAY"));
                 // The attachment has no table, so the order's id is the only thing that can lead
                 // the lines to it.
                 holder->attachToOrder("#1", open.id(), "TAKEAWAY", std::nullopt);
                 return open.id();
             },
             "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renew();
        // These defaults must be set before prepare() runs, because some rows replace them there:
        // the last one switches to a waiter, others fill in the picked table or the address.
        auth = staff("CASHIER");
        pickedTable.reset();
        delivery.address.reset();
        const QString target = c.prepare();
        // Counted after prepare(), which itself stores between 0 and 2 orders depending on the
        // row.
        const int before = count("orders");
        // The ids present before the press let the new order be found by elimination, without
        // relying on the order in which allOrders() returns rows.
        QSet<QString> known;
        for (const OrderEntity &o : allOrders())
            known.insert(o.id());
        // Two lines, one of them three times: the message counts lines.
        putLines({line("hot", 2.0, 3.0), line("salad", 4.0)});

        press(&CartPanelActions::send);

        EXPECT_TRUE(holder->state().isEmpty());
        if (target.isEmpty()) {
            ASSERT_EQ(count("orders"), before + 1);
            // Just a starting value that the loop replaces with the unknown id. The assertion
            // above guarantees that the list is not empty.
            OrderEntity made = allOrders().first();
            for (const OrderEntity &o : allOrders())
                if (!known.contains(o.id()))
                    made = o;
            EXPECT_EQ(toastText(),
                      QStringLiteral("✓ Kitchen order sent (%1)").arg(made.id().left(8)));
            EXPECT_EQ(made.tableId().value_or(""), c.table);
            // The delivery address is checked in the queued payload, whose entry is found by the
            // order's id together with the entity type.
            const auto entry = waitOrThrow(db->syncQueue().getSingleOrNull(
                    db->syncQueue().col("client_id").eq(made.id())
                    && db->syncQueue().col("entity_type").eq("order")));
            ASSERT_TRUE(entry);
            EXPECT_EQ(json(entry->payload()).value("deliveryAddress").toString(), c.address);
            EXPECT_EQ(made.status(), "PREPARING");
            EXPECT_EQ(made.waiterId(), auth.userId);
            EXPECT_EQ(lines(made.id()).size(), 2);
        } else {
            EXPECT_EQ(count("orders"), before);
            EXPECT_EQ(toastText(), QStringLiteral("✓ 2 items added to the table"));
            EXPECT_EQ(order(target).status(), "PREPARING");
            // The target held one "plain" line, and the two sent lines make 3. The quantity of 3.0
            // does not add rows.
            EXPECT_EQ(lines(target).size(), 3);
        }
    }
}

// A new order carries the service charge on the subtotal before discounts.
TEST_F(SendTest, NewOrderCarriesTheServiceChargeOnTheSubtotal)
{
    restaurant.serviceChargePercent = 10;
    holder->setOrderType("TAKEAWAY");
    holder->addProduct(line("hot", 10.0).product);
    holder->applyDiscountToItem(0, 50);

    press(&CartPanelActions::send);

    const OrderEntity made = allOrders().last();
    // The charge is 10 % of the full 10.0, so 1.0, and the total is the discounted 5.0 plus 1.0.
    // Charging the discounted amount would give 0.5 and 5.5 instead.
    EXPECT_DOUBLE_EQ(made.serviceCharge(), 1.0);
    EXPECT_DOUBLE_EQ(made.totalAmount(), 6.0);
}

// An order served at the table takes the new lines, goes back to the
// kitchen, and only the new lines are printed.
TEST_F(SendTest, ServedOrderGetsOnlyTheNewLinesPrinted)
{
    FakeRawPrinter kitchen;
    const OrderEntity served = create(cart({line("drink", 2.0)}, "tbl_1"));
    ASSERT_TRUE(waitOrThrow(orders->updateStatus(served.id(), OrderStatus::served)));
    // The printer is connected after the first order is stored and served, so what it receives
    // comes from the later send.
    printTo(kitchen);
    holder->setTable("tbl_1");
    putLines({line("hot", 2.0), line("cake", 2.0)});

    press(&CartPanelActions::send);

    EXPECT_EQ(toastText(), QStringLiteral("✓ 2 items added to the table"));
    EXPECT_EQ(order(served.id()).status(), "PREPARING");
    // "drink" is among the words searched for, so a ticket that repeated the served line would
    // show up. One list entry means both new lines share a single ticket.
    EXPECT_EQ(ticketsOn(kitchen, {"drink", "hot", "cake"}), QStringList{"hot,cake"});
    EXPECT_EQ(count("orders"), 1);
}

// The attached order was paid elsewhere meanwhile: refused, detached, the
// lines kept; the next press sends them by the ordinary rules.
TEST_F(SendTest, ClosedAttachedOrderIsRefusedAndDetached)
{
    for (const OrderStatus closed : {OrderStatus::paid, OrderStatus::voided}) {
        SCOPED_TRACE(orderStatusWord(closed).toStdString());
        renew();
        const OrderEntity other = create(cart({line("plain", 2.0)}, "tbl_1"));
        // The order is closed before it is attached, so the cart holds an attachment that is
        // already out of date when send is pressed.
        ASSERT_TRUE(waitOrThrow(orders->updateStatus(other.id(), closed)));
        holder->attachToOrder("#7", other.id(), "DINE_IN", "tbl_1");
        putLines({line("hot", 2.0)});
        // Only the items are kept for comparison, since the refusal is meant to change the
        // attachment and the full state would differ.
        const QList<CartItem> kept = holder->state().items;

        press(&CartPanelActions::send);

        EXPECT_EQ(toastText(), QStringLiteral("Order is already closed — cannot add items"));
        EXPECT_FALSE(holder->state().attachedOrderId);
        EXPECT_EQ(holder->state().items, kept);
        EXPECT_EQ(lines(other.id()).size(), 1);

        press(&CartPanelActions::send);

        // The second press finds no open order on tbl_1, so it stores a new one beside the closed
        // one, which still has its single line.
        EXPECT_EQ(count("orders"), 2);
        EXPECT_TRUE(holder->state().isEmpty());
        EXPECT_EQ(lines(other.id()).size(), 1);
    }
}

// Printing off, a printer that fails, and a second press: the order is
// stored once and the cashier is told what happened.
TEST_F(SendTest, PrintingOutcomes)
{
    {
        SCOPED_TRACE("automatic printing off");
        FakeRawPrinter kitchen;
        printTo(kitchen);
        // The printer is reachable and accepts jobs, so the absence of connections can come only
        // from the setting.
        restaurant = settings(false);
        holder->setOrderType("TAKEAWAY");
        putLines({line("hot", 2.0)});
        press(&CartPanelActions::send);
        EXPECT_TRUE(toastText().startsWith(QStringLiteral("✓ Kitchen order sent (")));
        EXPECT_TRUE(kitchen.connections().isEmpty());
        EXPECT_EQ(allOrders().last().status(), "PREPARING");
    }
    {
        SCOPED_TRACE("the kitchen printer refuses");
        renew();
        FakeRawPrinter kitchen({.mode = FakeRawPrinter::Mode::refuse});
        printTo(kitchen);
        holder->setOrderType("TAKEAWAY");
        putLines({line("hot", 2.0)});
        press(&CartPanelActions::send);
        EXPECT_EQ(toastText(), kSavedNoPrinter);
        EXPECT_TRUE(holder->state().isEmpty());
        ASSERT_EQ(count("orders"), 1);
        EXPECT_EQ(allOrders().last().status(), "PREPARING");
        // Remembered after the first press, so the check does not depend on how many entries one
        // send queues.
        const int entries = count("sync_queue");
        // Pressing again has nothing left to store.
        press(&CartPanelActions::send);
        EXPECT_EQ(count("orders"), 1);
        EXPECT_EQ(count("sync_queue"), entries);
    }
}

// Two presses before the first send has ended store and print the lines once.
TEST_F(SendTest, DoublePressStoresAndPrintsOnce)
{
    FakeRawPrinter kitchen;
    printTo(kitchen);
    holder->setTable("tbl_0");
    putLines({line("hot", 2.0), line("salad", 2.0)});
    // The action is called directly, twice in a row with no wait between, and both calls must
    // report that they finished: the wait ends only when the count reaches 2.
    const CartPanelActions actions = cartPanelActions(deps());
    int finished = 0;
    actions.send(panel.get(), [&finished] { ++finished; });
    actions.send(panel.get(), [&finished] { ++finished; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 2; }, 10000));
    // Waits until no detached task is running, so the store, the tickets and the toast are read
    // once nothing can still change them.
    settle([] { return detachedTasksRunning() == 0; });

    EXPECT_EQ(count("orders"), 1);
    // Two rows for two lines; storing the cart twice would leave 4.
    EXPECT_EQ(count("order_items"), 2);
    EXPECT_EQ(ticketsOn(kitchen, {"hot", "salad"}), QStringList{"hot,salad"});
    EXPECT_TRUE(toastText().startsWith(QStringLiteral("✓ Kitchen order sent (")));
}

// A failure before the lines are stored leaves the cart and the store as
// they were and says why.
TEST_F(SendTest, FailureBeforeStoringKeepsTheCart)
{
    holder->setOrderType("TAKEAWAY");
    putLines({line("hot", 2.0)});
    // This combo is what makes the send fail. The ordinary line before it could be stored by
    // itself, so the empty tables below show that an order is stored whole or not at all.
    holder->addProduct(comboLine("gone", 9.0).product);
    const CartState before = holder->state();

    press(&CartPanelActions::send);

    EXPECT_FALSE(toastText().isEmpty());
    // The wording is left open: any message will do as long as it does not start with the tick
    // used for success.
    EXPECT_FALSE(toastText().startsWith(QStringLiteral("✓")));
    EXPECT_EQ(holder->state(), before);
    EXPECT_EQ(count("orders"), 0);
    EXPECT_EQ(count("sync_queue"), 0);
}
