/*
 * Feeds JSON literals to the SocketEventReaders functions and pins which of three results each
 * gives: a record, no record, or a thrown SocketEventUnreadable. argsOf turns a literal into the
 * argument list that a socket event carries, and kNow replaces the clock so that the receive time
 * can be compared. As a rule a missing id gives no record, a wrong type in a field such as orderId
 * or reason throws, and an unusable number falls back to a default. The low-stock reader differs:
 * there a missing id or name throws too.
 */
#include "core/realtime/SocketEventReaders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

// The event's arguments from the JSON text of its first argument.
QJsonArray argsOf(const char *payload)
{
    // The brackets make the payload the first argument and also let bare values parse, as a JSON
    // document must be an array or an object: the text "o9" becomes ["o9"]. A list payload becomes
    // a list within the list, so the reader still sees it as one argument.
    const QByteArray wrapped = QByteArray("[") + payload + "]";
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    // EXPECT and not ASSERT, because a fatal assertion can only return from a void function. After
    // a parse error the array is empty, which a reader takes for an event without arguments.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << payload;
    return doc.array();
}

// Goes to the readers whose records carry a receive time; itemsAdded, itemDeleted and inventoryLow
// take none.
const QDateTime kNow(QDate(2026, 5, 1), QTime(9, 0));

} // namespace

TEST(SocketEventReaders, OrderCreatedPayloadShapes)
{
    // A list stands for its first element, and a non-null "data" replaces the body entirely, so
    // "o6" wins over "outer". An order from "POS" is well formed but gives no notification, which
    // differs from the unreadable rows, where the payload or a field has the wrong type.
    const struct
    {
        const char *name;
        const char *payload;
        std::optional<QString> id; // none: no notification
        bool unreadable;
    } cases[] = {
            {"object", R"({"orderId":"o1"})", QStringLiteral("o1"), false},
            {"id instead of orderId", R"({"id":"o2"})", QStringLiteral("o2"), false},
            {"one-element list", R"([{"orderId":"o3"}])", QStringLiteral("o3"), false},
            {"list takes its first", R"([{"orderId":"o4"},{"orderId":"o5"}])", QStringLiteral("o4"),
             false},
            {"empty list", R"([])", std::nullopt, false},
            {"data wraps the body", R"({"data":{"orderId":"o6"},"orderId":"outer"})",
             QStringLiteral("o6"), false},
            {"data null: the payload is the body", R"({"data":null,"orderId":"o7"})",
             QStringLiteral("o7"), false},
            {"null payload", R"(null)", std::nullopt, false},
            {"no id", R"({"orderNumber":"5"})", std::nullopt, false},
            {"source POS", R"({"orderId":"o8","source":"POS"})", std::nullopt, false},
            {"payload is text", R"("o9")", std::nullopt, true},
            {"data is a list", R"({"data":[{"orderId":"x"}]})", std::nullopt, true},
            {"id is a number", R"({"orderId":12})", std::nullopt, true},
            {"tableId is a number", R"({"orderId":"o10","tableId":4})", std::nullopt, true},
            {"source is a number", R"({"orderId":"o11","source":1})", std::nullopt, true},
            {"waiterName is a list", R"({"orderId":"o12","waiterName":["a"]})", std::nullopt, true},
    };
    for (const auto &c : cases) {
        // A throwing call returns nothing to compare, so the row ends here.
        if (c.unreadable) {
            EXPECT_THROW(SocketEventReaders::orderCreated(argsOf(c.payload), kNow),
                         SocketEventUnreadable)
                    << c.name;
            continue;
        }
        const auto read = SocketEventReaders::orderCreated(argsOf(c.payload), kNow);
        // Presence is compared first, so a record that is wrongly missing or wrongly there fails
        // on this line; the ids are compared only when both exist.
        EXPECT_EQ(read.record.has_value(), c.id.has_value()) << c.name;
        if (read.record && c.id)
            EXPECT_EQ(read.record->id, *c.id) << c.name;
    }
    // No arguments at all count as a null payload.
    EXPECT_FALSE(SocketEventReaders::orderCreated({}, kNow).record);
    // An event without a payload is reported through the warning text and not by a throw.
    EXPECT_FALSE(SocketEventReaders::orderCreated({}, kNow).warning.isEmpty());
}

TEST(SocketEventReaders, OrderCreatedFields)
{
    // One payload mixes clean fields with ones that need conversion: numbers sent as text, a "#"
    // before the order number, blanks around a name, and item lines of varying quality.
    const auto read = SocketEventReaders::orderCreated(argsOf(R"({
        "orderId": "o1", "orderNumber": "#17", "totalAmount": "12.5", "source": "WOLT",
        "tableId": "t1", "status": "PREPARING", "platformOrderId": "W-1",
        "deliveryAddress": "Nizami 5", "deliveryPhone": "+994", "waiterName": "  Aysel ",
        "items": [
            {"productName": "Plov", "quantity": "2.5"},
            {"name": "Çay", "quantity": "abc"},
            {"productName": 7, "quantity": 3},
            {"quantity": 1},
            "not a line", 5
        ]})"),
                                                       kNow);
    ASSERT_TRUE(read.record);
    const QrOrderNotification &o = *read.record;
    EXPECT_EQ(o.kind, QStringLiteral("order"));
    // The leading "#" is dropped here, while itemDeleted keeps it.
    EXPECT_EQ(o.orderNumber, QStringLiteral("17"));
    EXPECT_DOUBLE_EQ(o.totalAmount, 12.5);
    EXPECT_EQ(o.source, QStringLiteral("WOLT"));
    EXPECT_EQ(o.tableId, QStringLiteral("t1"));
    EXPECT_EQ(o.status, QStringLiteral("PREPARING"));
    EXPECT_EQ(o.platformOrderId, QStringLiteral("W-1"));
    EXPECT_EQ(o.deliveryAddress, QStringLiteral("Nizami 5"));
    EXPECT_EQ(o.deliveryPhone, QStringLiteral("+994"));
    EXPECT_EQ(o.waiterName, QStringLiteral("Aysel"));
    EXPECT_EQ(o.receivedAt, kNow);
    EXPECT_FALSE(o.isRead);
    EXPECT_FALSE(o.tableNumber);
    EXPECT_FALSE(o.waiterId);
    EXPECT_FALSE(o.note);
    // Six entries give four lines: the bare text and the bare 5 are skipped, but an object without
    // any name is kept.
    ASSERT_EQ(o.items.size(), 4);
    EXPECT_EQ(o.items[0].productName, QStringLiteral("Plov"));
    EXPECT_DOUBLE_EQ(o.items[0].quantity, 2.5);
    EXPECT_EQ(o.items[1].productName, QStringLiteral("Çay"));
    // "abc" is no number, so the quantity becomes 1, not 0.
    EXPECT_DOUBLE_EQ(o.items[1].quantity, 1);
    EXPECT_EQ(o.items[2].productName, QStringLiteral("7"));
    // The default name for a line that has neither productName nor name.
    EXPECT_EQ(o.items[3].productName, QStringLiteral("Məhsul"));

    // Only the id is needed for a record. An "items" that is text counts as no lines and does not
    // throw, unlike a tableId of the wrong type.
    const auto bare = SocketEventReaders::orderCreated(argsOf(R"({"id":"o2","items":"x"})"), kNow);
    ASSERT_TRUE(bare.record);
    EXPECT_EQ(bare.record->source, QStringLiteral("UNKNOWN"));
    EXPECT_EQ(bare.record->status, QStringLiteral("OPEN"));
    EXPECT_EQ(bare.record->orderNumber, QString());
    EXPECT_EQ(bare.record->totalAmount, 0);
    EXPECT_TRUE(bare.record->items.isEmpty());
}

TEST(SocketEventReaders, ItemsAddedKeepsOnlyLinesWithAProduct)
{
    // This reader is more lenient than orderCreated about shape: a payload or body that is not an
    // object gives 0 lines where orderCreated throws. Only an orderId or productId of the wrong
    // type is unreadable.
    const struct
    {
        const char *name;
        const char *payload;
        int lines; // -1: unreadable
    } cases[] = {
            {"two lines",
             R"({"orderId":"o1","addedItems":[{"productId":"p1"},{"productId":"p2"}]})", 2},
            {"lines without productId", R"({"orderId":"o1","addedItems":[{"name":"x"},{"qty":1}]})",
             0},
            {"non-object lines skipped",
             R"({"orderId":"o1","addedItems":[3,"a",{"productId":"p"}]})", 1},
            {"empty list", R"({"orderId":"o1","addedItems":[]})", 0},
            {"not a list", R"({"orderId":"o1","addedItems":{"productId":"p"}})", 0},
            {"no orderId", R"({"addedItems":[{"productId":"p"}]})", 0},
            {"payload not an object", R"("x")", 0},
            {"body not an object", R"({"data":"x"})", 0},
            {"data wraps", R"({"data":{"orderId":"o1","addedItems":[{"productId":"p"}]}})", 1},
            {"orderId a number", R"({"orderId":1,"addedItems":[{"productId":"p"}]})", -1},
            {"productId a number", R"({"orderId":"o1","addedItems":[{"productId":5}]})", -1},
    };
    for (const auto &c : cases) {
        QJsonArray args = argsOf(c.payload);
        if (c.lines < 0) {
            EXPECT_THROW(SocketEventReaders::itemsAdded(args), SocketEventUnreadable) << c.name;
            continue;
        }
        const auto read = SocketEventReaders::itemsAdded(args);
        // A missing record counts as 0 lines, so a row with 0 does not tell it from a record with
        // an empty list.
        EXPECT_EQ(read.record ? int(read.record->addedItems.size()) : 0, c.lines) << c.name;
        // Dropped lines and ignored payloads leave no warning either.
        EXPECT_TRUE(read.warning.isEmpty()) << c.name;
    }

    const auto read = SocketEventReaders::itemsAdded(argsOf(R"({"orderId":"o1","addedItems":[
        {"productId":"p1","clientItemId":"c1","itemId":"s1","productName":"Plov","quantity":"2.5"},
        {"productId":"p2","itemId":77,"quantity":"abc"},
        {"productId":"p3"}]})"));
    ASSERT_TRUE(read.record);
    const auto &lines = read.record->addedItems;
    // The key of a line is its clientItemId, else its itemId, else unset: "c1" wins over "s1", the
    // number 77 becomes the text "77", and the third line has no key.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].itemKey, QStringLiteral("c1"));
    EXPECT_EQ(lines[0].productName, QStringLiteral("Plov"));
    EXPECT_DOUBLE_EQ(lines[0].quantity, 2.5);
    EXPECT_EQ(lines[1].itemKey, QStringLiteral("77"));
    EXPECT_EQ(lines[1].productName, QStringLiteral("Məhsul"));
    EXPECT_DOUBLE_EQ(lines[1].quantity, 1);
    EXPECT_FALSE(lines[2].itemKey);
}

TEST(SocketEventReaders, ItemDeletedReadsWasSentStrictly)
{
    // Only the JSON literal false means that the item was not sent. An absent member, null, 0 and
    // even the text "false" all read as true.
    const struct
    {
        const char *wasSent; // the member's JSON, or nullptr for absent
        bool expected;
    } cases[] = {
            {nullptr, true}, {"false", false}, {"true", true},   {"\"false\"", true},
            {"0", true},     {"null", true},   {"\"no\"", true},
    };
    for (const auto &c : cases) {
        // The member is spliced in as raw JSON so that its type survives: "0" gives
        // {"orderId":"o1","productId":"p1","wasSent":0}, and a nullptr leaves the member out.
        const QByteArray payload = QByteArray(R"({"orderId":"o1","productId":"p1")")
                + (c.wasSent ? QByteArray(R"(,"wasSent":)") + c.wasSent : QByteArray()) + "}";
        const auto read = SocketEventReaders::itemDeleted(argsOf(payload.constData()));
        ASSERT_TRUE(read.record) << payload.constData();
        EXPECT_EQ(read.record->wasSent, c.expected) << payload.constData();
    }

    const auto read = SocketEventReaders::itemDeleted(argsOf(R"({"orderId":"o1","productId":"p1",
        "quantity":"abc","orderNumber":"#5","reason":"spilt","actorName":"Aysel"})"));
    ASSERT_TRUE(read.record);
    EXPECT_DOUBLE_EQ(read.record->quantity, 1);
    EXPECT_EQ(read.record->productName, QStringLiteral("Məhsul"));
    EXPECT_EQ(read.record->orderNumber, QStringLiteral("#5")); // as sent
    EXPECT_EQ(read.record->reason, QStringLiteral("spilt"));
    EXPECT_EQ(read.record->actorName, QStringLiteral("Aysel"));
    // An absent deviceId stays unset and does not turn into an empty text.
    EXPECT_EQ(read.record->deviceId, std::nullopt);
    const auto fromTerminal = SocketEventReaders::itemDeleted(
            argsOf(R"({"orderId":"o1","productId":"p1","deviceId":"pos-17"})"));
    ASSERT_TRUE(fromTerminal.record);
    EXPECT_EQ(fromTerminal.record->deviceId, QStringLiteral("pos-17"));

    // Both ids are required; without either one, or with a payload that is no object, there is no
    // record and no throw.
    EXPECT_FALSE(SocketEventReaders::itemDeleted(argsOf(R"({"orderId":"o1"})")).record);
    EXPECT_FALSE(SocketEventReaders::itemDeleted(argsOf(R"({"productId":"p1"})")).record);
    EXPECT_FALSE(SocketEventReaders::itemDeleted(argsOf(R"(7)")).record);
    EXPECT_THROW(SocketEventReaders::itemDeleted(
                         argsOf(R"({"orderId":"o1","productId":"p1","reason":3})")),
                 SocketEventUnreadable);
}

TEST(SocketEventReaders, BillRequestsAndManagerCallsComeFromWaiters)
{
    // The order and table numbers are sent as JSON numbers and must come out as text. The payload
    // also carries a source and a status, which must not reach the record.
    const auto bill = SocketEventReaders::billRequested(
            argsOf(R"({"orderId":"o1","orderNumber":12,"totalAmount":"30","tableNumber":4,
                       "tableId":"t4","waiterName":" Nigar ","items":[{"name":"Çay"}],
                       "source":"QR_MENU","status":"PREPARING"})"),
            kNow);
    ASSERT_TRUE(bill.record);
    EXPECT_EQ(bill.record->kind, QStringLiteral("bill_request"));
    EXPECT_EQ(bill.record->orderNumber, QStringLiteral("12"));
    EXPECT_DOUBLE_EQ(bill.record->totalAmount, 30);
    EXPECT_EQ(bill.record->tableNumber, QStringLiteral("4"));
    EXPECT_EQ(bill.record->tableId, QStringLiteral("t4"));
    EXPECT_EQ(bill.record->waiterName, QStringLiteral("Nigar"));
    // Fixed by the reader: the payload said "QR_MENU" and "PREPARING".
    EXPECT_EQ(bill.record->source, QStringLiteral("WAITER"));
    EXPECT_EQ(bill.record->status, QStringLiteral("OPEN"));
    ASSERT_EQ(bill.record->items.size(), 1);
    EXPECT_FALSE(bill.record->isAutoAccepted());

    // Here callId takes precedence over id, and the orderNumber that was sent is left out of the
    // record.
    const auto call = SocketEventReaders::managerCall(
            argsOf(R"({"callId":"c1","id":"x","tableNumber":"7","waiterId":"w1",
                       "waiterName":"Aysel","note":"  please come  ","orderNumber":"9"})"),
            kNow);
    ASSERT_TRUE(call.record);
    EXPECT_EQ(call.record->kind, QStringLiteral("manager_call"));
    EXPECT_EQ(call.record->id, QStringLiteral("c1"));
    EXPECT_EQ(call.record->note, QStringLiteral("please come"));
    EXPECT_EQ(call.record->orderNumber, QString());
    EXPECT_EQ(call.record->totalAmount, 0);
    EXPECT_TRUE(call.record->items.isEmpty());
    EXPECT_EQ(call.record->source, QStringLiteral("WAITER"));

    // Null, an empty list and an object without an id are ignored by both readers, whereas the
    // bare true below throws because it is a payload of the wrong type.
    for (const char *ignored : {R"(null)", R"([])", R"({"tableNumber":"1"})"}) {
        EXPECT_FALSE(SocketEventReaders::billRequested(argsOf(ignored), kNow).record) << ignored;
        EXPECT_FALSE(SocketEventReaders::managerCall(argsOf(ignored), kNow).record) << ignored;
    }
    EXPECT_THROW(SocketEventReaders::managerCall(argsOf(R"({"callId":"c","note":5})"), kNow),
                 SocketEventUnreadable);
    EXPECT_THROW(SocketEventReaders::billRequested(argsOf(R"(true)"), kNow), SocketEventUnreadable);
}

TEST(SocketEventReaders, LowStockWarningsNeedProductAndName)
{
    const auto read = SocketEventReaders::inventoryLow(
            argsOf(R"({"productId":"p1","name":"Süd","currentStock":"2.5","reorderPoint":"x"})"));
    ASSERT_TRUE(read.record);
    EXPECT_EQ(read.record->productId, QStringLiteral("p1"));
    EXPECT_EQ(read.record->name, QStringLiteral("Süd"));
    EXPECT_DOUBLE_EQ(read.record->currentStock, 2.5);
    // An unreadable stock figure becomes 0, whereas an unreadable quantity in the readers above
    // becomes 1.
    EXPECT_DOUBLE_EQ(read.record->reorderPoint, 0);

    // A missing field throws here just like one of the wrong type; only a null payload passes
    // quietly without a record.
    EXPECT_THROW(SocketEventReaders::inventoryLow(argsOf(R"({"productId":"p1"})")),
                 SocketEventUnreadable);
    EXPECT_THROW(SocketEventReaders::inventoryLow(argsOf(R"({"name":"Süd"})")),
                 SocketEventUnreadable);
    EXPECT_THROW(SocketEventReaders::inventoryLow(argsOf(R"({"productId":1,"name":"Süd"})")),
                 SocketEventUnreadable);
    EXPECT_FALSE(SocketEventReaders::inventoryLow(argsOf(R"(null)")).record);
}
