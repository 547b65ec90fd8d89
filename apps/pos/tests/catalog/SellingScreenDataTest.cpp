/*
 * Checks the feeds that the selling screen reads, held by data(), against a seeded store reached
 * through db(). A feed is taken by reference, the test waits until its state has data, and later
 * writes to the store are expected to show up in that same reference. The helpers at the top
 * flatten rows into short strings, so one comparison covers both content and order. The last test
 * breaks the store on purpose to see what a feed keeps when its query fails.
 */
#include "SellingDataFixture.h"

#include "Eventually.h"

#include "core/database/DatabaseConnection.h"

#include <QSignalSpy>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {
QStringList ids(const QList<CategoryEntity> &rows)
{
    QStringList list;
    for (const CategoryEntity &row : rows)
        list << row.id();
    return list;
}

// Joins floor and number, as in "Salon/1A", because a number alone would not show that the rows
// are sorted by floor first.
QStringList floorsAndNumbers(const QList<RestaurantTableEntity> &rows)
{
    QStringList list;
    for (const RestaurantTableEntity &row : rows)
        list << row.floor() + QLatin1Char('/') + row.number();
    return list;
}

// Writes tables and their orders as one line, such as "1A: on-1a | 2: on-2 more-2". No occupied
// table gives an empty string.
QString occupied(const OccupiedTablesFeed &feed)
{
    QStringList parts;
    for (const OccupiedTable &t : feed.state().value) {
        QStringList orderIds;
        for (const OrderEntity &o : t.orders)
            orderIds << o.id();
        parts << t.table.number() + QStringLiteral(": ") + orderIds.join(QLatin1Char(' '));
    }
    return parts.join(QStringLiteral(" | "));
}

// The second is added to 12:00:00, so an order made with 4 opened at 12:00:04. Without a tableId
// the order sits at no table.
OrdersCompanion openOrder(const QString &id, const std::optional<QString> &tableId,
                          const QString &status = QStringLiteral("OPEN"), int second = 0)
{
    return OrdersCompanion::insert(
            id, QStringLiteral("tnt_demo_0001"), QStringLiteral("DINE_IN"),
            {.status = status,
             .tableId = tableId,
             .openedAt = QDateTime(QDate(2024, 6, 1), QTime(12, 0, 0)).addSecs(second)});
}
} // namespace

TEST_F(SellingDataTest, TheSeedComesBackActiveAndInTheOrderOfEachValue)
{
    const CategoriesFeed &categories = data().categories();
    const ProductsFeed &all = data().allProducts();
    const ProductsFeed &drinks = data().products(QStringLiteral("cat_drinks"));
    const TablesFeed &tables = data().tables();
    // The feeds fill while the event loop runs, so nothing is compared before all four hold data.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return categories.state().hasData() && all.state().hasData()
                        && drinks.state().hasData() && tables.state().hasData();
            },
            5000));

    EXPECT_EQ(ids(categories.state().value),
              QStringList({"cat_hot", "cat_salads", "cat_drinks", "cat_desserts"}));
    // By name in the database's plain order (letters outside ASCII last); the
    // inactive dessert is not there.
    EXPECT_EQ(names(all.state().value),
              QStringList({"Ayran", "Coca-Cola 0.33", "Lülə kabab", "Paxlava", "Sezar salatı",
                           "Su 0.5", "Yarpaq dolması", "Çay (armudu stəkan)", "Çoban salatı",
                           "Şah plov"}));
    EXPECT_EQ(names(drinks.state().value),
              QStringList({"Ayran", "Coca-Cola 0.33", "Su 0.5", "Çay (armudu stəkan)"}));
    // Floors, then numbers, in natural order; the inactive terrace table is not there.
    EXPECT_EQ(floorsAndNumbers(tables.state().value),
              QStringList({"Salon/1", "Salon/1A", "Salon/2", "Salon/10", "Teras/T1", "Teras/T2"}));
    // One value per category, for the whole run.
    EXPECT_EQ(&data().products(QStringLiteral("cat_drinks")), &drinks);
    // Asking without a category gives the very object allProducts() gave, not a second feed with
    // equal rows.
    EXPECT_EQ(&data().products(std::nullopt), &all);
}

TEST_F(SellingDataTest, OccupiedTablesFollowEveryCommittedOrderChange)
{
    const OccupiedTablesFeed &feed = data().occupiedTables();
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed.state().hasData(); }, 5000));
    // Data has arrived and is empty, which differs from a feed still waiting for its first rows.
    EXPECT_EQ(occupied(feed), QString());

    // One transaction covers all seven orders. Three of them must stay off the list: the paid one,
    // the one at the inactive terrace table and the one without a table.
    wait(db().transaction([this](Session &s) {
        const OrdersTable &orders = db().orders();
        orders.insert(s, openOrder("on-2", QStringLiteral("tbl_salon_2"), "OPEN", 1));
        orders.insert(s, openOrder("on-10", QStringLiteral("tbl_salon_10"), "PREPARING", 2));
        orders.insert(s, openOrder("on-1a", QStringLiteral("tbl_salon_1a"), "SERVED", 3));
        orders.insert(s, openOrder("more-2", QStringLiteral("tbl_salon_2"), "READY", 4));
        orders.insert(s, openOrder("paid-1", QStringLiteral("tbl_salon_1"), "PAID", 5));
        orders.insert(s, openOrder("on-inactive", QStringLiteral("tbl_terrace_3"), "OPEN", 6));
        orders.insert(s, openOrder("takeaway", std::nullopt, "OPEN", 7));
    }));
    // By table number as people count: "1A" before "2" before "10".
    const auto shown = [&feed] { return occupied(feed).toStdString(); };
    EXPECT_EQ(eventually(shown, std::string("1A: on-1a | 2: on-2 more-2 | 10: on-10")),
              "1A: on-1a | 2: on-2 more-2 | 10: on-10");
    // Seven orders went in and one is paid, which leaves 6.
    EXPECT_EQ(data().openOrders().count(), 6); // the take-away and the inactive table's too

    // Paying the only order at table 10 must remove the table's whole entry, not leave "10: " with
    // nothing after it.
    wait(db().orders().update(OrdersCompanion{.status = QStringLiteral("PAID")},
                              db().orders().col(QStringLiteral("id")).eq(QStringLiteral("on-10"))));
    EXPECT_EQ(eventually(shown, std::string("1A: on-1a | 2: on-2 more-2")),
              "1A: on-1a | 2: on-2 more-2");

    // A table that is switched off takes its orders off the list.
    wait(db().restaurantTables().update(
            RestaurantTablesCompanion{.isActive = false},
            db().restaurantTables().col(QStringLiteral("id")).eq(QStringLiteral("tbl_salon_2"))));
    // The two orders at table 2 are still unpaid; only their table changed, so the feed has to
    // react to writes on tables as well as on orders.
    EXPECT_EQ(eventually(shown, std::string("1A: on-1a")), "1A: on-1a");
}

TEST_F(SellingDataTest, AFailedQueryBecomesTheValuesFailureAndKeepsItsRows)
{
    const ProductsFeed &all = data().allProducts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return all.state().hasData(); }, 5000));
    // Counted before the table is dropped, to compare with what the feed still holds after the
    // failure.
    const qsizetype rows = all.state().value.size();

    // The table goes away under the store; the next run of the query fails.
    wait(db().customStatement(QStringLiteral("DROP TABLE products")));
    // The feed owns its query watch as a child object, so the test can reach it there and force
    // another run.
    auto *watch = all.findChild<QueryWatch *>();
    ASSERT_NE(watch, nullptr);
    // Set up just before the refresh, so the single change counted at the end is the failure's
    // own.
    QSignalSpy changed(&all, &Observable::changed);
    watch->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return all.state().hasError(); }, 5000));
    EXPECT_TRUE(all.state().error.contains(QStringLiteral("products")));
    EXPECT_TRUE(all.state().hasValue);
    EXPECT_EQ(all.state().value.size(), rows);
    EXPECT_EQ(changed.count(), 1);
}
