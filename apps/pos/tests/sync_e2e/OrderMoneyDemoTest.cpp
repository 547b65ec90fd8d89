/*
 * Takes orders through the terminal's order service, pushes them to the demo back end and compares
 * the money on both sides. The helpers of the fixture do the steps: created, added and deleted
 * change the local order, pushAll empties the queue, and stored and onServer read the two copies.
 * The tests pull the server's copy back near the end, since that may replace the figures the
 * terminal worked out itself. The last test follows a delivery fee through the same path and on to
 * the printed receipt.
 */
#include "fixtures/DemoOrdersTest.h"

#include "EscPosDecoder.h"

#include "printing/ThermalPrinterService.h"
#include "orders/Money.h"
#include "core/orders/OrderService.h"
#include "core/orderprinting/OrderPrintRecords.h"
#include "features/pos/cart/CartFigures.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

// The money of an order taken here, extended and cut down, is the same on the
// demo back end (which prices the lines from its catalog and computes as the
// terminal does) and here, also after the open-orders pull brought the
// server's copy back.
namespace {

// The terminal bills with the price given here while the server uses its catalog, so the two must
// be equal for the totals to agree. The discount is a percentage of the line, so 50 halves it.
CartItem menuLine(const QString &productId, double price, double quantity = 1,
                  double discountPercent = 0, QList<ModifierSelection> modifiers = {})
{
    CartItem item;
    item.product = CartProduct{.id = productId,
                               .tenantId = QStringLiteral("tnt_demo_0001"),
                               .name = productId,
                               .price = price,
                               .vatRate = 18};
    item.quantity = quantity;
    item.discountPercent = discountPercent;
    item.modifiers = std::move(modifiers);
    return item;
}

// All table orders of these tests go to one table, even while an earlier order on it is still
// open.
CartState tableCart(QList<CartItem> items)
{
    CartState cart;
    cart.tableId = QStringLiteral("tbl_salon_2");
    cart.items = std::move(items);
    return cart;
}

// The four figures compared on both sides. Without a delivery fee, the total is the subtotal less
// the discount plus the service charge.
struct Amounts
{
    double subtotal, discountAmount, serviceCharge, totalAmount;
};

Amounts amountsOf(const OrderEntity &order)
{
    return {order.subtotal(), order.discountAmount(), order.serviceCharge(), order.totalAmount()};
}

// A field missing from the JSON reads as 0, so it shows as a difference wherever another amount is
// expected.
Amounts amountsOf(const QJsonObject &order)
{
    return {order.value("subtotal").toDouble(), order.value("discountAmount").toDouble(),
            order.value("serviceCharge").toDouble(), order.value("totalAmount").toDouble()};
}

::testing::AssertionResult sameMoney(const Amounts &a, const Amounts &b)
{
    if (Money::equal(a.subtotal, b.subtotal) && Money::equal(a.discountAmount, b.discountAmount)
        && Money::equal(a.serviceCharge, b.serviceCharge)
        && Money::equal(a.totalAmount, b.totalAmount))
        return ::testing::AssertionSuccess();
    // Writes the sum out, such as "37.00 - 6.50 + 3.70 = 34.20", so a failure shows which part is
    // off.
    const auto text = [](const Amounts &m) {
        return QStringLiteral("%1 - %2 + %3 = %4")
                .arg(Money::format(m.subtotal), Money::format(m.discountAmount),
                     Money::format(m.serviceCharge), Money::format(m.totalAmount))
                .toStdString();
    };
    return ::testing::AssertionFailure() << text(a) << " vs " << text(b);
}

class OrderMoneyDemoTest : public DemoOrdersTest
{
protected:
    // createOrder wants the service charge as an amount, so the percentage is applied to the
    // cart's subtotal here: 10 % of 37 gives 3.7.
    OrderEntity created(const CartState &cart, double serviceChargePercent)
    {
        const Result<OrderEntity> made =
                waitOrThrow(m_orders->createOrder(cart, "usr", "tnt_demo_0001", "usr", "Orxan",
                                                  cart.subtotal() * serviceChargePercent / 100.0));
        EXPECT_TRUE(made);
        return made.value();
    }
    // An entity holds the row as it was when read, so the tests call this again after each change
    // instead of keeping an old one.
    OrderEntity stored(const QString &id)
    {
        return *waitOrThrow(m_orders->getOrderById(id)).value();
    }
    void added(const CartState &cart, const QString &orderId)
    {
        ASSERT_TRUE(waitOrThrow(m_orders->addItemsToOrder(cart, stored(orderId))));
    }
    // Deletes only the first line of the product and fails if there is none. It returns nothing
    // because gtest's fatal assertions need a void function.
    void deleted(const QString &orderId, const QString &productId)
    {
        for (const OrderItemEntity &line : waitOrThrow(m_terminal->db.getOrderItems(orderId)))
            if (line.productId() == productId) {
                ASSERT_TRUE(waitOrThrow(m_orders->deleteOrderItemLocal(line, orderId)));
                return;
            }
        FAIL() << "no line of " << productId.toStdString();
    }
    // Pushes until nothing is left to send; every entry must be taken.
    void pushAll()
    {
        const SyncQueueTable &queue = m_terminal->db.syncQueue();
        // The limit of ten rounds stops an entry that is never taken from looping forever; the
        // count below then reports it.
        for (int round = 0; round < 10; ++round)
            if (waitOrThrow(m_terminal->service->pushPending()) == 0)
                break;
        EXPECT_EQ(waitOrThrow(queue.count(queue.col("status").ne("processed"))), 0);
    }
    // If the request fails, the result is an empty object whose amounts read as 0.
    QJsonObject onServer(const QString &orderId)
    {
        const DemoBackendProcess::Reply reply =
                demo.request("GET", QStringLiteral("/orders/") + orderId, {}, token);
        EXPECT_EQ(reply.status, 200);
        return reply.body.toObject().value("data").toObject();
    }
};

TEST_F(OrderMoneyDemoTest, ASecondRoundIsBilledWithTheFirstHereAndOnTheServer)
{
    const OrderEntity order = created(tableCart({menuLine("prd_plov", 18.5)}), 0);
    // Pushed before the tea is added, so the server already has the order and must extend it.
    pushAll();
    added(tableCart({menuLine("prd_tea", 1.5)}), order.id());
    pushAll();

    const QJsonObject there = onServer(order.id());
    // 18.5 + 1.5 = 20: the first round stays on the bill when the second arrives.
    EXPECT_DOUBLE_EQ(there.value("totalAmount").toDouble(), 20.0);
    // No kitchen send followed: the addition itself told the server.
    EXPECT_EQ(there.value("status").toString(), QStringLiteral("PREPARING"));

    // The pull takes the server's copy of the order and its lines.
    waitOrThrow(m_terminal->service->pullOpenOrders());
    const OrderEntity here = stored(order.id());
    EXPECT_TRUE(Money::equal(here.totalAmount(), 20.0)) << here.totalAmount();
    EXPECT_EQ(here.status(), QStringLiteral("PREPARING"));
    QStringList bill;
    for (const OrderItemEntity &line : waitOrThrow(m_terminal->db.getOrderItems(order.id())))
        bill << line.productId() + QLatin1Char(' ') + Money::format(line.totalAmount());
    // Each line is there exactly once, so the pulled copy replaced the local lines and was not
    // added to them.
    EXPECT_EQ(bill, (QStringList{"prd_plov 18.50", "prd_tea 1.50"}));
}

TEST_F(OrderMoneyDemoTest, TheServerComesToTheTerminalsMoneyByEveryRoad)
{
    // Two kebabs, a large Margherita at half price, 10 % service charge; a tea
    // some roads add and delete again.
    const CartItem kebabs = menuLine("prd_kebab", 12, 2);
    const CartItem pizza =
            menuLine("prd_margherita", 11, 1, 50,
                     {{QStringLiteral("mod_size_large"), QStringLiteral("Böyük"), 2}});
    const CartItem tea = menuLine("prd_tea", 1.5);
    // The kebabs are 2 x 12 = 24 and the pizza 11 + 2 for its size = 13, which makes 37. Half of
    // the pizza is 6.5 off, and the service charge is 10 % of the undiscounted 37, so 37 - 6.5 +
    // 3.7 = 34.2.
    const Amounts expected{37, 6.5, 3.7, 34.2};

    using Road = std::function<QString()>;
    // Each road returns the id of its order. The steps run when the loop below calls them, so a
    // failure is reported under the road's name.
    const QList<std::pair<const char *, Road>> roads = {
            {"create",
             [&] {
                 return created(tableCart({kebabs, pizza}), 10).id();
             }},
            {"create, push, add",
             [&] {
                 // Created with a charge of 2.4 on 24, which has to grow to 3.7 once the pizza is
                 // added.
                 const QString id = created(tableCart({kebabs}), 10).id();
                 pushAll();
                 added(tableCart({pizza}), id);
                 return id;
             }},
            {"create, delete before the push",
             [&] {
                 // With the tea the charge starts at 3.85 on 38.5 and must fall back to 3.7. The
                 // delete is made while the create is still waiting in the queue.
                 const QString id = created(tableCart({kebabs, tea, pizza}), 10).id();
                 deleted(id, "prd_tea");
                 return id;
             }},
            {"create, push, delete",
             [&] {
                 // The server already has the tea here, so the delete has to take it off there as
                 // well.
                 const QString id = created(tableCart({kebabs, tea, pizza}), 10).id();
                 pushAll();
                 deleted(id, "prd_tea");
                 return id;
             }},
            {"create, push, add two, push, delete one",
             [&] {
                 const QString id = created(tableCart({kebabs}), 10).id();
                 pushAll();
                 added(tableCart({tea, pizza}), id);
                 pushAll();
                 deleted(id, "prd_tea");
                 return id;
             }},
    };
    for (const auto &[road, take] : roads) {
        SCOPED_TRACE(road);
        const QString id = take();
        // Sends whatever the road left in the queue; it does nothing for an order already sent in
        // full.
        pushAll();
        // Checked before the pull, so these are the terminal's own figures and not the server's.
        EXPECT_TRUE(sameMoney(amountsOf(stored(id)), expected));
        EXPECT_TRUE(sameMoney(amountsOf(onServer(id)), expected));
        // The kebabs and the pizza: a tea that was added is gone, and no line was sent twice.
        EXPECT_EQ(onServer(id).value("items").toArray().size(), 2);

        waitOrThrow(m_terminal->service->pullOpenOrders());
        EXPECT_TRUE(sameMoney(amountsOf(stored(id)), expected));
    }
}

// A delivery's fee is charged once, on top of the lines: in what the cart
// asks for, in the order's total here and on the server (also after lines
// are added or deleted, after an order discount and after the pull), and on
// the receipt.
TEST_F(OrderMoneyDemoTest, ADeliveryFeeIsChargedOnceHereOnTheServerAndOnTheReceipt)
{
    CartState cart;
    cart.orderType = QStringLiteral("DELIVERY");
    cart.items = {menuLine("prd_kebab", 12)};
    cart.deliveryFee = 3.0;
    // One kebab at 12 and the fee of 3 make 15.
    EXPECT_TRUE(Money::equal(CartFigures::bill(cart, 0), 15.0)) << CartFigures::bill(cart, 0);

    const QString id = created(cart, 0).id();
    EXPECT_TRUE(Money::equal(stored(id).totalAmount(), 15.0)) << stored(id).totalAmount();
    EXPECT_DOUBLE_EQ(stored(id).deliveryFee(), 3.0);
    pushAll();
    EXPECT_TRUE(Money::equal(onServer(id).value("totalAmount").toDouble(), 15.0));
    EXPECT_DOUBLE_EQ(onServer(id).value("deliveryFee").toDouble(), 3.0);

    // This cart has no fee of its own; the 3.0 belongs to the order and must not be charged a
    // second time by the addition.
    CartState tea;
    tea.items = {menuLine("prd_tea", 1.5)};
    // The tea goes in before the kebab comes out, so the order is never without lines.
    added(tea, id);
    deleted(id, "prd_kebab");
    pushAll();
    // The tea at 1.5 and the fee of 3 are left.
    EXPECT_TRUE(Money::equal(stored(id).totalAmount(), 4.5)) << stored(id).totalAmount();
    EXPECT_TRUE(Money::equal(onServer(id).value("totalAmount").toDouble(), 4.5));

    // An order discount comes off the total; the fee stays a figure of its own.
    ASSERT_TRUE(waitOrThrow(m_orders->applyOrderDiscount(id, 1.0)));
    pushAll();
    // 4.5 less the discount of 1.
    EXPECT_TRUE(Money::equal(stored(id).totalAmount(), 3.5)) << stored(id).totalAmount();
    EXPECT_TRUE(Money::equal(onServer(id).value("totalAmount").toDouble(), 3.5));

    // The pull keeps the fee, and the receipt prints it as its own line.
    waitOrThrow(m_terminal->service->pullOpenOrders());
    const OrderEntity order = stored(id);
    EXPECT_DOUBLE_EQ(order.deliveryFee(), 3.0);
    EXPECT_TRUE(Money::equal(order.totalAmount(), 3.5)) << order.totalAmount();
    // Built from the row as it is after the pull, so the receipt shows the fee that came back from
    // the server.
    ReceiptInput receipt{.order = printOrderOf(order)};
    for (const OrderItemEntity &line : waitOrThrow(m_terminal->db.getOrderItems(id)))
        receipt.lines << printLineOf(line);
    const QStringList printed = printedLines(
            waitOrThrow(ThermalPrinterService::buildReceiptBytes(PrintLayout{}, receipt, 80)));
    // contains() on a string list matches whole entries, so the label and the amount must stand
    // together on one printed line.
    for (const char *text : {"Catdirilma | 3.00 AZN", "Endirim | -1.00 AZN", "YEKUN | 3.50 AZN"})
        EXPECT_TRUE(printed.contains(QLatin1String(text)))
                << text << "\n"
                << printed.join(QLatin1Char('\n')).toStdString();
}

} // namespace
