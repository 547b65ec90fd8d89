/*
 * Checks that the feed of open orders follows the database by itself: it starts out loading,
 * announces its first state through its changed signal, and then picks up inserts and status
 * updates. The test writes through the same db() the feed was built on.
 */
#include "fixtures/StoreFixture.h"
#include "Eventually.h"

#include "core/orders/OpenOrdersFeed.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmora::pos;

namespace {
OrdersCompanion order(const QString &id, const QString &status, const QDateTime &openedAt,
                      const QString &tableId = QStringLiteral("T1"))
{
    return OrdersCompanion::insert(id, QStringLiteral("tenant"), QStringLiteral("dine_in"),
                                   {.status = status, .tableId = tableId, .openedAt = openedAt});
}

QStringList ids(const OpenOrdersFeed::State &state)
{
    QStringList list;
    for (const OrderEntity &o : state.value)
        list << o.id();
    return list;
}

const QDateTime kFeedNoon(QDate(2024, 6, 1), QTime(12, 0, 0));
} // namespace

using OpenOrdersFeedTest = StoreTest;

TEST_F(OpenOrdersFeedTest, CountsOrdersInTheFourOpenStatusesAndFollowsEveryWrite)
{
    OpenOrdersFeed feed(db());
    EXPECT_TRUE(feed.state().isLoading());
    EXPECT_EQ(feed.count(), 0);
    // Attached after construction, so the first result has to arrive through the event loop and
    // not from within the constructor.
    QSignalSpy spy(&feed, &OpenOrdersFeed::changed);
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_TRUE(feed.state().hasData());
    EXPECT_EQ(feed.count(), 0);

    // Three open orders on one table count three; paid, void and cancelled ones do not.
    wait(db().transaction([this](Session &s) {
        // All six go in within one transaction, out of opening order and with closed ones in
        // between, so the expected ids prove both the filter and the sorting.
        const auto &orders = db().orders();
        orders.insert(s, order("served", "SERVED", kFeedNoon.addSecs(30)));
        orders.insert(s, order("open", "OPEN", kFeedNoon));
        orders.insert(s, order("ready", "READY", kFeedNoon.addSecs(20)));
        orders.insert(s, order("paid", "PAID", kFeedNoon.addSecs(5)));
        orders.insert(s, order("void", "VOID", kFeedNoon.addSecs(6)));
        orders.insert(s, order("cancelled", "CANCELLED", kFeedNoon.addSecs(7)));
    }));
    const auto count = [&feed] { return feed.count(); };
    // The feed catches up after the write, so the count is polled and not read once.
    EXPECT_EQ(eventually(count, 3), 3);
    EXPECT_EQ(ids(feed.state()), QStringList({"open", "ready", "served"})); // earliest opened first

    // Opened at +10 s, between "open" at 0 and "ready" at +20 s, so it heads the list once "open"
    // is paid.
    wait(db().orders().insert(
            order("preparing", "PREPARING", kFeedNoon.addSecs(10), QStringLiteral("T2"))));
    EXPECT_EQ(eventually(count, 4), 4);

    wait(db().orders().update(OrdersCompanion{.status = QStringLiteral("PAID")},
                              db().orders().col(QStringLiteral("id")).eq(QStringLiteral("open"))));
    EXPECT_EQ(eventually(count, 3), 3);
    EXPECT_EQ(ids(feed.state()), QStringList({"preparing", "ready", "served"}));
}
