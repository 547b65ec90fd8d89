// The notification list as the panel sees it, and the tone each record sounds.
#include "NotificationFixture.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using Tone = AlertTones::Tone;

// Records from the QR menu: listed and sounded, never printed here.
QrOrderNotification qrOrder(const QString &id, const QString &kind = QStringLiteral("order"))
{
    QrOrderNotification record;
    record.id = id;
    record.source = QStringLiteral("QR_MENU");
    record.kind = kind;
    return record;
}

// Turns each row into kind/id with a star when read, in list order, so that order, kind and read
// mark are compared in one go: a read bill request of order 30 gives bill_request/30*.
QStringList entries(const NotificationState &state)
{
    QStringList out;
    for (const QrOrderNotification &entry : state.items)
        out << entry.kind + QLatin1Char('/') + entry.id + (entry.isRead ? "*" : "");
    return out;
}

using NotificationListTest = NotificationFixture;

TEST_F(NotificationListTest, NewestFirstCappedAtFiftyOneEntryPerKindAndId)
{
    int changes = 0;
    QObject::connect(notifier.get(), &Observable::changed, [&] { ++changes; });
    for (int i = 1; i <= 51; ++i)
        listeners.order(qrOrder(QString::number(i)));
    // Orders 1 to 51 went in and the list holds 50, so order 1 fell out at the old end and 51
    // stands first.
    ASSERT_EQ(notifier->state().items.size(), 50);
    EXPECT_EQ(notifier->state().items.first().id, QStringLiteral("51"));
    EXPECT_EQ(notifier->state().items.last().id, QStringLiteral("2")); // the oldest went
    EXPECT_EQ(notifier->state().unreadCount(), 50);
    // One signal per order, the last included: dropping the oldest row does not signal a second
    // time.
    EXPECT_EQ(changes, 51);

    // Read, then the same order again: back on top, unread, sounded again.
    notifier->markRead(QStringLiteral("30"));
    EXPECT_EQ(notifier->state().unreadCount(), 49);
    tones.played.clear();
    listeners.order(qrOrder(QStringLiteral("30")));
    // The repeated order moves its row to the top instead of adding one, so nothing else falls off
    // the end.
    EXPECT_EQ(notifier->state().items.size(), 50);
    EXPECT_EQ(entries(notifier->state()).mid(0, 2),
              (QStringList{QStringLiteral("order/30"), QStringLiteral("order/51")}));
    EXPECT_EQ(entries(notifier->state()).count(QStringLiteral("order/30")), 1);
    // Back to 50 from 49, because the repeat took away the read mark.
    EXPECT_EQ(notifier->state().unreadCount(), 50);
    EXPECT_EQ(tones.played, QList<Tone>{Tone::order});

    // A bill request of that order gets its own row beside the order's.
    listeners.order(qrOrder(QStringLiteral("30"), QStringLiteral("bill_request")));
    EXPECT_EQ(entries(notifier->state()).mid(0, 3),
              (QStringList{QStringLiteral("bill_request/30"), QStringLiteral("order/30"),
                           QStringLiteral("order/51")}));
    // The kind picks the row: bill_request/30 gets its star while order/30, with the same id,
    // stays unread.
    notifier->markRead(QStringLiteral("30"), QStringLiteral("bill_request"));
    EXPECT_EQ(entries(notifier->state()).mid(0, 2),
              (QStringList{QStringLiteral("bill_request/30*"), QStringLiteral("order/30")}));
}

TEST_F(NotificationListTest, DismissedOrdersStayAwayButBillRequestsAndCallsStillShow)
{
    listeners.order(qrOrder(QStringLiteral("a")));
    listeners.order(qrOrder(QStringLiteral("b")));
    // Takes the row away and also keeps the id, which holds back later records of kind order.
    notifier->dismiss(QStringLiteral("a"));
    EXPECT_EQ(entries(notifier->state()), QStringList{QStringLiteral("order/b")});

    // Forgets the tones of the first two orders, so that an empty record below proves the
    // held-back order made no sound.
    tones.played.clear();
    listeners.order(qrOrder(QStringLiteral("a"))); // ignored completely
    EXPECT_EQ(entries(notifier->state()), QStringList{QStringLiteral("order/b")});
    EXPECT_TRUE(tones.played.isEmpty());

    // The dismissed id blocks only the kind order; these two kinds come through with the same id,
    // each with its own row and tone.
    listeners.order(qrOrder(QStringLiteral("a"), QStringLiteral("bill_request")));
    listeners.order(qrOrder(QStringLiteral("a"), QStringLiteral("manager_call")));
    EXPECT_EQ(entries(notifier->state()),
              (QStringList{QStringLiteral("manager_call/a"), QStringLiteral("bill_request/a"),
                           QStringLiteral("order/b")}));
    EXPECT_EQ(tones.played, (QList<Tone>{Tone::bill, Tone::manager}));

    // Clearing holds back later orders of every id that was listed.
    notifier->clearAll();
    EXPECT_TRUE(notifier->state().items.isEmpty());
    EXPECT_FALSE(notifier->state().hasUnread());
    // Order b was listed when the list was cleared and stays away; c was not listed and shows up.
    listeners.order(qrOrder(QStringLiteral("b")));
    listeners.order(qrOrder(QStringLiteral("c")));
    EXPECT_EQ(entries(notifier->state()), QStringList{QStringLiteral("order/c")});
}

TEST_F(NotificationListTest, EachKindSoundsItsToneAndTheSocketIsLeftAtTheEnd)
{
    listeners.order(qrOrder(QStringLiteral("1")));
    listeners.order(qrOrder(QStringLiteral("2"), QStringLiteral("bill_request")));
    listeners.order(qrOrder(QStringLiteral("3"), QStringLiteral("manager_call")));
    EXPECT_EQ(tones.played, (QList<Tone>{Tone::order, Tone::bill, Tone::manager}));

    // Checked beforehand, so that the empty list after the reset proves the holder removed its
    // callback.
    EXPECT_FALSE(listeners.orders.isEmpty());
    // Can be reset without waiting, since records from the QR menu start no print. The reset in
    // TearDown() then finds an empty pointer and does nothing.
    notifier.reset();
    EXPECT_TRUE(listeners.orders.isEmpty());
    EXPECT_TRUE(listeners.itemsAdded.isEmpty());
    EXPECT_TRUE(listeners.itemDeleted.isEmpty());
}

} // namespace
