// A master's answer with elements this terminal cannot read: each is skipped
// alone, the rest is written.
#include "core/lan/LanPullBack.h"

#include "fixtures/CatalogSeed.h"
#include "fixtures/StoreFixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora::pos;

class LanPullBackTest : public StoreTest
{
};

// One batch mixes good and bad elements at three levels: orders, the lines inside an order, and
// tables.
TEST_F(LanPullBackTest, AnUnreadableElementIsSkippedAlone)
{
    // Must run before the apply: tbl_salon_2 arrives without a usable status, so its row, read at
    // the end, has to come from the seed.
    CatalogSeed::loadInto(db());
    const QJsonArray orders = QJsonDocument::fromJson(R"([
        {"id":"m-1","clientOrderId":"m-1","status":"OPEN","tableId":7,"totalAmount":5.0},
        "not an order",
        {"id":"m-2","clientOrderId":"m-2","status":"OPEN","totalAmount":"12.5","items":[
            {"id":"li-1","productName":"Çay","quantity":2.0,"unitPrice":1.5,"totalAmount":3.0},
            {"id":"li-2","productName":["Dolma"]},
            {"productName":"no id"}]}
    ])")
                                      .array();
    const QJsonArray tables = QJsonDocument::fromJson(R"([
        {"id":"tbl_salon_1","status":"OCCUPIED"},
        {"id":"tbl_salon_2","status":true},
        {"status":"FREE"}
    ])")
                                      .array();

    const LanPullBack::Counts counts =
            wait(LanPullBack::apply(db(), orders, tables, QStringLiteral("tnt_demo_0001"),
                                    QDateTime(QDate(2026, 3, 1), QTime(9, 0))));
    EXPECT_EQ(counts.orders, 1);
    EXPECT_EQ(counts.tables, 1);
    // Six orders and tables came in and two were written, which leaves four; a count of five
    // therefore includes rejected lines inside m-2, though m-2 itself is kept.
    EXPECT_EQ(counts.skipped, 5);

    // Queries afresh on each call; a missing row gives an empty optional, which the next check
    // relies on.
    const auto order = [&](const QString &id) {
        return wait(db().orders().getSingleOrNull(db().orders().col(QStringLiteral("id")).eq(id)));
    };
    EXPECT_FALSE(order(QStringLiteral("m-1")));
    ASSERT_TRUE(order(QStringLiteral("m-2")));
    // The total came as the string "12.5" and still reads as a number.
    EXPECT_DOUBLE_EQ(order(QStringLiteral("m-2"))->totalAmount(), 12.5);
    const QList<OrderItemEntity> lines = wait(db().getOrderItems(QStringLiteral("m-2")));
    // Stops here on an empty list, since first() needs an element.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().id(), QStringLiteral("li-1"));

    // Dereferences without checking, so pass only ids that have a row.
    const auto tableStatus = [&](const QString &id) {
        return wait(db().restaurantTables().getSingleOrNull(
                            db().restaurantTables().col(QStringLiteral("id")).eq(id)))
                ->status();
    };
    EXPECT_EQ(tableStatus(QStringLiteral("tbl_salon_1")), QStringLiteral("OCCUPIED"));
    EXPECT_NE(tableStatus(QStringLiteral("tbl_salon_2")), QStringLiteral("true"));
}
