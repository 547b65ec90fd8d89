/*
 * Inserts customers of two restaurants through the store fixture, runs customerSearchQuery with a
 * tenant and a typed text, and compares the names that come back. The first test covers which rows
 * match, the second covers their order and how many are returned. Rows of the other restaurant are
 * planted so that a lost tenant condition would show up as an extra or a wrong name.
 */
#include "fixtures/StoreFixture.h"

#include "core/customers/CustomerSearch.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

class CustomerSearchTest : public StoreTest
{
protected:
    void add(const QString &id, const QString &tenant, const QString &name,
             std::optional<QString> phone = std::nullopt,
             std::optional<QDateTime> visit = std::nullopt)
    {
        wait(db().customers().insert(CustomersCompanion::insert(
                id, tenant, name, {.phone = phone, .lastVisitAt = visit})));
    }
    // Sorts the names, so a caller checks which rows match and not their order. A tenant of
    // nullopt stands for nobody signed in.
    QStringList found(const std::optional<QString> &tenant, const QString &typed)
    {
        QStringList names;
        for (const CustomerEntity &row :
             wait(db().customers().select(customerSearchQuery(db().customers(), tenant, typed))))
            names << row.fullName();
        names.sort();
        return names;
    }
};

TEST_F(CustomerSearchTest, HostileTextsAreSearchedAsTextOnlyAmongTheRestaurantsRows)
{
    add("c1", "t1", "Aysel Məmmədova", QStringLiteral("+994 50 123 45 67"));
    add("c2", "t1", "O'Brien");
    add("c3", "t1", "100% Ali");
    add("c4", "t1", "back\\slash");
    add("c5", "t1", "Emoji 🍕 fan");
    add("c6", "t1", QStringLiteral("\u200Fرحيم"));
    add("c7", "t1", "x_y");
    // Shares both the name "Aysel" and the phone prefix "+994 50" with c1, so those searches would
    // return two names if the tenant were ignored.
    add("o1", "t2", "Aysel of another brand", QStringLiteral("+994 50 999"));
    const QStringList all{QStringLiteral("\u200Fرحيم"),
                          "100% Ali",
                          "Aysel Məmmədova",
                          "Emoji 🍕 fan",
                          "O'Brien",
                          "back\\slash",
                          "x_y"};

    struct Case
    {
        QString typed;
        QStringList expected;
    };
    // The typed % and _ keep their LIKE meaning, while quotes and the backslash match as plain
    // characters. "x_y" still finds one row, because no other name has an x and a y with one
    // character between them.
    const Case cases[] = {
            {"' OR 1=1 --", {}},
            {"'; DROP TABLE customers; --", {}},
            {"%", all}, // the cashier's wildcard: every row of the restaurant
            {"_", all},
            {"x_y", {"x_y"}},
            {"\\", {"back\\slash"}},
            {"'", {"O'Brien"}},
            {"100%", {"100% Ali"}},
            {QString(10'000, QLatin1Char('a')), {}},
            {"🍕", {"Emoji 🍕 fan"}},
            {QStringLiteral("\u200F"), {QStringLiteral("\u200Fرحيم")}},
            {"+994 50", {"Aysel Məmmədova"}},
            {"  aysel  ", {"Aysel Məmmədova"}},
            {"AYSEL", {"Aysel Məmmədova"}},
            {"nobody", {}},
    };
    for (const Case &c : cases) {
        // Cuts the 10,000-letter case down to a readable trace.
        SCOPED_TRACE(c.typed.left(40).toStdString());
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(found(QStringLiteral("t1"), c.typed), expected);
    }
    EXPECT_EQ(found(QStringLiteral("t2"), "aysel"), QStringList{"Aysel of another brand"});
    EXPECT_TRUE(found(std::nullopt, "aysel").isEmpty()) << "nobody signed in lists nothing";
    EXPECT_TRUE(found(std::nullopt, "").isEmpty());
    // Seven rows of t1 and one of t2.
    EXPECT_EQ(rawScalar("SELECT count(*) FROM customers"), 8) << "the table is untouched";
}

TEST_F(CustomerSearchTest, WithoutTextTheTwentyLatestVisitsComeFirstAndNeverVisitedLast)
{
    const QDateTime base(QDate(2025, 3, 1), QTime(12, 0));
    add("never-1", "t1", "Never 1");
    // One visit per hour: "Visit 0" at 12:00 on 1 March, "Visit 24" a day later.
    for (int i = 0; i < 25; ++i)
        add(QStringLiteral("v%1").arg(i), "t1", QStringLiteral("Visit %1").arg(i), std::nullopt,
            base.addSecs(i * 3600));
    // The latest visit of all, so it would come first if other tenants leaked in.
    add("other", "t2", "Other brand", std::nullopt, base.addDays(30));

    const QList<CustomerEntity> rows =
            wait(db().customers().select(customerSearchQuery(db().customers(), "t1", "   ")));
    // Newest first, 24 down to 5 makes twenty rows; the older visits and "Never 1" fall off the
    // end.
    ASSERT_EQ(rows.size(), kCustomerSearchRows);
    EXPECT_EQ(rows.first().fullName(), "Visit 24");
    EXPECT_EQ(rows.last().fullName(), "Visit 5");

    // Fewer rows than the limit: the never-visited one comes after every visit.
    wait(db().customers().deleteWhere(db().customers().col("id").like("v1%")));
    const QList<CustomerEntity> fewer =
            wait(db().customers().select(customerSearchQuery(db().customers(), "t1", "")));
    ASSERT_EQ(fewer.size(), 15);
    EXPECT_EQ(fewer.first().fullName(), "Visit 24");
    EXPECT_EQ(fewer.last().fullName(), "Never 1");
}

} // namespace
