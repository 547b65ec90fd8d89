/*
 * Brings the same final order about in several ways, mixing create, add, delete and push, and
 * checks that the stored amounts match figures worked out by hand. After each road the queue rows
 * are replayed in order through QueueReplay, which must end at the line ids and the money that the
 * store holds. The replay computes with OrderMoney::figuresOf, so the literal figures in the cases
 * are the independent check on the arithmetic. Each road starts from a reset store, and the replay
 * needs the create's row first, even when that row has been marked as processed.
 */
#include "fixtures/OrderServiceFixture.h"

#include "orders/Money.h"
#include "core/orders/OrderMoney.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <functional>

using namespace velmora::orders;
using namespace velmora::pos;

// The same lines give an order the same money whatever road they came by
// (created with it, added later, some deleted before or after the push), and
// what is queued brings a server that computes as the terminal does to the
// same money.
namespace {

// The replay reads only a product id, a quantity and a percent from a queue item, so the price and
// the VAT rate have to come from this table.
struct Priced
{
    double price;
    double vatRate;
};

// What a server makes of the queue: it prices each item (the products' prices
// are the test's), takes the service-charge rate from the create and computes
// the order's money from its lines after every change, as the terminal does.
// Each create's own amounts must be those of the items it carries.
class QueueReplay
{
public:
    explicit QueueReplay(QHash<QString, Priced> prices)
        : m_prices(std::move(prices))
    {
    }

    // Rows must come in the order they were queued: a create sets the lines and the money that
    // later changes build on. Status updates carry no money and pass without effect, and a kind
    // not handled here is recorded as a fault.
    void apply(const SyncQueueEntity &row)
    {
        const QJsonObject payload = QJsonDocument::fromJson(row.payload().toUtf8()).object();
        // Both fields in one key, such as "order_items add", so that an operation counts only
        // together with its entity.
        const QString kind = row.entityType() + QLatin1Char(' ') + row.operation();
        if (kind == QLatin1String("order create")) {
            for (const QJsonValue &item : payload.value("items").toArray())
                m_lines.append(lineOf(item.toObject()));
            // The lines are appended by now, so these are the figures of the items just read. The
            // charge goes in with the subtotal it was taken on, 3 on 30 for instance, which is how
            // a rate of 10 % travels without being sent. A missing fee reads as 0.
            const OrderMoney::Figures sent = figures({payload.value("serviceCharge").toDouble(),
                                                      payload.value("subtotal").toDouble(),
                                                      payload.value("deliveryFee").toDouble()});
            // When the amounts agree this appends an empty string, so the list of faults is not
            // empty after a good create.
            faults << amountsDiffer("the create", payload, sent);
            m_money = sent;
        } else if (kind == QLatin1String("order_items add")) {
            changeLines([&] {
                for (const QJsonValue &item : payload.value("items").toArray())
                    m_lines.append(lineOf(item.toObject()));
            });
        } else if (kind == QLatin1String("order_items delete")) {
            QSet<QString> dropped;
            for (const QJsonValue &id : payload.value("itemIds").toArray())
                dropped << id.toString();
            // An id that no line has is passed over here; the mismatch then shows when the line
            // ids are compared with the store's.
            changeLines([&] {
                m_lines.removeIf([&](const Line &line) { return dropped.contains(line.id); });
            });
        } else if (kind != QLatin1String("order_status update")) {
            faults << QStringLiteral("unexpected entry ") + kind;
        }
    }

    // In the order the lines arrived, which the test compares as well as the ids themselves.
    QStringList lineIds() const
    {
        QStringList ids;
        for (const Line &line : m_lines)
            ids << line.id;
        return ids;
    }
    const OrderMoney::Figures &money() const { return m_money; }

    QStringList faults;

private:
    // The id is the item's clientItemId, the name under which a delete entry's itemIds and the
    // stored lines can be matched.
    struct Line
    {
        QString id;
        OrderMoney::Line money;
    };

    // Takes the percent off the line's whole amount and keeps the amounts before and after it:
    // 11.8 x 2 less 10 % gives 23.6 and 21.24. A product missing from the table would be priced 0.
    Line lineOf(const QJsonObject &item) const
    {
        const Priced priced = m_prices.value(item.value("productId").toString());
        const double gross = priced.price * item.value("quantity").toDouble();
        const double net = gross - gross * item.value("discountPercent").toDouble() / 100.0;
        return Line{item.value("clientItemId").toString(), {gross, net, priced.vatRate}};
    }
    // Neither caller passes an order discount, so the discount in the result comes from the lines
    // alone.
    OrderMoney::Figures figures(const OrderMoney::ServiceCharge &charge, double orderDiscount = 0)
    {
        QList<OrderMoney::Line> lines;
        for (const Line &line : m_lines)
            lines << line.money;
        return OrderMoney::figuresOf(lines, charge, orderDiscount);
    }
    void changeLines(const std::function<void()> &change)
    {
        // The charge and the subtotal must belong to the same set of lines, so both are taken from
        // the money as it was before the change. With 2 on 20, adding a line of 10 then gives 3 on
        // 30. The change has to run before figures(), which reads m_lines.
        const OrderMoney::ServiceCharge charge{m_money.serviceCharge, m_money.subtotal,
                                               m_money.deliveryFee};
        change();
        m_money = figures(charge);
    }
    // Returns an empty string when the amounts agree. The delivery fee is not compared by itself,
    // but the items' total includes it, so a total sent without the fee would differ.
    static QString amountsDiffer(const QString &what, const QJsonObject &payload,
                                 const OrderMoney::Figures &items)
    {
        const double charge = payload.value("serviceCharge").toDouble();
        if (Money::equal(payload.value("subtotal").toDouble(), items.subtotal)
            && Money::equal(payload.value("totalAmount").toDouble(), items.totalAmount)
            && Money::equal(charge, items.serviceCharge))
            return {};
        return QStringLiteral("%1 says %2 + %3 = %4, its items come to %5 + %6 = %7")
                .arg(what, Money::format(payload.value("subtotal").toDouble()),
                     Money::format(charge), Money::format(payload.value("totalAmount").toDouble()),
                     Money::format(items.subtotal), Money::format(items.serviceCharge),
                     Money::format(items.totalAmount));
    }

    QHash<QString, Priced> m_prices;
    QList<Line> m_lines;
    // The result of the last row that touched the lines, and the basis of the charge for the next
    // one.
    OrderMoney::Figures m_money;
};

// The steps from which the roads are put together; each works on the store as the steps before it
// left it.
class OrderMoneyRoadsTest : public OrderServiceFixture
{
protected:
    // The service charge the selling screen gives a new order.
    static double chargeFor(const QList<CartItem> &items, double percent)
    {
        return cart(items).subtotal() * percent / 100.0;
    }
    // The charge is a percent of the items before their discounts and leaves the delivery fee out:
    // 20 and 10 at half price, with a fee of 3, still give 10 % of 30 = 3.
    OrderEntity createWith(const QList<CartItem> &items, double percent,
                           std::optional<double> deliveryFee = std::nullopt)
    {
        CartState made = cart(items);
        made.deliveryFee = deliveryFee;
        return create(made, chargeFor(items, percent));
    }
    // Finds the line by its product, as the cases do not know the ids that lines get when stored,
    // and deletes the first match only. ASSERT_TRUE and FAIL need a void function and leave only
    // this one, so the road goes on after a failure.
    void deleteLineOf(const QString &orderId, const QString &productId)
    {
        for (const OrderItemEntity &stored : lines(orderId))
            if (stored.productId() == productId) {
                ASSERT_TRUE(waitOrThrow(orders->deleteOrderItemLocal(stored, orderId)));
                return;
            }
        FAIL() << "no line of " << productId.toStdString();
    }
    // As if a push had taken every entry and the server had accepted them.
    void pushedAll()
    {
        // Only the status column changes: the rows stay in the table for the replay, and the order
        // itself gets no server id.
        waitOrThrow(db->syncQueue().update(
                SyncQueueCompanion{.status = QStringLiteral("processed")}, Expr()));
    }
};

TEST_F(OrderMoneyRoadsTest, TheSameLinesComeToTheSameMoneyByEveryRoad)
{
    struct Case
    {
        const char *name;
        QList<CartItem> kept; // the order's lines in the end, A then B
        CartItem dropped;     // a line some roads add and delete again
        double percent;       // the service charge's
        OrderMoney::Figures expected;
        std::optional<double> deliveryFee = std::nullopt;
    };
    // The first case is a plain sum, 12 x 2 + 1.5 = 25.5. In the third the VAT is 21.24 x 18 / 118
    // = 3.24 and is already inside the prices, so the total is 34.1 - 4.46 + 3.41 = 33.05 without
    // it.
    const QList<Case> cases = {
            {"no discount, no service charge",
             {line("a", 12, 2), line("b", 1.5)},
             line("x", 5),
             0,
             {.subtotal = 25.5,
              .discountAmount = 0,
              .vatAmount = 0,
              .serviceCharge = 0,
              .totalAmount = 25.5}},
            // 30 before discounts, 5 off B, 10 % of 30.
            {"a line discount under a 10 % service charge",
             {line("a", 20), line("b", 10, 1, 50)},
             line("x", 5, 1, 20),
             10,
             {.subtotal = 30,
              .discountAmount = 5,
              .vatAmount = 0,
              .serviceCharge = 3,
              .totalAmount = 28}},
            // 23.6 + 10.5; 2.36 + 2.1 off; 18 % VAT contained in A's 21.24.
            {"discounts on every line, quantities and VAT",
             {line("a", 11.8, 2, 10, {}, 18), line("b", 3.5, 3, 20)},
             line("x", 4, 2, 25, {}, 18),
             10,
             {.subtotal = 34.1,
              .discountAmount = 4.46,
              .vatAmount = 3.24,
              .serviceCharge = 3.41,
              .totalAmount = 33.05}},
            // A delivery: the fee of 3 is charged once, whatever the lines do.
            {"a delivery fee under a 10 % service charge",
             {line("a", 20), line("b", 10, 1, 50)},
             line("x", 5, 1, 20),
             10,
             {.subtotal = 30,
              .discountAmount = 5,
              .vatAmount = 0,
              .serviceCharge = 3,
              .deliveryFee = 3,
              .totalAmount = 31},
             3.0},
    };
    using Road = std::function<QString(const Case &)>;
    // Each road returns the order's id and must leave exactly the kept lines, A before B, since
    // the line ids are compared in order.
    const QList<std::pair<const char *, Road>> roads = {
            {"create",
             [&](const Case &c) { return createWith(c.kept, c.percent, c.deliveryFee).id(); }},
            {"create, add",
             [&](const Case &c) {
                 // The charge is worked out for A alone, so the add has to raise it at the order's
                 // rate: in the second case from 2 on 20 to 3 on 30.
                 const OrderEntity o = createWith({c.kept.at(0)}, c.percent, c.deliveryFee);
                 add(cart({c.kept.at(1)}), o);
                 return o.id();
             }},
            {"create, delete before the push",
             [&](const Case &c) {
                 // Here the charge starts too high, 3.5 on 35 in the second case, and the deletion
                 // has to bring it down to 3 on 30.
                 const OrderEntity o = createWith({c.kept.at(0), c.dropped, c.kept.at(1)},
                                                  c.percent, c.deliveryFee);
                 deleteLineOf(o.id(), c.dropped.product.id);
                 return o.id();
             }},
            {"create, add two, delete one before the push",
             [&](const Case &c) {
                 const OrderEntity o = createWith({c.kept.at(0)}, c.percent, c.deliveryFee);
                 // The dropped line goes ahead of B in the same batch, so taking it out must leave
                 // the rest of that batch in place.
                 add(cart({c.dropped, c.kept.at(1)}), o);
                 deleteLineOf(o.id(), c.dropped.product.id);
                 return o.id();
             }},
            {"create, delete after the push",
             [&](const Case &c) {
                 const OrderEntity o = createWith({c.kept.at(0), c.dropped, c.kept.at(1)},
                                                  c.percent, c.deliveryFee);
                 // The create is already marked as processed when the line is deleted, unlike in
                 // the roads before.
                 pushedAll();
                 deleteLineOf(o.id(), c.dropped.product.id);
                 return o.id();
             }},
            {"create, add after the push, delete after the next",
             [&](const Case &c) {
                 const OrderEntity o = createWith({c.kept.at(0)}, c.percent, c.deliveryFee);
                 pushedAll();
                 // The order is read again here, where the roads above pass on the entity that
                 // createWith returned.
                 add(cart({c.kept.at(1), c.dropped}), order(o.id()));
                 pushedAll();
                 deleteLineOf(o.id(), c.dropped.product.id);
                 return o.id();
             }},
    };
    for (const Case &c : cases) {
        // The dropped line's product is needed too: an entry may carry that line before a later
        // one deletes it.
        QHash<QString, Priced> prices;
        for (const CartItem &item : c.kept + QList<CartItem>{c.dropped})
            prices.insert(item.product.id, {item.product.price, item.product.vatRate});
        for (const auto &[road, take] : roads) {
            SCOPED_TRACE(std::string(c.name) + " / " + road);
            // Without this the replay would also get the rows of the road before, and with them
            // another order's lines.
            reset();
            const QString id = take(c);
            const OrderEntity stored = order(id);
            // Filled by position, so the sequence must follow the fields of Figures.
            const OrderMoney::Figures got{stored.subtotal(),    stored.discountAmount(),
                                          stored.vatAmount(),   stored.serviceCharge(),
                                          stored.deliveryFee(), stored.totalAmount()};
            EXPECT_TRUE(Money::equal(got.subtotal, c.expected.subtotal)) << got.subtotal;
            EXPECT_TRUE(Money::equal(got.discountAmount, c.expected.discountAmount))
                    << got.discountAmount;
            EXPECT_TRUE(Money::equal(got.vatAmount, c.expected.vatAmount)) << got.vatAmount;
            EXPECT_TRUE(Money::equal(got.serviceCharge, c.expected.serviceCharge))
                    << got.serviceCharge;
            EXPECT_TRUE(Money::equal(got.deliveryFee, c.expected.deliveryFee)) << got.deliveryFee;
            EXPECT_TRUE(Money::equal(got.totalAmount, c.expected.totalAmount)) << got.totalAmount;

            // What the queue tells the server ends at the same lines and money.
            QueueReplay server(prices);
            for (const SyncQueueEntity &row : rows())
                server.apply(row);
            // A create that agrees leaves an empty string in the list, so the joined text is
            // tested and not the list's size.
            EXPECT_TRUE(server.faults.join(QString()).isEmpty())
                    << server.faults.join('\n').toStdString();
            QStringList storedIds;
            for (const OrderItemEntity &l : lines(id))
                storedIds << l.id();
            EXPECT_EQ(server.lineIds(), storedIds);
            // Compared with the stored amounts and not the expected ones: a failure here means
            // that the queue and the store disagree.
            EXPECT_TRUE(Money::equal(server.money().subtotal, got.subtotal));
            EXPECT_TRUE(Money::equal(server.money().discountAmount, got.discountAmount));
            EXPECT_TRUE(Money::equal(server.money().serviceCharge, got.serviceCharge));
            EXPECT_TRUE(Money::equal(server.money().totalAmount, got.totalAmount))
                    << server.money().totalAmount;
        }
    }
}

} // namespace
