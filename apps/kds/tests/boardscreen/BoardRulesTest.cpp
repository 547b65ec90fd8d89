/*
 * Checks the board's rules for counts, filters, columns and clock text by calling them directly,
 * without a screen. Each order is opened a given number of minutes before one fixed noon, and that
 * same noon is passed to the rules as the present, so an order's age does not depend on when the
 * test runs. The clock test uses times of its own.
 */
#include "ui/board/BoardRules.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace velmora::orders;

using namespace velmora::kds;

namespace {

const QDateTime kRulesNow(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);

KdsOrder boardOrder(const QString &id, const QString &status, int minutesAgo,
                    const QString &kitchen = QStringLiteral("hot"))
{
    KdsOrder order;
    order.id = id;
    order.status = orderStatusFromWord(status);
    // A negative offset moves the opening into the past: 16 minutes gives -960 seconds, so 11:44.
    order.openedAt = kRulesNow.addSecs(-60 * minutesAgo);
    KdsOrderItem item;
    item.productName = QStringLiteral("Plov");
    item.kitchenId = kitchen;
    order.items = {item};
    return order;
}

QStringList ids(const QList<KdsOrder> &orders)
{
    QStringList result;
    for (const KdsOrder &o : orders)
        result.append(o.id);
    return result;
}

} // namespace

TEST(BoardRules, TabsCountAndFilterOverTheSameOrders)
{
    const QList<KdsOrder> orders{
            boardOrder("open3", "OPEN", 3),        boardOrder("prep2", "PREPARING", 2),
            boardOrder("prep16", "PREPARING", 16), boardOrder("ready20", "READY", 20),
            boardOrder("ready1", "READY", 1),      boardOrder("served15", "SERVED", 15),
            boardOrder("open14", "OPEN", 14),
    };
    // Seven in all, three late, and two each preparing and ready. prep16 and ready20 are counted
    // under two tabs, while open3 and open14 add only to the total.
    EXPECT_EQ(TabCounts::of(orders, kRulesNow), (TabCounts{7, 2, 3, 2}));
    struct Case
    {
        KdsFilter filter;
        QStringList expected;
    };
    const Case cases[] = {
            {KdsFilter::all, ids(orders)},
            {KdsFilter::prepared, {"prep2", "prep16"}},
            // Fifteen whole minutes, whatever the status: a late ready order shows twice.
            {KdsFilter::delayed, {"prep16", "ready20", "served15"}},
            {KdsFilter::ready, {"ready20", "ready1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(tabLabel(c.filter).toStdString());
        EXPECT_EQ(ids(applyFilter(c.filter, orders, kRulesNow)), c.expected);
        // The count and the filtered list come from separate calls, so a tab could promise more
        // cards than it shows if they disagreed.
        EXPECT_EQ(TabCounts::of(orders, kRulesNow).of(c.filter), c.expected.size());
    }
    // An open order of 3 minutes counts only in the total.
    EXPECT_EQ(TabCounts::of({orders[0]}, kRulesNow), (TabCounts{1, 0, 0, 0}));
    EXPECT_EQ(TabCounts::of({}, kRulesNow), TabCounts{});
    // 14 min 59 s is not yet late.
    KdsOrder almost = boardOrder("almost", "OPEN", 15);
    // 899 seconds is 14 whole minutes, one short of the limit.
    almost.openedAt = kRulesNow.addSecs(-(15 * 60 - 1));
    EXPECT_EQ(TabCounts::of({almost}, kRulesNow).delayed, 0);
}

TEST(BoardRules, ColumnsFollowTheGridsWidth)
{
    // Each step is tried one pixel below and exactly on it. Zero width still gives one column, and
    // nothing above 1600 gives more than five.
    const std::pair<int, int> cases[] = {
            {0, 1},    {719, 1},  {720, 2},  {979, 2},  {980, 3},
            {1279, 3}, {1280, 4}, {1599, 4}, {1600, 5}, {3840, 5},
    };
    for (const auto &[width, columns] : cases) {
        SCOPED_TRACE(width);
        EXPECT_EQ(columnsForWidth(width), columns);
    }
}

TEST(BoardRules, ClockShowsLocalHoursAndMinutesWithLeadingZeros)
{
    // Seconds are dropped, not rounded: 09:05:59 stays 09:05.
    EXPECT_EQ(clockText(QDateTime(QDate(2026, 3, 4), QTime(9, 5, 59), Qt::LocalTime)),
              QStringLiteral("09:05"));
    EXPECT_EQ(clockText(QDateTime(QDate(2026, 3, 4), QTime(0, 0), Qt::LocalTime)),
              QStringLiteral("00:00"));
    EXPECT_EQ(clockText(QDateTime(QDate(2026, 3, 4), QTime(23, 59, 59), Qt::LocalTime)),
              QStringLiteral("23:59"));
    // A time in another zone is shown in local time.
    const QDateTime utc(QDate(2026, 3, 4), QTime(7, 5), Qt::UTC);
    // The expected text goes through the same conversion, so it holds in whatever time zone the
    // machine runs.
    EXPECT_EQ(clockText(utc), utc.toLocalTime().toString(QStringLiteral("HH:mm")));
}
