/*
 * Checks how open orders and restaurant tables are joined into a list of occupied tables, and what
 * the joined state reports while a source is loading or has failed. Short rows are turned into
 * entities by order(), orders() and table(), and describe() flattens a result into one line, so a
 * case can state both grouping and sequence as a string. The tests are plain calls on values, with
 * no database or event loop. The last one builds OccupiedTable directly to check its sums and its
 * oldest order.
 */
#include "core/orders/OccupiedTable.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {
// A fixed base keeps the cases independent of the clock; openedSecond is added to it, so 3 means
// 12:00:03.
const QDateTime kNoon(QDate(2024, 6, 1), QTime(12, 0, 0));

// An aggregate with defaults at the end, so a row can stop early: {"open", "OPEN", "t1"} is an
// order opened at noon with both amounts 0. New fields belong at the end, or the positional rows
// shift.
struct OrderRow
{
    const char *id;
    const char *status;
    const char *tableId; // nullptr: no table
    int openedSecond = 0;
    double total = 0;
    double paid = 0;
};

// A null tableId has to become nullopt. QString::fromUtf8(nullptr) would give a null string inside
// a filled optional, which is an order with a table id and not one without a table.
OrderEntity order(const OrderRow &row)
{
    return OrderEntity(OrderEntity::Data{
            .id = QString::fromUtf8(row.id),
            .tenantId = QStringLiteral("tenant"),
            .orderType = QStringLiteral("DINE_IN"),
            .status = QString::fromUtf8(row.status),
            .tableId = row.tableId ? std::optional<QString>(QString::fromUtf8(row.tableId))
                                   : std::nullopt,
            .totalAmount = row.total,
            .paidAmount = row.paid,
            .openedAt = kNoon.addSecs(row.openedSecond)});
}

QList<OrderEntity> orders(std::initializer_list<OrderRow> rows)
{
    QList<OrderEntity> list;
    for (const OrderRow &row : rows)
        list.append(order(row));
    return list;
}

RestaurantTableEntity table(const char *id, const char *number)
{
    return RestaurantTableEntity(RestaurantTableEntity::Data{.id = QString::fromUtf8(id),
                                                             .tenantId = QStringLiteral("tenant"),
                                                             .number = QString::fromUtf8(number),
                                                             .floor = QStringLiteral("Salon")});
}

// "number: id id | number: id" for a compact comparison.
QString describe(const QList<OccupiedTable> &tables)
{
    // Nothing is sorted here: tables and orders are written as they come, so a wrong sequence
    // shows in the comparison. An empty list gives an empty string.
    QStringList parts;
    for (const OccupiedTable &t : tables) {
        QStringList ids;
        for (const OrderEntity &o : t.orders)
            ids << o.id();
        parts << t.table.number() + QStringLiteral(": ") + ids.join(QLatin1Char(' '));
    }
    return parts.join(QStringLiteral(" | "));
}

// Listed out of the expected sequence (10 before 1A, Bar before 1a), so a result that merely kept
// this order would fail. Orders refer to the ids, such as t1lower, while the expected strings show
// the numbers, such as 1a.
const QList<RestaurantTableEntity> kTables = {table("t1", "1"),     table("t2", "2"),
                                              table("t10", "10"),   table("t1a", "1A"),
                                              table("tbar", "Bar"), table("t1lower", "1a")};

struct GroupingCase
{
    const char *name;
    QList<OrderEntity> openOrders;
    const char *expected;
};
} // namespace

// A table appears only if an order is left for it. In the second case "paid" is dropped although
// t1 stays occupied through "open", and t2 is missing because its one order is void. In the
// sorting case leading digits compare as numbers, so 2 comes before 10, and 1A before 1a shows
// that numbers differing only in case still have a fixed order.
TEST(OccupiedTablesTest, GroupsOpenOrdersByActiveTable)
{
    const GroupingCase cases[] = {
            {"no open orders", {}, ""},
            {"paid and void orders never occupy a table; orders without a table neither",
             orders({{"open", "OPEN", "t1"},
                     {"paid", "PAID", "t1"},
                     {"void", "VOID", "t2"},
                     {"takeaway", "OPEN", nullptr}}),
             "1: open"},
            {"an order of an inactive or deleted table is left out",
             orders({{"gone", "OPEN", "t-deleted"}, {"here", "SERVED", "t2"}}), "2: here"},
            {"numbers in the order people count them: 1, 1A, 1a, 2, 10, then text",
             orders({{"a", "OPEN", "t2"},
                     {"b", "OPEN", "t1a"},
                     {"c", "READY", "t10"},
                     {"d", "OPEN", "tbar"},
                     {"e", "OPEN", "t1lower"},
                     {"f", "OPEN", "t1"}}),
             "1: f | 1A: b | 1a: e | 2: a | 10: c | Bar: d"},
            {"each table keeps its orders in the order they came",
             orders({{"x1", "OPEN", "t1", 0},
                     {"y1", "OPEN", "t2", 1},
                     {"x2", "PREPARING", "t1", 2},
                     {"x3", "SERVED", "t1", 3}}),
             "1: x1 x2 x3 | 2: y1"},
    };
    for (const GroupingCase &c : cases) {
        SCOPED_TRACE(c.name);
        const OccupiedTablesState state =
                occupiedTables(Loadable<QList<OrderEntity>>::loaded(c.openOrders),
                               Loadable<QList<RestaurantTableEntity>>::loaded(kTables));
        // Asserted before the comparison, because a loading or failed state with an empty value
        // would otherwise satisfy the case without open orders.
        ASSERT_TRUE(state.hasData());
        EXPECT_EQ(describe(state.value), QString::fromUtf8(c.expected));
    }
}

// The checks have a rank: as long as either side has never had rows the result is loading, and
// only then do failures count, the orders' before the tables'. Tables::failed() has no rows behind
// it, so it gives loading with an empty error, while tablesLoaded.failedWith() starts from rows
// and gives the error.
TEST(OccupiedTablesTest, IsLoadingUntilBothHaveRowsAndFailsWithTheOrdersFirst)
{
    using Orders = Loadable<QList<OrderEntity>>;
    using Tables = Loadable<QList<RestaurantTableEntity>>;
    const Orders ordersLoaded = Orders::loaded(orders({{"o", "OPEN", "t1"}}));
    const Tables tablesLoaded = Tables::loaded(kTables);
    struct Case
    {
        const char *name;
        Orders orders;
        Tables tables;
        Loadable<int>::Phase phase;
        const char *error;
    };
    using Phase = Loadable<int>::Phase;
    const Case cases[] = {
            {"orders not yet read", Orders{}, tablesLoaded, Phase::loading, ""},
            {"tables not yet read", ordersLoaded, Tables{}, Phase::loading, ""},
            {"tables failed before their first rows", ordersLoaded,
             Tables::failed(QStringLiteral("tables broke")), Phase::loading, ""},
            {"orders failed after rows", ordersLoaded.failedWith(QStringLiteral("orders broke")),
             tablesLoaded, Phase::error, "orders broke"},
            {"tables failed after rows", ordersLoaded,
             tablesLoaded.failedWith(QStringLiteral("tables broke")), Phase::error, "tables broke"},
            {"both failed: the orders' failure", ordersLoaded.failedWith(QStringLiteral("orders")),
             tablesLoaded.failedWith(QStringLiteral("tables")), Phase::error, "orders"},
            {"both read", ordersLoaded, tablesLoaded, Phase::data, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OccupiedTablesState state = occupiedTables(c.orders, c.tables);
        // Converted to int so that this state's phase can be compared with one named through
        // Loadable<int>.
        EXPECT_EQ(int(state.phase), int(c.phase));
        EXPECT_EQ(state.error, QString::fromUtf8(c.error));
    }
}

TEST(OccupiedTablesTest, AmountsAndTheOldestOrder)
{
    // Totals add up to 30 + 20 = 50; what is unpaid is (30 - 10) + (20 - 0) = 40.
    const OccupiedTable paidInPart{
            table("t1", "1"),
            orders({{"a", "OPEN", "t1", 0, 30, 10}, {"b", "OPEN", "t1", 5, 20, 0}})};
    EXPECT_DOUBLE_EQ(paidInPart.totalAmount(), 50);
    EXPECT_DOUBLE_EQ(paidInPart.unpaidAmount(), 40);

    struct Case
    {
        const char *name;
        QList<OrderEntity> orders;
        const char *oldest;
    };
    // The tie rule matters only among the earliest orders. With seconds 7 and 7 the later entry
    // wins, but with 1, 4, 4 the tie at 4 changes nothing and "a" stays. This matches a scan in
    // which an order opened no later than the best so far takes its place.
    const Case cases[] = {
            {"one order", orders({{"only", "OPEN", "t1", 9}}), "only"},
            {"the earliest wherever it stands",
             orders({{"late", "OPEN", "t1", 20},
                     {"early", "OPEN", "t1", 3},
                     {"middle", "OPEN", "t1", 10}}),
             "early"},
            {"opened at the same second: the later one in the list",
             orders({{"first", "OPEN", "t1", 7}, {"second", "OPEN", "t1", 7}}), "second"},
            {"a tie after an earlier one keeps the earlier",
             orders({{"a", "OPEN", "t1", 1}, {"b", "OPEN", "t1", 4}, {"c", "OPEN", "t1", 4}}), "a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OccupiedTable({table("t1", "1"), c.orders}).oldestOrder().id(),
                  QString::fromUtf8(c.oldest));
    }
}
