/*
 * Checks what deleting one line does to a stored order: the amounts are recomputed, and the sync
 * queue is adjusted so that the server ends up without the line too. If a pending entry still
 * carries the line, it is cut out of that entry's payload; if the server has it or may yet get it,
 * a separate delete entry is queued. The fixture provides the database, the order service and the
 * queue, and the tests compare orders, lines and raw payload text after a deletion. The last two
 * tests check the JSON text editing of OrderPayloads without a database.
 */
#include "fixtures/OrderServiceFixture.h"

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

class OrderDeletionTest : public OrderServiceFixture
{
protected:
    // Inserts straight into the table, past the order service, so it queues nothing and leaves the
    // order's stored amounts alone; a test has to store an order whose amounts fit its lines.
    void storedLine(const QString &id, const QString &orderId, double total)
    {
        waitOrThrow(db->orderItems().insert(OrderItemsCompanion::insert(
                id, orderId, QStringLiteral("p-") + id, QStringLiteral("Line ") + id, 1, total,
                total, {.clientItemId = id})));
    }
    // An ASSERT macro needs a function returning void and ends only this helper: after a failed
    // deletion the calling test runs on, with the service's message in the report.
    void remove(const OrderItemEntity &line, const QString &orderId)
    {
        const Result<> removed = waitOrThrow(orders->deleteOrderItemLocal(line, orderId));
        ASSERT_TRUE(removed) << removed.failure().message.toStdString();
    }
    SyncQueueEntity entry(qint64 id) { return row(id); }
};

// The service charge shrinks in proportion to the subtotal, and the discount is capped at subtotal
// plus charge. Dropping 10 of {10, 5} with charge 1 and discount 14 leaves a subtotal of 5, a
// charge of 1 * 5 / 15 = 1/3 and a discount cut to 5 1/3, so the total is 0 and not negative.
// Dropping 5 with charge 1.5 and discount 3 gives 10, a charge of 1 and a total of 10 + 1 - 3 = 8.
TEST_F(OrderDeletionTest, RecomputesTheOrderWithoutCountingLineDiscountsTwice)
{
    struct Case
    {
        const char *name;
        QList<double> lines;
        double serviceCharge, discount, total;
        // Index into lines, also used on what lines() returns, so both must be in the same order.
        int deleted;
        double subtotal, newDiscount, newServiceCharge, newTotal;
    };
    const QList<Case> cases = {
            {"no discounts", {10, 5}, 0, 0, 15, 1, 10, 0, 0, 10},
            // The charge goes down with the subtotal (1 on 15, 1/3 on 5).
            {"order discount limited to what remains",
             {10, 5},
             1,
             14,
             2,
             0,
             5,
             5 + 1.0 / 3,
             1.0 / 3,
             0},
            {"order discount kept", {10, 5}, 1.5, 3, 13.5, 1, 10, 3, 1, 8},
            {"last line", {10}, 0, 0, 10, 0, 0, 0, 0, 0},
            {"last line with service charge", {10}, 2, 0, 12, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses the ids o1 and l0 again, so the rows of the one before must be gone.
        reset();
        double sum = 0;
        for (double amount : c.lines)
            sum += amount;
        storedOrder(QStringLiteral("o1"), sum, c.serviceCharge, c.discount, c.total);
        for (int i = 0; i < c.lines.size(); ++i)
            storedLine(QStringLiteral("l%1").arg(i), QStringLiteral("o1"), c.lines.at(i));
        remove(lines(QStringLiteral("o1")).at(c.deleted), QStringLiteral("o1"));
        const OrderEntity after = order(QStringLiteral("o1"));
        EXPECT_DOUBLE_EQ(after.subtotal(), c.subtotal);
        EXPECT_DOUBLE_EQ(after.discountAmount(), c.newDiscount);
        EXPECT_DOUBLE_EQ(after.totalAmount(), c.newTotal);
        EXPECT_DOUBLE_EQ(after.serviceCharge(), c.newServiceCharge);
        EXPECT_FALSE(after.isSynced());
        EXPECT_EQ(lines(QStringLiteral("o1")).size(), c.lines.size() - 1);
    }
}

// The 10 on line a works as a percentage: 1 off a price of 10, so the order starts at 15 - 1 = 14.
// Once b is gone, 10 - 1 = 9 must remain; taking the 1 both as a's own discount and as an order
// discount would give 8.
TEST_F(OrderDeletionTest, ALineDiscountOfACreatedOrderLeavesNoOrderDiscount)
{
    const OrderEntity o =
            create(cart({line(QStringLiteral("a"), 10, 1, 10), line(QStringLiteral("b"), 5)}));
    ASSERT_DOUBLE_EQ(o.discountAmount(), 1);
    ASSERT_DOUBLE_EQ(o.totalAmount(), 14);
    remove(lines(o.id()).at(1), o.id());
    const OrderEntity after = order(o.id());
    // The subtotal stays before line discounts; the discount is a's own, no more.
    EXPECT_DOUBLE_EQ(after.subtotal(), 10);
    EXPECT_DOUBLE_EQ(after.discountAmount(), 1);
    EXPECT_DOUBLE_EQ(after.totalAmount(), 9);
}

// The combo is one line of the order but travels as one item for each component, with ids made
// from the line's id and the position 0 or 1. The create entry thus starts with four items:
// deleting the second line leaves three, and deleting the combo takes out both of its items at
// once. Lines are matched by their own ids, because two of them hold the same product.
TEST_F(OrderDeletionTest, PurgeTakesOutExactlyTheDeletedLinesItems)
{
    addProduct(QStringLiteral("x"), 4);
    addProduct(QStringLiteral("y"), 6);
    addCombo(QStringLiteral("cmb"), QStringLiteral("Lunch"), 8,
             {{QStringLiteral("x"), 1}, {QStringLiteral("y"), 1}});

    // Created offline: two lines of one product and a combo, still pending.
    const OrderEntity o =
            create(cart({line(QStringLiteral("a"), 3, 1), line(QStringLiteral("a"), 3, 2),
                         comboLine(QStringLiteral("cmb"), 8)}));
    const QList<OrderItemEntity> created = lines(o.id());
    // Ids are kept instead of entities, since the payload is changed in place and has to be read
    // again through entry() after each deletion.
    const qint64 createEntry = rows().at(0).id();
    // The same product in another order's entry stays.
    const OrderEntity other = create(cart({line(QStringLiteral("a"), 3)}));
    const qint64 otherEntry = rows().at(1).id();
    const QString otherBefore = entry(otherEntry).payload();

    remove(created.at(1), o.id());
    EXPECT_EQ(clientItemIds(entry(createEntry).payload()),
              (QStringList{created.at(0).id(),
                           OrderPayloads::comboComponentItemId(created.at(2).id(), 0),
                           OrderPayloads::comboComponentItemId(created.at(2).id(), 1)}));

    remove(created.at(2), o.id());
    const QString payload = entry(createEntry).payload();
    EXPECT_EQ(clientItemIds(payload), QStringList{created.at(0).id()});
    // Everything but the items and the amounts is written as it was.
    EXPECT_TRUE(payload.startsWith(QStringLiteral(
            R"({"orderType":"DINE_IN","tableId":null,"customerId":null,"guestCount":null,)"
            R"("subtotal":3.0,"totalAmount":3.0,"notes":null,"waiterId":"waiter",)"
            R"("waiterName":"Waiter","cashierId":"cashier","openedAt":")")))
            << payload.toStdString();
    // openedAt depends on when the test runs, so the checks leave out its digits and go on at the
    // closing Z.
    EXPECT_TRUE(payload.contains(QStringLiteral(R"(Z","items":[{"clientItemId":")")))
            << payload.toStdString();
    EXPECT_TRUE(payload.endsWith(QStringLiteral(R"("modifiers":[],"notes":null}]})")));

    remove(created.at(0), o.id());
    // With its last item gone the entry stays queued and pending with an empty list; it is neither
    // removed nor closed.
    EXPECT_EQ(json(entry(createEntry).payload()).value("items").toArray().size(), 0);
    EXPECT_EQ(entry(createEntry).status(), QStringLiteral("pending"));
    EXPECT_EQ(entry(otherEntry).payload(), otherBefore);
    EXPECT_EQ(rows().size(), 2);
}

// A line added to an existing order sits in a queue entry of its own, which may name the order by
// its local or its server id, so the search must know both. Only a pending entry may be edited. A
// processed or failed one keeps both items, and the deletion becomes a new entry.
TEST_F(OrderDeletionTest, PurgeFindsAddEntriesByLocalOrServerIdAndOnlyPendingOnes)
{
    struct Case
    {
        const char *name;
        std::optional<QString> serverId;
        QString entryStatus;
        bool purged;
        // Else the server has the line, or gets it with a retry: it is asked
        // to drop it, naming the order as the server knows it.
        QString deletionOrderId;
    };
    const QList<Case> cases = {
            {"local id", std::nullopt, QStringLiteral("pending"), true, {}},
            {"server id", QStringLiteral("srv-1"), QStringLiteral("pending"), true, {}},
            {"already sent", QStringLiteral("srv-1"), QStringLiteral("processed"), false,
             QStringLiteral("srv-1")},
            {"refused", std::nullopt, QStringLiteral("failed"), false, QStringLiteral("o1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        storedOrder(QStringLiteral("o1"), 0, 0, 0, 0, c.serverId);
        add(cart({line(QStringLiteral("a"), 10), line(QStringLiteral("b"), 10)}),
            order(QStringLiteral("o1")));
        const SyncQueueEntity added = rows().at(0);
        // add() queues the entry as pending; overwriting the status afterwards puts it in the
        // state the case describes, without a real push.
        waitOrThrow(db->syncQueue().update(SyncQueueCompanion{.status = c.entryStatus},
                                           db->syncQueue().col("id").eq(added.id())));
        const QList<OrderItemEntity> stored = lines(QStringLiteral("o1"));
        // Counted after the add, so any growth comes from the deletion alone.
        const int before = int(rows().size());
        remove(stored.at(0), QStringLiteral("o1"));
        EXPECT_EQ(clientItemIds(entry(added.id()).payload()),
                  (c.purged ? QStringList{stored.at(1).id()}
                            : QStringList{stored.at(0).id(), stored.at(1).id()}));
        const QList<SyncQueueEntity> after = rows();
        // The server never got the line, so there is nothing to tell it and the queue keeps its
        // length.
        if (c.purged) {
            EXPECT_EQ(after.size(), before);
            continue;
        }
        ASSERT_EQ(after.size(), before + 1);
        const SyncQueueEntity deletion = after.last();
        EXPECT_EQ(deletion.entityType(), QStringLiteral("order_items"));
        EXPECT_EQ(deletion.operation(), QStringLiteral("delete"));
        EXPECT_EQ(deletion.status(), QStringLiteral("pending"));
        EXPECT_EQ(deletion.payload(),
                  QStringLiteral(R"({"orderId":"%1","itemIds":["%2"]})")
                          .arg(c.deletionOrderId, stored.at(0).id()));
    }
}

TEST_F(OrderDeletionTest, TheQueuedCreateKeepsTheAmountsOfTheLinesItStillCarries)
{
    struct Case
    {
        const char *name;
        double serviceCharge; // on the 29.00 of both lines
        QString amountsBefore, amountsAfter;
    };
    const QList<Case> cases = {
            {"no service charge", 0, QStringLiteral(R"("subtotal":29.0,"totalAmount":29.0,)"),
             QStringLiteral(R"("subtotal":10.5,"totalAmount":10.5,)")},
            {"10 % service charge", 2.9,
             QStringLiteral(R"("subtotal":29.0,"totalAmount":31.9,"serviceCharge":2.9,)"),
             QStringLiteral(R"("subtotal":10.5,"totalAmount":11.55,"serviceCharge":1.05,)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        const OrderEntity o =
                create(cart({line(QStringLiteral("a"), 10.5), line(QStringLiteral("b"), 18.5)}),
                       c.serviceCharge);
        EXPECT_TRUE(rows().at(0).payload().contains(c.amountsBefore))
                << rows().at(0).payload().toStdString();
        remove(lines(o.id()).at(1), o.id());
        const QString payload = rows().at(0).payload();
        EXPECT_TRUE(payload.contains(c.amountsAfter)) << payload.toStdString();
        // The stored order is compared with the payload itself, so the terminal and the server
        // cannot be left with different amounts.
        const OrderEntity stored = order(o.id());
        EXPECT_DOUBLE_EQ(stored.subtotal(), json(payload).value("subtotal").toDouble());
        EXPECT_DOUBLE_EQ(stored.totalAmount(), json(payload).value("totalAmount").toDouble());
        EXPECT_EQ(rows().size(), 1); // nothing else to tell the server
    }
}

// An entry whose request is under way must be treated like a sent one: an edit to its payload
// would no longer reach the server, and the line would live on there.
TEST_F(OrderDeletionTest, ALineDeletedWhileItsEntryIsBeingPushedIsDroppedOnTheServerAfterwards)
{
    signIn();
    acceptAll(400);
    const OrderEntity o =
            create(cart({line(QStringLiteral("a"), 10.5), line(QStringLiteral("b"), 18.5)}));
    const QList<OrderItemEntity> created = lines(o.id());
    const SyncQueueEntity createEntry = rows().at(0);

    QCoro::Task<int> push = service->pushPending();
    // Waits until the request has reached the backend, so the deletion falls between the sending
    // of the entry and the answer to it.
    ASSERT_TRUE(settle([&] { return backend.requestsTo("/api/v1/sync/push").size() == 1; }));
    remove(created.at(1), o.id());
    EXPECT_EQ(waitOrThrow(std::move(push)), 1);

    // What went out stays as it went out; the deletion follows it.
    const QList<SyncQueueEntity> queue = rows();
    ASSERT_EQ(queue.size(), 2);
    EXPECT_EQ(queue.at(0).status(), QStringLiteral("processed"));
    EXPECT_EQ(queue.at(0).payload(), createEntry.payload());
    EXPECT_EQ(queue.at(1).status(), QStringLiteral("pending"));
    EXPECT_EQ(
            queue.at(1).payload(),
            QStringLiteral(R"({"orderId":"%1","itemIds":["%2"]})").arg(o.id(), created.at(1).id()));
    EXPECT_DOUBLE_EQ(order(o.id()).totalAmount(), 10.5);

    EXPECT_EQ(waitOrThrow(service->pushPending()), 1);
    // The order goes out in the first batch and the deletion in the second, so the server knows
    // the line before it is asked to drop it.
    EXPECT_EQ(pushedBatches(), (QList<QStringList>{{o.id()}, {queue.at(1).clientId()}}));
}

TEST_F(OrderDeletionTest, ALineTheServerSentIsDroppedThereByItsId)
{
    // A line of an order pulled from the server: no entry of this terminal carries it.
    storedOrder(QStringLiteral("o1"), 8, 0, 0, 8, QStringLiteral("srv-1"));
    // Inserted without a clientItemId, so the row's own id, itm_1, names the line in the deletion,
    // next to the order's server id srv-1 instead of o1.
    waitOrThrow(db->orderItems().insert(
            OrderItemsCompanion::insert(QStringLiteral("itm_1"), QStringLiteral("o1"),
                                        QStringLiteral("p"), QStringLiteral("Tea"), 1, 8, 8)));
    // Read once and deleted twice. The second call works with an entity whose row is already gone;
    // it must still succeed, and it must not queue another entry.
    const OrderItemEntity tea = lines(QStringLiteral("o1")).at(0);
    remove(tea, QStringLiteral("o1"));
    remove(tea, QStringLiteral("o1"));
    const QList<SyncQueueEntity> queue = rows();
    ASSERT_EQ(queue.size(), 1); // a second deletion of the same line asks nothing more
    EXPECT_EQ(queue.at(0).entityType(), QStringLiteral("order_items"));
    EXPECT_EQ(queue.at(0).operation(), QStringLiteral("delete"));
    EXPECT_EQ(queue.at(0).payload(), QStringLiteral(R"({"orderId":"srv-1","itemIds":["itm_1"]})"));
    EXPECT_DOUBLE_EQ(order(QStringLiteral("o1")).totalAmount(), 0);
}

TEST_F(OrderDeletionTest, DamagedPayloadIsPassedOverAndTheOthersAreCleaned)
{
    const OrderEntity o =
            create(cart({line(QStringLiteral("a"), 3), line(QStringLiteral("b"), 4)}));
    // Two more pending entries for the same order: this one is cut off in the middle, and the next
    // holds a number where the list should be. Neither may stop the deletion or the editing of the
    // entry that create() queued first, and both must keep their text.
    const qint64 damaged = queueRow(o.id(), QStringLiteral("order"), std::nullopt, 0,
                                    QStringLiteral("pending"), QStringLiteral("{\"items\":[{"));
    const qint64 notAList = queueRow(o.id(), QStringLiteral("order"), std::nullopt, 0,
                                     QStringLiteral("pending"), QStringLiteral("{\"items\":7}"));
    const QList<OrderItemEntity> stored = lines(o.id());
    remove(stored.at(0), o.id());
    EXPECT_EQ(clientItemIds(rows().at(0).payload()), QStringList{stored.at(1).id()});
    EXPECT_EQ(entry(damaged).payload(), QStringLiteral("{\"items\":[{"));
    EXPECT_EQ(entry(notAList).payload(), QStringLiteral("{\"items\":7}"));
    EXPECT_EQ(lines(o.id()).size(), 1);
}

TEST_F(OrderDeletionTest, AFailedQueueWriteRollsTheDeletionBack)
{
    const OrderEntity o =
            create(cart({line(QStringLiteral("a"), 3), line(QStringLiteral("b"), 4)}));
    // Makes SQLite abort any update of the queue, which is just what cutting the line out of its
    // pending entry needs.
    waitOrThrow(
            db->customStatement(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON sync_queue "
                                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    const QString before = rows().at(0).payload();
    // Called directly because remove() asserts success. The failure has to come back in the
    // Result; an exception would be passed on by waitOrThrow.
    const Result<> removed = waitOrThrow(orders->deleteOrderItemLocal(lines(o.id()).at(0), o.id()));
    ASSERT_FALSE(removed);
    // Line, amounts and queue change together or not at all: both lines are back, the total is
    // still 3 + 4 = 7, and the payload is as before.
    EXPECT_EQ(lines(o.id()).size(), 2);
    EXPECT_DOUBLE_EQ(order(o.id()).totalAmount(), 7);
    EXPECT_EQ(rows().at(0).payload(), before);
}

// Parsing the payload and writing it again with Qt's JSON classes would sort the members and turn
// 2.0 into 2, so the text outside the list has to come through untouched. The positions in drop
// refer to the original list: {0, 2} on [1,2,3] leaves [2]. Blanks between elements go with the
// cut, as [ 1 , 2 ] becomes [2], while those outside the list stay. Text that is cut short, is no
// object or has no such list at its top level gives nullopt, never a half-edited result.
TEST(WithoutListElements, KeepsEveryOtherByte)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        QList<int> drop;
        std::optional<QByteArray> expected;
    };
    const QList<Case> cases = {
            {"middle element",
             R"({"a":2.0,"items":[{"x":1},{"x":2},{"x":3}],"z":null})",
             {1},
             QByteArray(R"({"a":2.0,"items":[{"x":1},{"x":3}],"z":null})")},
            {"first and last", R"({"items":[1,2,3]})", {0, 2}, QByteArray(R"({"items":[2]})")},
            {"all", R"({"items":[{"a":[1,{"b":"]"}]}]})", {0}, QByteArray(R"({"items":[]})")},
            {"brackets and quotes inside strings",
             R"({"k":"{\"items\":[","items":[{"n":"a]\"},"},{"n":"b"}]})",
             {0},
             QByteArray(R"({"k":"{\"items\":[","items":[{"n":"b"}]})")},
            {"blanks", "{ \"items\" : [ 1 , 2 ] }", {0}, QByteArray("{ \"items\" : [2] }")},
            {"nested list of the same name is not the top-level one",
             R"({"o":{"items":[1]},"items":[5,6]})",
             {1},
             QByteArray(R"({"o":{"items":[1]},"items":[5]})")},
            {"no such list", R"({"items":{"a":1}})", {0}, std::nullopt},
            {"not an object", R"([1,2])", {0}, std::nullopt},
            {"cut short", R"({"items":[1,)", {0}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OrderPayloads::withoutListElements(c.text, QStringLiteral("items"), c.drop),
                  c.expected);
    }
}

// Members keep the place they have in the object, whatever the sequence of the values, and one
// that the object lacks is skipped, not added. A "subtotal" inside a list element or inside a
// string stays as it is, since only names at the top level count.
TEST(WithMemberValues, ReplacesOnlyTheTopLevelValuesItIsGiven)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        std::optional<QByteArray> expected;
    };
    const QList<Case> cases = {
            {"in place, in the object's order",
             R"({"subtotal":29.0,"totalAmount":31.9,"serviceCharge":2.9,"items":[]})",
             QByteArray(R"({"subtotal":1.5,"totalAmount":2.5,"serviceCharge":3.5,"items":[]})")},
            {"a member the object lacks is not added", R"({"totalAmount":31.9,"n":null})",
             QByteArray(R"({"totalAmount":2.5,"n":null})")},
            {"blanks and lists around it",
             "{ \"items\" : [ {\"subtotal\":1} ] , \"subtotal\" : 7 }",
             QByteArray("{ \"items\" : [ {\"subtotal\":1} ] , \"subtotal\" : 1.5 }")},
            {"names inside strings are no members", R"({"k":"\"subtotal\":1","subtotal":2})",
             QByteArray(R"({"k":"\"subtotal\":1","subtotal":1.5})")},
            {"not an object", R"([1])", std::nullopt},
            {"cut short", R"({"subtotal":)", std::nullopt},
    };
    // Each value is finished JSON text and goes in as written, so the caller decides how a number
    // looks, for example 29.0 instead of 29. All three are offered in every case, even where the
    // object has just one of them.
    const QList<QPair<QString, QByteArray>> values{{QStringLiteral("subtotal"), "1.5"},
                                                   {QStringLiteral("totalAmount"), "2.5"},
                                                   {QStringLiteral("serviceCharge"), "3.5"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OrderPayloads::withMemberValues(c.text, values), c.expected);
    }
}

} // namespace
