/*
 * Checks how the order service changes stored orders: status, note, type, table and void, plus the
 * marking of order lines as sent. A typical case writes its rows straight to the database with
 * place(), calls one service method, then compares the order row, the OCCUPIED or FREE state of
 * three tables, and the sync queue entries as exact text. Direct writes bypass the queue, so an
 * entry found afterwards stems from the call under test. Cases that loop call reset() before
 * place(), because rows, table states and queue entries would otherwise carry over from one case
 * to the next.
 */
#include "fixtures/OrderServiceFixture.h"

#include "core/sync/OrderPayloads.h"
#include "core/orders/OrderServiceSupport.h"
#include "platform/i18n/keys/orders.h"

#include <QDateTime>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Orders written directly, so each case starts from exactly the rows it names.
class OrderStatusChangesTest : public OrderServiceFixture
{
protected:
    // Far enough back that it can't be mistaken for the time of a call, and without milliseconds,
    // so it compares equal after being stored in whole seconds.
    static inline const QDateTime kLongAgo = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));

    // One order row to store. The cases fill it with designated initializers, which C++ accepts
    // only in declaration order, so moving a field here breaks the calls that name it.
    struct Placed
    {
        QString id;
        // nullopt and an empty string both occur as "no table": the first skips the table update
        // in place(), the second runs it but matches none of the tables.
        std::optional<QString> tableId;
        QString status = QStringLiteral("OPEN");
        std::optional<QString> serverId = std::nullopt;
        QString orderType = QStringLiteral("DINE_IN");
    };

    // Stores the orders (every time stamp long ago, marked synced) and sets
    // the tables of the open ones "OCCUPIED"; the queue starts empty.
    void place(const QList<Placed> &placed)
    {
        // The callback captures the list by reference, so place() must not return before the
        // transaction has run.
        waitOrThrow(db->transaction([&](Session &s) {
            for (const Placed &p : placed) {
                // Channel, void reason and all five time stamps are filled whatever the status, so
                // even an OPEN order has a paidAt. A column that a change wrongly clears or
                // overwrites then shows up, which a null column would hide.
                db->orders().insert(
                        s,
                        OrdersCompanion::insert(p.id, kTenant, p.orderType,
                                                {.serverId = p.serverId,
                                                 .salesChannelId = QStringLiteral("ch_wolt"),
                                                 .salesChannelName = QStringLiteral("Wolt"),
                                                 .status = p.status,
                                                 .tableId = p.tableId,
                                                 .voidReason = QStringLiteral("old reason"),
                                                 .openedAt = kLongAgo,
                                                 .preparedAt = kLongAgo,
                                                 .servedAt = kLongAgo,
                                                 .paidAt = kLongAgo,
                                                 .voidedAt = kLongAgo,
                                                 .isSynced = true}));
                // The status is a free word in the row. One that maps to no status, such as
                // "ON_HOLD", yields nothing here and leaves the table as it was, as PAID and VOID
                // do.
                const auto status = orderStatusFromWord(p.status);
                if (p.tableId && status && isOpen(*status))
                    db->restaurantTables().update(
                            s, RestaurantTablesCompanion{.status = QStringLiteral("OCCUPIED")},
                            db->restaurantTables().col("id").eq(*p.tableId));
            }
        }));
    }

    // Reads the tables in the fixed order tbl_0, tbl_1, tbl_2, which the expected lists in the
    // cases rely on.
    QStringList tableStatuses()
    {
        return {tableStatus("tbl_0"), tableStatus("tbl_1"), tableStatus("tbl_2")};
    }

    // "entity operation clientId payload" of every queued entry, oldest first.
    QStringList entries()
    {
        // Joining the four columns into one string lets a single comparison cover the number of
        // entries, their order and their exact payload, including the key order of the JSON.
        QStringList out;
        for (const SyncQueueEntity &row : rows())
            out << row.entityType() + ' ' + row.operation() + ' ' + row.clientId() + ' '
                            + row.payload();
        return out;
    }

    // A stored time stamp is "now" when it lies within the call (whole seconds).
    static bool within(const std::optional<QDateTime> &at, const QDateTime &from,
                       const QDateTime &to)
    {
        // The second of slack is needed because storing cuts the fraction: a call begun at
        // 12:00:00.700 may store 12:00:00, which lies before from. An empty stamp counts as
        // outside.
        return at && *at >= from.addSecs(-1) && *at <= to.addSecs(1);
    }

    // Leaving out the reason differs from giving one when voiding: the stored void reason then
    // stays and the entry has no voidReason key.
    Result<> status(const QString &id, OrderStatus s, std::optional<QString> reason = std::nullopt)
    {
        return waitOrThrow(orders->updateStatus(id, s, reason));
    }
};

// Each case changes one order without a table and checks that exactly the stamp belonging to the
// new status moves, while every other stamp keeps kLongAgo. Open and ready move none of them.
TEST_F(OrderStatusChangesTest, StatusChangeSetsItsTimeStampAndQueuesTheWord)
{
    enum Stamp { none, prepared, served, paid, voided };
    struct Case
    {
        const char *name;
        QString from;
        OrderStatus to;
        std::optional<QString> reason;
        // The one stamp expected to change; none means all four must keep their old value.
        Stamp stamp;
        QString voidReason; // stored afterwards
        QString payload;
    };
    // Some moves look redundant or backwards on purpose. PREPARING to PREPARING still renews
    // preparedAt and queues an entry, a PAID order can be served again, and "ON_HOLD" doesn't
    // block a change. The quoted reason shows that quotes are escaped in the JSON while the column
    // holds the plain text.
    const QList<Case> cases = {
            {"back to open",
             "PREPARING",
             OrderStatus::open,
             {},
             none,
             "old reason",
             R"({"status":"OPEN"})"},
            {"preparing again",
             "PREPARING",
             OrderStatus::preparing,
             {},
             prepared,
             "old reason",
             R"({"status":"PREPARING"})"},
            {"ready",
             "PREPARING",
             OrderStatus::ready,
             {},
             none,
             "old reason",
             R"({"status":"READY"})"},
            {"served",
             "READY",
             OrderStatus::served,
             {},
             served,
             "old reason",
             R"({"status":"SERVED"})"},
            {"a paid order served again",
             "PAID",
             OrderStatus::served,
             {},
             served,
             "old reason",
             R"({"status":"SERVED"})"},
            {"paid", "SERVED", OrderStatus::paid, {}, paid, "old reason", R"({"status":"PAID"})"},
            {"void with a reason", "OPEN", OrderStatus::voided, "Müştəri \"imtina\" etdi", voided,
             "Müştəri \"imtina\" etdi",
             R"({"status":"VOID","voidReason":"Müştəri \"imtina\" etdi"})"},
            {"void without a reason",
             "PAID",
             OrderStatus::voided,
             {},
             voided,
             "old reason",
             R"({"status":"VOID"})"},
            {"an unknown stored word replaced",
             "ON_HOLD",
             OrderStatus::ready,
             {},
             none,
             "old reason",
             R"({"status":"READY"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        place({{.id = "o1", .tableId = std::nullopt, .status = c.from}});
        // Taken right around the call, so that within() can tell a fresh stamp from the one stored
        // by place().
        const QDateTime before = QDateTime::currentDateTime();
        ASSERT_TRUE(status("o1", c.to, c.reason));
        const QDateTime after = QDateTime::currentDateTime();

        const OrderEntity o = order("o1");
        EXPECT_EQ(o.status(), orderStatusWord(c.to));
        // Compares two booleans, so it fails both when the expected stamp is missing and when a
        // stamp that should rest was renewed.
        EXPECT_EQ(within(o.preparedAt(), before, after), c.stamp == prepared);
        EXPECT_EQ(within(o.servedAt(), before, after), c.stamp == served);
        EXPECT_EQ(within(o.paidAt(), before, after), c.stamp == paid);
        EXPECT_EQ(within(o.voidedAt(), before, after), c.stamp == voided);
        // The others keep what they held.
        const std::pair<Stamp, std::optional<QDateTime>> stamps[] = {{prepared, o.preparedAt()},
                                                                     {served, o.servedAt()},
                                                                     {paid, o.paidAt()},
                                                                     {voided, o.voidedAt()}};
        // Stricter than the checks above: a stamp cleared to null is also "not now" and would pass
        // them, but it fails here.
        for (const auto &[stamp, at] : stamps)
            if (stamp != c.stamp)
                EXPECT_EQ(at, kLongAgo) << stamp;
        EXPECT_EQ(o.openedAt(), kLongAgo);
        EXPECT_EQ(o.voidReason(), c.voidReason);
        EXPECT_TRUE(o.isSynced()) << "the entry carries the change, the flag stays";
        // The list has a single element, so a second entry for the same change fails too.
        EXPECT_EQ(entries(), QStringList{"order_status update o1 " + c.payload});
    }
}

// Runs five changes on one order and compares the whole queue. Status changes, voiding included,
// are queued as order_status under the server id when there is one; note, table and type changes
// are queued as order under the local id in all three cases.
TEST_F(OrderStatusChangesTest, EntriesNameTheServerIdOnlyForStatusChanges)
{
    struct Case
    {
        const char *name;
        std::optional<QString> serverId;
        QString statusClientId;
    };
    const QList<Case> cases = {
            {"never answered", std::nullopt, "o1"},
            {"an empty server id", QString(""), "o1"},
            {"known to the server", QString("ord_42"), "ord_42"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        place({{.id = "o1", .tableId = "tbl_0", .status = "OPEN", .serverId = c.serverId}});
        // The order of these calls is the order of the expected entries. The order is DINE_IN at
        // tbl_0 at first, so the transfer is a real move and the later switch to take-away takes
        // it off tbl_1 before it is voided.
        ASSERT_TRUE(status("o1", OrderStatus::preparing));
        ASSERT_TRUE(waitOrThrow(orders->appendOrderNote("o1", "note")));
        ASSERT_TRUE(waitOrThrow(orders->transferOrderToTable("o1", "tbl_1")));
        ASSERT_TRUE(waitOrThrow(orders->updateOrderType("o1", OrderType::takeaway)));
        ASSERT_TRUE(waitOrThrow(orders->voidOrder("staff_7", "o1", "Test")));
        // The extra parentheses are needed because the preprocessor doesn't treat braces as
        // grouping and would split the macro arguments at the commas in the list. The first
        // argument of voidOrder, "staff_7", appears in none of the entries.
        EXPECT_EQ(entries(),
                  (QStringList{
                          "order_status update " + c.statusClientId + R"( {"status":"PREPARING"})",
                          R"(order update o1 {"notes":"note"})",
                          R"(order update o1 {"tableId":"tbl_1"})",
                          R"(order update o1 {"orderType":"TAKEAWAY","salesChannelId":null})",
                          "order_status update " + c.statusClientId
                                  + R"( {"status":"VOID","voidReason":"Test"})",
                  }));
    }
}

// tbl_0 holds o1 and sometimes another order; tbl_1 is the transfer target.
TEST_F(OrderStatusChangesTest, TableIsFreedOnlyWhenItsLastOpenOrderLeaves)
{
    const QString free = QStringLiteral("FREE");
    const QString occupied = QStringLiteral("OCCUPIED");
    struct Case
    {
        const char *name;
        std::optional<QString> otherStatus; // of o2 at tbl_0, none: no o2
        // Gives only success or failure of the call; the effects are read back from the database
        // afterwards.
        std::function<bool(OrderService &)> change;
        QStringList tables; // tbl_0, tbl_1, tbl_2 afterwards
        std::optional<QString> tableOfO1;
    };
    const auto paid = [](OrderService &s) {
        return bool(waitOrThrow(s.updateStatus("o1", OrderStatus::paid)));
    };
    // The first argument is "unknown" here, and voiding is still expected to succeed.
    const auto voided = [](OrderService &s) {
        return bool(waitOrThrow(s.voidOrder("unknown", "o1", "Wrong order")));
    };
    const auto takeaway = [](OrderService &s) {
        return bool(waitOrThrow(s.updateOrderType("o1", OrderType::takeaway)));
    };
    const auto moved = [](OrderService &s) {
        return bool(waitOrThrow(s.transferOrderToTable("o1", "tbl_1")));
    };
    const auto served = [](OrderService &s) {
        return bool(waitOrThrow(s.updateStatus("o1", OrderStatus::served)));
    };
    // A table stays OCCUPIED while another order there is open: READY, OPEN, SERVED and PREPARING
    // hold it, while PAID, VOID and the unmapped word "CANCELLED" don't. In the last "moved" case
    // o1 goes to tbl_1 and o2 stays, so both tables end OCCUPIED. Paying or voiding frees the
    // table but leaves tbl_0 on the order itself; only take-away clears that column.
    const QList<Case> cases = {
            {"paid, alone", {}, paid, {free, free, free}, "tbl_0"},
            {"paid, another open order", "READY", paid, {occupied, free, free}, "tbl_0"},
            {"paid, the other one paid", "PAID", paid, {free, free, free}, "tbl_0"},
            {"paid, the other one void", "VOID", paid, {free, free, free}, "tbl_0"},
            {"paid, the other one unknown", "CANCELLED", paid, {free, free, free}, "tbl_0"},
            {"void, alone", {}, voided, {free, free, free}, "tbl_0"},
            {"void, another open order", "OPEN", voided, {occupied, free, free}, "tbl_0"},
            {"take-away, alone", {}, takeaway, {free, free, free}, {}},
            {"take-away, another open order", "SERVED", takeaway, {occupied, free, free}, {}},
            {"moved, alone", {}, moved, {free, occupied, free}, "tbl_1"},
            {"moved, another open order", "PREPARING", moved, {occupied, occupied, free}, "tbl_1"},
            {"served keeps the table", {}, served, {occupied, free, free}, "tbl_0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        QList<Placed> placed{{.id = "o1", .tableId = "tbl_0", .status = "PREPARING"}};
        // Without a status there is no second row at all, which differs from a second order that
        // is already closed.
        if (c.otherStatus)
            placed << Placed{.id = "o2", .tableId = "tbl_0", .status = *c.otherStatus};
        place(placed);
        ASSERT_TRUE(c.change(*orders));
        EXPECT_EQ(tableStatuses(), c.tables);
        EXPECT_EQ(order("o1").tableId(), c.tableOfO1);
        // One entry per change: freeing or occupying a table is not queued as an entry of its own.
        EXPECT_EQ(rows().size(), 1);
    }
}

// Covers both forms of "no table", null in o2 and an empty string in o3, for paying, voiding and a
// type change.
TEST_F(OrderStatusChangesTest, ClosingAnOrderWithoutATableTouchesNoTable)
{
    // o1 acts as the witness: it holds tbl_0 open, so freeing a table by mistake while closing o2
    // or o3 would turn the first status to FREE.
    place({{.id = "o1", .tableId = "tbl_0", .status = "OPEN"},
           {.id = "o2", .tableId = std::nullopt, .status = "OPEN", .orderType = "TAKEAWAY"},
           {.id = "o3", .tableId = QString(""), .status = "OPEN", .orderType = "TAKEAWAY"}});
    ASSERT_TRUE(status("o2", OrderStatus::paid));
    ASSERT_TRUE(status("o3", OrderStatus::voided));
    // o3 is already void here; the type change still succeeds and must not occupy or free a table.
    ASSERT_TRUE(waitOrThrow(orders->updateOrderType("o3", OrderType::delivery)));
    EXPECT_EQ(tableStatuses(), (QStringList{"OCCUPIED", "FREE", "FREE"}));
}

// The order starts as an open dine-in order at tbl_0 with a sales channel. Any of the four types
// clears channel id and name, even dine-in to dine-in, but only dine-in leaves the order at its
// table.
TEST_F(OrderStatusChangesTest, TypeChangeClearsTheSalesChannelAndOnlyDineInKeepsTheTable)
{
    struct Case
    {
        const char *name;
        OrderType to;
        std::optional<QString> tableId;
        QString table0;
    };
    const QList<Case> cases = {
            {"to take-away", OrderType::takeaway, std::nullopt, "FREE"},
            {"to delivery", OrderType::delivery, std::nullopt, "FREE"},
            {"to express", OrderType::express, std::nullopt, "FREE"},
            {"dine-in again", OrderType::dineIn, "tbl_0", "OCCUPIED"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        place({{.id = "o1", .tableId = "tbl_0", .status = "READY"}});
        ASSERT_TRUE(waitOrThrow(orders->updateOrderType("o1", c.to)));
        const OrderEntity o = order("o1");
        EXPECT_EQ(o.orderType(), orderTypeWord(c.to));
        EXPECT_EQ(o.tableId(), c.tableId);
        EXPECT_FALSE(o.salesChannelId().has_value());
        EXPECT_FALSE(o.salesChannelName().has_value());
        // Leaving the table doesn't close the order: only the table is released, the status stays
        // READY.
        EXPECT_EQ(o.status(), QStringLiteral("READY"));
        EXPECT_EQ(tableStatus("tbl_0"), c.table0);
        // The payload mentions the cleared channel as an explicit null, but says nothing about the
        // table the order gave up.
        EXPECT_EQ(entries(),
                  QStringList{"order update o1 {\"orderType\":\"" + orderTypeWord(c.to)
                              + "\",\"salesChannelId\":null}"});
    }

    // A table-less order changed to dine-in gets no table by itself.
    reset();
    // The opposite direction: dine-in keeps a table the order has, but doesn't pick one, so all
    // three tables stay FREE.
    place({{.id = "o2", .tableId = std::nullopt, .status = "OPEN", .orderType = "TAKEAWAY"}});
    ASSERT_TRUE(waitOrThrow(orders->updateOrderType("o2", OrderType::dineIn)));
    EXPECT_FALSE(order("o2").tableId().has_value());
    EXPECT_EQ(tableStatuses(), (QStringList{"FREE", "FREE", "FREE"}));
}

// Covers a move from no table to tbl_2 and a move to the same table. Unlike a type change, a
// transfer turns the order into DINE_IN without touching its sales channel.
TEST_F(OrderStatusChangesTest, TransferMakesADineInOrderAtTheTargetAndReturnsIt)
{
    place({{.id = "o1", .tableId = std::nullopt, .status = "OPEN", .orderType = "TAKEAWAY"},
           {.id = "o2", .tableId = "tbl_0", .status = "SERVED"}});

    const Result<OrderEntity> moved = waitOrThrow(orders->transferOrderToTable("o1", "tbl_2"));
    ASSERT_TRUE(moved);
    // The returned order must already show the new table and type, while the stored row is checked
    // separately below.
    EXPECT_EQ(moved.value().tableId(), QStringLiteral("tbl_2"));
    EXPECT_EQ(moved.value().orderType(), QStringLiteral("DINE_IN"));
    EXPECT_EQ(moved.value().salesChannelId(), QStringLiteral("ch_wolt"));
    EXPECT_EQ(order("o1").tableId(), QStringLiteral("tbl_2"));
    EXPECT_EQ(tableStatuses(), (QStringList{"OCCUPIED", "FREE", "OCCUPIED"}));

    // To the table it already has: the row as it is, nothing queued or changed.
    const Result<OrderEntity> same = waitOrThrow(orders->transferOrderToTable("o2", "tbl_0"));
    ASSERT_TRUE(same);
    EXPECT_EQ(same.value().tableId(), QStringLiteral("tbl_0"));
    // Holds only the entry of the first transfer, and that one names just the table, although the
    // order type changed from TAKEAWAY to DINE_IN as well.
    EXPECT_EQ(entries(), QStringList{R"(order update o1 {"tableId":"tbl_2"})"});
}

// Both the old note and the added text are trimmed at their ends, then joined by one line break.
// For example "  window seat \n" plus " refund " gives "window seat\nrefund". A blank old note
// adds no leading line break.
TEST_F(OrderStatusChangesTest, NoteGetsTheTrimmedTextOnANewLine)
{
    struct Case
    {
        const char *name;
        std::optional<QString> before;
        QString text;
        std::optional<QString> after; // none: no change and no entry
    };
    const QList<Case> cases = {
            {"first note", std::nullopt, "  Geri qaytarma: 5.00 ₼ \n", "Geri qaytarma: 5.00 ₼"},
            {"to a note with blanks around it", "  window seat \n", " refund ",
             "window seat\nrefund"},
            {"to a blank note", "   ", "refund", "refund"},
            {"to an empty note", "", "refund", "refund"},
            {"a blank text", "window seat", " \t\n ", std::nullopt},
            {"an empty text", std::nullopt, "", std::nullopt},
            {"keeps inner lines", "a\nb", "c\nd", "a\nb\nc\nd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        place({{.id = "o1", .tableId = std::nullopt}});
        // Placed has no field for a note, so it is written afterwards. This direct update adds
        // nothing to the queue, which keeps the comparison of entries below exact.
        waitOrThrow(db->orders().update(OrdersCompanion{.notes = c.before},
                                        db->orders().col("id").eq("o1")));
        ASSERT_TRUE(waitOrThrow(orders->appendOrderNote("o1", c.text)));
        // When no new note is expected, the old one must remain exactly as it was, be it a text or
        // null.
        EXPECT_EQ(order("o1").notes(), c.after ? c.after : c.before);
        // The whole new note goes to the server in one entry.
        const QStringList expected = c.after
                ? QStringList{"order update o1 "
                              + QJsonDocument(QJsonObject{{"notes", *c.after}})
                                        .toJson(QJsonDocument::Compact)}
                : QStringList{};
        EXPECT_EQ(entries(), expected);
    }
}

// Status change, transfer and void fail for an id that isn't stored, while type change and note
// report success and do nothing. None of the five may queue an entry or alter a table.
TEST_F(OrderStatusChangesTest, MissingOrders)
{
    // An unrelated open order at tbl_0, checked at the end to show that the calls for "o404"
    // didn't reach another row.
    place({{.id = "o1", .tableId = "tbl_0"}});
    const Translations &texts = translationsProvider().state();

    // The qualifier this-> is required: the local variable status is already in scope inside its
    // own initializer and hides the helper of the same name.
    const Result<> status = this->status("o404", OrderStatus::paid);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.failure().kind, FailureKind::refused);
    EXPECT_EQ(status.failure().message, texts.t(tr::ordersOrderNotFound));
    const Result<OrderEntity> moved = waitOrThrow(orders->transferOrderToTable("o404", "tbl_1"));
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.failure().kind, FailureKind::refused);
    EXPECT_FALSE(waitOrThrow(orders->voidOrder("staff", "o404", "x")));

    // These leave a missing order alone without failing.
    EXPECT_TRUE(waitOrThrow(orders->updateOrderType("o404", OrderType::takeaway)));
    EXPECT_TRUE(waitOrThrow(orders->appendOrderNote("o404", "x")));

    // A server id is not a local id.
    place({{.id = "o2", .tableId = std::nullopt, .serverId = QString("ord_2")}});
    EXPECT_FALSE(this->status("ord_2", OrderStatus::ready));

    // Counts for all the calls above, the failed ones as well as those that succeed without
    // effect.
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(tableStatuses(), (QStringList{"OCCUPIED", "FREE", "FREE"}));
    EXPECT_EQ(order("o1").status(), QStringLiteral("OPEN"));
}

// A queue that refuses every insert: each change must leave no trace of itself.
TEST_F(OrderStatusChangesTest, AChangeWhoseEntryCannotBeStoredIsRolledBackWhole)
{
    // Pairs each way of changing the order with its name; a change returns false when the service
    // reports a failure.
    struct Case
    {
        const char *name;
        std::function<bool(OrderService &)> change;
    };
    const QList<Case> cases = {
            {"paid",
             [](OrderService &s) {
                 return bool(waitOrThrow(s.updateStatus("o1", OrderStatus::paid)));
             }},
            {"void",
             [](OrderService &s) { return bool(waitOrThrow(s.voidOrder("u", "o1", "r"))); }},
            {"type",
             [](OrderService &s) {
                 return bool(waitOrThrow(s.updateOrderType("o1", OrderType::delivery)));
             }},
            {"transfer",
             [](OrderService &s) {
                 return bool(waitOrThrow(s.transferOrderToTable("o1", "tbl_1")));
             }},
            {"note",
             [](OrderService &s) { return bool(waitOrThrow(s.appendOrderNote("o1", "n"))); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // An open order at a table gives each change something to undo: paying, voiding and
        // delivery would free tbl_0, and the transfer would also occupy tbl_1.
        place({{.id = "o1", .tableId = "tbl_0", .status = "SERVED"}});
        const OrderEntity before = order("o1");
        // RAISE(ABORT) undoes only the failing insert and leaves the surrounding transaction open
        // with its earlier writes. The order and table are therefore restored only if the service
        // rolls the transaction back. The statement has no IF NOT EXISTS, so reset() must provide
        // a database without the trigger, or the second case fails here.
        waitOrThrow(db->customStatement("CREATE TRIGGER refuse_entries BEFORE INSERT ON sync_queue "
                                        "BEGIN SELECT RAISE(ABORT, 'queue refuses'); END"));
        // The refused insert has to come back as a failed result; an exception escaping from the
        // call would end the test instead.
        EXPECT_FALSE(c.change(*orders));
        const OrderEntity after = order("o1");
        // Compared with the row read before the call rather than with fixed values, so the check
        // holds for whichever column a change writes.
        EXPECT_EQ(after.status(), before.status());
        EXPECT_EQ(after.paidAt(), before.paidAt());
        EXPECT_EQ(after.voidedAt(), before.voidedAt());
        EXPECT_EQ(after.voidReason(), before.voidReason());
        EXPECT_EQ(after.orderType(), before.orderType());
        EXPECT_EQ(after.tableId(), before.tableId());
        EXPECT_EQ(after.salesChannelId(), before.salesChannelId());
        EXPECT_EQ(after.notes(), before.notes());
        EXPECT_EQ(tableStatuses(), (QStringList{"OCCUPIED", "FREE", "FREE"}));
        EXPECT_TRUE(rows().isEmpty());
    }
}

// Lines marked sent keep their first send time, and the server is told of
// those that were not sent before, in the same transaction: one entry per
// order, each line named as the server knows it.
TEST_F(OrderStatusChangesTest, MarkingLinesSentKeepsTheFirstSendTimeAndTellsTheServer)
{
    // Earlier than now, so a kept send time can be told from a newly written one.
    const QDateTime pulledAt(QDate(2025, 3, 1), QTime(12, 0, 0));
    const QDateTime now(QDate(2025, 3, 7), QTime(14, 5, 9));
    struct Line
    {
        QString id;
        QString status;
        std::optional<QDateTime> sentAt;
        // Whether the line's id is passed to markLinesSentIn; the two lines left out must keep
        // both status and send time.
        bool chosen;
        QString statusAfter;
        std::optional<QDateTime> sentAtAfter;
    };
    // Status and send time are decided separately. l_pulled is NEW but has a time: it becomes
    // SENT, keeps that time and is still reported. l_sent is already SENT, so nothing changes and
    // it isn't reported. l_odd shows that an unusual status word is replaced like NEW.
    const QList<Line> cases = {
            {"l_new", "NEW", std::nullopt, true, "SENT", now},
            {"l_pulled", "NEW", pulledAt, true, "SENT", pulledAt},
            {"l_sent", "SENT", pulledAt, true, "SENT", pulledAt},
            {"l_odd", "COOKING", std::nullopt, true, "SENT", now},
            {"l_other", "NEW", std::nullopt, false, "NEW", std::nullopt},
            {"l_other_pulled", "NEW", pulledAt, false, "NEW", pulledAt},
    };
    place({{.id = "o1", .tableId = std::nullopt}});
    QStringList chosen;
    waitOrThrow(db->transaction([&](Session &s) {
        for (const Line &l : cases)
            db->orderItems().insert(
                    s,
                    OrderItemsCompanion::insert(l.id, "o1", "prd", "Product", 1, 2, 2,
                                                {.status = l.status, .sentAt = l.sentAt}));
    }));
    for (const Line &l : cases)
        if (l.chosen)
            chosen << l.id;

    // An empty list must mean "no lines", not "no filter"; otherwise all lines of the order would
    // become SENT here.
    waitOrThrow(db->transaction([&](Session &s) { markLinesSentIn(s, *db, *service, {}, now); }));
    for (const OrderItemEntity &line : lines(QStringLiteral("o1")))
        EXPECT_EQ(line.status() == QLatin1String("SENT"), line.id() == QLatin1String("l_sent"))
                << "an empty list marks nothing: " << line.id().toStdString();
    EXPECT_TRUE(rows().isEmpty());

    // A second order, known to the server: a line pushed under its client
    // item id and a combo line, which went to the server as its three parts.
    place({{.id = "o2", .tableId = std::nullopt, .serverId = QStringLiteral("srv-2")}});
    // The combo line refers to its combo through the product id "combo:cmb-1". The three products
    // in the JSON decide how many parts the line stands for, so their number must match the 3
    // given to comboComponentItemIds below.
    waitOrThrow(db->transaction([&](Session &s) {
        db->combos().insertOnConflictUpdate(
                s,
                CombosCompanion::insert(
                        "cmb-1", kTenant, "Set", 10.0,
                        R"([{"productId":"p1"},{"productId":"p2"},{"productId":"p3"}])"));
        db->orderItems().insert(s,
                                OrderItemsCompanion::insert("l_kept", "o2", "prd", "Product", 1, 2,
                                                            2, {.clientItemId = "cli-kept"}));
        db->orderItems().insert(
                s, OrderItemsCompanion::insert("l_combo", "o2", "combo:cmb-1", "Set", 1, 10, 10));
    }));
    // The list now spans two orders, which is what forces the split into one entry per order.
    chosen << "l_kept"
           << "l_combo";

    waitOrThrow(
            db->transaction([&](Session &s) { markLinesSentIn(s, *db, *service, chosen, now); }));
    // The payload carries the time in UTC as ISO text in whole seconds, whereas now was built in
    // local time.
    const QString at = now.toUTC().toString(Qt::ISODate);
    const QStringList parts = OrderPayloads::comboComponentItemIds("l_combo", 3);
    const QList<SyncQueueEntity> queued = rows();
    ASSERT_EQ(queued.size(), 2);
    for (const SyncQueueEntity &row : queued) {
        EXPECT_EQ(row.entityType() + ' ' + row.operation(), "order_items update");
        // The client id is only required to be filled and, as checked below, to differ between the
        // two entries; the order is named inside the payload.
        EXPECT_FALSE(row.clientId().isEmpty());
    }
    // The ids come in alphabetical order, not in the order chosen: l_odd was added last but stands
    // before l_pulled. The entry has one sentAt for all its lines, so l_pulled is reported with
    // now although its row keeps the earlier time.
    const QString first = R"({"orderId":"o1","itemIds":["l_new","l_odd","l_pulled"],)"
                          R"("status":"SENT","sentAt":")"
            + at + R"("})";
    // Uses the server id "srv-2" as the order id, since o2 has one. The combo line is replaced by
    // its three part ids, and l_kept by its client item id "cli-kept". The join puts quotes and
    // commas between the parts; the outer quotes come from the text around it.
    const QString second = R"({"orderId":"srv-2","itemIds":[")" + parts.join(R"(",")")
            + R"(","cli-kept"],"status":"SENT","sentAt":")" + at + R"("})";
    EXPECT_EQ(queued.at(0).payload().toStdString(), first.toStdString());
    EXPECT_EQ(queued.at(1).payload().toStdString(), second.toStdString());
    EXPECT_NE(queued.at(0).clientId(), queued.at(1).clientId());
    const QList<OrderItemEntity> stored = this->lines(QStringLiteral("o1"));
    ASSERT_EQ(stored.size(), cases.size());
    for (const Line &l : cases) {
        SCOPED_TRACE(l.id.toStdString());
        // Looked up by id, so the check doesn't depend on the order in which lines() returns the
        // rows.
        const auto it = std::find_if(stored.begin(), stored.end(),
                                     [&](const OrderItemEntity &e) { return e.id() == l.id; });
        ASSERT_NE(it, stored.end());
        EXPECT_EQ(it->status(), l.statusAfter);
        EXPECT_EQ(it->sentAt(), l.sentAtAfter);
    }

    // Marked again: nothing new to tell.
    waitOrThrow(
            db->transaction([&](Session &s) { markLinesSentIn(s, *db, *service, chosen, now); }));
    // All chosen lines are SENT by now, so the repeated call finds none to report and the two
    // earlier entries remain the only ones.
    EXPECT_EQ(rows().size(), 2);
}

// Switching to dine-in and taking a table in one call has the effects of both single changes: the
// sales channel is cleared, tbl_1 becomes OCCUPIED and a table held before is freed.
TEST_F(OrderStatusChangesTest, DineInAtATableIsOneChangeWithBothEntries)
{
    struct Case
    {
        const char *name;
        std::optional<QString> tableBefore;
        QString orderType;
        QStringList tables; // tbl_0, tbl_1, tbl_2 afterwards
    };
    // The second case has an empty string as its table, which must not count as a place to
    // release. In the third the order moves off tbl_0, and with no other open order there that
    // table ends FREE.
    const QList<Case> cases = {
            {"a take-away order", std::nullopt, "TAKEAWAY", {"FREE", "OCCUPIED", "FREE"}},
            {"a dine-in order that lost its table",
             QString(""),
             "DINE_IN",
             {"FREE", "OCCUPIED", "FREE"}},
            {"a dine-in order moving from tbl_0", "tbl_0", "DINE_IN", {"FREE", "OCCUPIED", "FREE"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        place({{.id = "o1",
                .tableId = c.tableBefore,
                .status = "SERVED",
                .orderType = c.orderType}});
        const Result<OrderEntity> changed =
                waitOrThrow(orders->changeToDineInAtTable("o1", "tbl_1"));
        ASSERT_TRUE(changed);
        // The returned order has to reflect both steps, not the state between the type change and
        // the transfer.
        EXPECT_EQ(changed.value().orderType(), QStringLiteral("DINE_IN"));
        EXPECT_EQ(changed.value().tableId(), QStringLiteral("tbl_1"));
        EXPECT_EQ(changed.value().salesChannelName(), std::nullopt);
        EXPECT_EQ(tableStatuses(), c.tables);
        // The type entry comes first and the table entry second. The type is queued even for an
        // order that was DINE_IN already, because its sales channel is cleared all the same.
        EXPECT_EQ(entries(),
                  (QStringList{R"(order update o1 {"orderType":"DINE_IN","salesChannelId":null})",
                               R"(order update o1 {"tableId":"tbl_1"})"}));
    }
    reset();
    // A missing order is a failure here, unlike with updateOrderType alone, and tbl_1 must not be
    // left OCCUPIED for an order that doesn't exist.
    const Result<OrderEntity> missing = waitOrThrow(orders->changeToDineInAtTable("nope", "tbl_1"));
    EXPECT_FALSE(missing);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(tableStatuses(), (QStringList{"FREE", "FREE", "FREE"}));
}

} // namespace
