/*
 * Turns the raw JSON arguments of realtime events into typed notification records. Each reader
 * first unwraps the payload to its body, then takes the members it needs with small helpers that
 * decide what absence and a wrong type mean. Two unwrapping helpers set the tone: objectBody
 * throws on a body that is not an object, while lenientBody gives nothing. A reader fills the
 * record of its result only once the required members are there, so an empty record means that
 * there is nothing to announce. The readers keep no state between calls.
 */
#include "SocketEventReaders.h"

#include "orders/ServerNumber.h"
#include "platform/utils/JsonText.h"

#include <QJsonObject>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

namespace {

// QJsonObject::value gives undefined for a missing key, so testing both kinds makes an absent
// member and an explicit null mean the same.
bool isNone(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined();
}

// The event's payload, with a list standing for its first element. None for
// an empty list; a null value for a missing or null payload.
std::optional<QJsonValue> payloadOf(const QJsonArray &args)
{
    const QJsonValue payload = args.isEmpty() ? QJsonValue(QJsonValue::Null) : args.first();
    if (!payload.isArray())
        return payload;
    const QJsonArray list = payload.toArray();
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

// The body of an object payload: its "data" member when present and not null.
QJsonValue bodyOf(const QJsonObject &payload)
{
    // {"data": {"id": "7"}} gives the inner object, and {"id": "7", "data": null} gives the
    // payload itself. A "data" of another kind, such as a number, is returned as it is for the
    // caller to judge.
    const QJsonValue data = payload.value(QLatin1String("data"));
    return isNone(data) ? QJsonValue(payload) : data;
}

// The name given in what goes into the exception's message, which tells a bad payload from a bad
// body.
QJsonObject requireObject(const QJsonValue &value, const char *what)
{
    if (!value.isObject())
        throw SocketEventUnreadable(std::string(what) + " is not an object");
    return value.toObject();
}

// A text member: none when absent or null; anything but text is unreadable.
std::optional<QString> text(const QJsonObject &body, const char *key)
{
    const QJsonValue value = body.value(QLatin1String(key));
    if (isNone(value))
        return std::nullopt;
    if (!value.isString())
        throw SocketEventUnreadable(std::string("\"") + key + "\" is not text");
    return value.toString();
}

// A text of blanks alone becomes an empty text, not none, so callers still see the member as
// present.
std::optional<QString> trimmedText(const QJsonObject &body, const char *key)
{
    std::optional<QString> value = text(body, key);
    if (value)
        *value = value->trimmed();
    return value;
}

// Any value in its text form; none when absent or null.
std::optional<QString> anyText(const QJsonObject &body, const char *key)
{
    // Does not throw on a wrong type: a number such as 5 is accepted here, where text() would
    // reject the whole event.
    const QJsonValue value = body.value(QLatin1String(key));
    if (isNone(value))
        return std::nullopt;
    return jsonValueText(value);
}

// Never treats the event as unreadable over a number: what serverNumber cannot read, including a
// missing member, becomes the fallback.
double number(const QJsonObject &body, const char *key, double fallback)
{
    return serverNumber(body.value(QLatin1String(key))).value_or(fallback);
}

// The first of two text members that is present.
std::optional<QString> textEither(const QJsonObject &body, const char *first, const char *second)
{
    // An empty first text counts as present and wins. A first member of the wrong type throws,
    // even when the second one is good.
    std::optional<QString> value = text(body, first);
    return value ? value : text(body, second);
}

// Damaged lines do not cost the order: a missing or wrong list gives no items, and an element that
// is not an object is skipped.
QList<OrderNotificationItem> orderItems(const QJsonObject &body)
{
    QList<OrderNotificationItem> items;
    const QJsonValue list = body.value(QLatin1String("items"));
    if (!list.isArray())
        return items;
    for (const QJsonValue &element : list.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject line = element.toObject();
        OrderNotificationItem item;
        // Takes "productName", then "name", then a fixed word, so a line has a name to show even
        // when the server sent neither.
        item.productName =
                anyText(line, "productName")
                        .value_or(anyText(line, "name").value_or(QStringLiteral("Məhsul")));
        item.quantity = number(line, "quantity", 1);
        items.append(item);
    }
    return items;
}

// The body of a payload that must be an object; none for a null payload
// (with `nullWarning` given, it is worth a warning) or an empty list.
template<class T>
std::optional<QJsonObject> objectBody(const QJsonArray &args, SocketEventRead<T> &read,
                                      const QString &nullWarning = {})
{
    // Three outcomes must stay apart: an empty list ends quietly, a null payload ends with the
    // caller's warning, and any other payload that is not an object throws. The null test has to
    // come before requireObject, which would throw on null as well.
    const std::optional<QJsonValue> payload = payloadOf(args);
    if (!payload)
        return std::nullopt;
    if (isNone(*payload)) {
        read.warning = nullWarning;
        return std::nullopt;
    }
    // The payload is checked before its body is looked up, so {"data": 5} passes the first check
    // and fails the second as "the body".
    return requireObject(bodyOf(requireObject(*payload, "the payload")), "the body");
}

// The body for the line events, which drop a payload or body that is not an
// object without a word.
std::optional<QJsonObject> lenientBody(const QJsonArray &args)
{
    // A null payload is dropped here too, since null is not an object.
    const std::optional<QJsonValue> payload = payloadOf(args);
    if (!payload || !payload->isObject())
        return std::nullopt;
    const QJsonValue body = bodyOf(payload->toObject());
    if (!body.isObject())
        return std::nullopt;
    return body.toObject();
}

// The common start of the bill request and the manager call; the caller must still set the id and
// whatever else the body holds.
QrOrderNotification waiterRecord(const QString &kind, const QDateTime &now)
{
    QrOrderNotification record;
    record.kind = kind;
    record.source = QStringLiteral("WAITER");
    record.status = QStringLiteral("OPEN");
    record.receivedAt = now;
    return record;
}

} // namespace

namespace SocketEventReaders {

// Gives a record for orders that come from outside the terminals. A missing payload or order id
// gives a warning instead, and a member that must be text but is not throws.
SocketEventRead<QrOrderNotification> orderCreated(const QJsonArray &args, const QDateTime &now)
{
    SocketEventRead<QrOrderNotification> read;
    const std::optional<QJsonObject> body =
            objectBody(args, read, QStringLiteral("order.created without a payload"));
    if (!body)
        return read;

    QrOrderNotification record;
    // Read before the id, so that a "POS" order without an id ends quietly and not with a warning.
    // An order without a source is kept as "UNKNOWN".
    record.source = text(*body, "source").value_or(QStringLiteral("UNKNOWN"));
    // An order of a terminal itself: the open-orders pull brings it, nobody is alerted.
    if (record.source == QLatin1String("POS"))
        return read;
    const std::optional<QString> id = textEither(*body, "orderId", "id");
    if (!id) {
        read.warning = QStringLiteral("order.created without an order id");
        return read;
    }
    record.id = *id;
    record.kind = QStringLiteral("order");
    // The raw JSON value is handed on, because text() would throw on a number.
    record.orderNumber =
            QrOrderNotification::normalizeOrderNumber(body->value(QLatin1String("orderNumber")));
    record.totalAmount = number(*body, "totalAmount", 0);
    record.items = orderItems(*body);
    record.tableId = text(*body, "tableId");
    record.status = text(*body, "status").value_or(QStringLiteral("OPEN"));
    record.platformOrderId = text(*body, "platformOrderId");
    record.deliveryAddress = text(*body, "deliveryAddress");
    record.deliveryPhone = text(*body, "deliveryPhone");
    record.waiterName = trimmedText(*body, "waiterName");
    // The time comes from the caller, not from the event, so it is the terminal's moment of
    // receipt.
    record.receivedAt = now;
    read.record = record;
    return read;
}

// Gives one record with all usable added lines, or nothing. Bad shapes are dropped silently, yet
// an "orderId", "productId" or "productName" that is present but not text still throws.
SocketEventRead<ItemsAddedNotification> itemsAdded(const QJsonArray &args)
{
    SocketEventRead<ItemsAddedNotification> read;
    const std::optional<QJsonObject> body = lenientBody(args);
    if (!body)
        return read;
    const std::optional<QString> orderId = text(*body, "orderId");
    const QJsonValue lines = body->value(QLatin1String("addedItems"));
    if (!orderId || !lines.isArray() || lines.toArray().isEmpty())
        return read;

    ItemsAddedNotification record;
    record.orderId = *orderId;
    for (const QJsonValue &element : lines.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject line = element.toObject();
        // A line without a product id is skipped alone, whereas a product id of the wrong type
        // throws and loses the whole event.
        const std::optional<QString> productId = text(line, "productId");
        if (!productId)
            continue;
        AddedItem item;
        // The client's own id for the line is preferred and the server's "itemId" is the second
        // choice. With neither, the key stays unset and the line is still reported.
        item.itemKey = anyText(line, "clientItemId");
        if (!item.itemKey)
            item.itemKey = anyText(line, "itemId");
        item.productId = *productId;
        item.productName = text(line, "productName").value_or(QStringLiteral("Məhsul"));
        item.quantity = number(line, "quantity", 1);
        record.addedItems.append(item);
    }
    // Three lines of which one lacks its product id give a record with two items; if all three
    // lack it, no record is given.
    if (!record.addedItems.isEmpty())
        read.record = record;
    return read;
}

// Needs both the order and the product id, and gives nothing without a warning when either is
// absent.
SocketEventRead<ItemDeletedNotification> itemDeleted(const QJsonArray &args)
{
    SocketEventRead<ItemDeletedNotification> read;
    const std::optional<QJsonObject> body = lenientBody(args);
    if (!body)
        return read;
    const std::optional<QString> orderId = text(*body, "orderId");
    const std::optional<QString> productId = text(*body, "productId");
    if (!orderId || !productId)
        return read;

    ItemDeletedNotification record;
    record.orderId = *orderId;
    record.productId = *productId;
    record.quantity = number(*body, "quantity", 1);
    // Only an explicit false says the kitchen never saw the line.
    const QJsonValue wasSent = body->value(QLatin1String("wasSent"));
    // false gives false; true, a missing member, null, 0 and the text "false" all give true.
    record.wasSent = !(wasSent.isBool() && !wasSent.toBool());
    record.productName = text(*body, "productName").value_or(QStringLiteral("Məhsul"));
    record.orderNumber = text(*body, "orderNumber");
    record.reason = text(*body, "reason");
    record.actorName = text(*body, "actorName");
    record.deviceId = text(*body, "deviceId");
    read.record = record;
    return read;
}

// Differs from orderCreated in its silence: a null payload or a missing id gives neither a record
// nor a warning.
SocketEventRead<QrOrderNotification> billRequested(const QJsonArray &args, const QDateTime &now)
{
    SocketEventRead<QrOrderNotification> read;
    const std::optional<QJsonObject> body = objectBody(args, read);
    if (!body)
        return read;
    const std::optional<QString> id = textEither(*body, "orderId", "id");
    if (!id)
        return read;
    QrOrderNotification record = waiterRecord(QStringLiteral("bill_request"), now);
    record.id = *id;
    record.orderNumber =
            QrOrderNotification::normalizeOrderNumber(body->value(QLatin1String("orderNumber")));
    record.totalAmount = number(*body, "totalAmount", 0);
    record.items = orderItems(*body);
    record.tableId = text(*body, "tableId");
    // Read with anyText, so a table number may come as a number or as text.
    record.tableNumber = anyText(*body, "tableNumber");
    record.waiterName = trimmedText(*body, "waiterName");
    read.record = record;
    return read;
}

// The record is identified by the call, not by an order, so "callId" is tried before the plain
// "id". Amount and items are left at their defaults.
SocketEventRead<QrOrderNotification> managerCall(const QJsonArray &args, const QDateTime &now)
{
    SocketEventRead<QrOrderNotification> read;
    const std::optional<QJsonObject> body = objectBody(args, read);
    if (!body)
        return read;
    const std::optional<QString> id = textEither(*body, "callId", "id");
    if (!id)
        return read;
    QrOrderNotification record = waiterRecord(QStringLiteral("manager_call"), now);
    record.id = *id;
    record.tableId = text(*body, "tableId");
    record.tableNumber = anyText(*body, "tableNumber");
    record.waiterId = text(*body, "waiterId");
    record.waiterName = trimmedText(*body, "waiterName");
    record.note = trimmedText(*body, "note");
    read.record = record;
    return read;
}

// The strictest reader: a missing product id or name throws instead of giving an empty result. A
// null payload or an empty list still gives nothing.
SocketEventRead<LowStockNotification> inventoryLow(const QJsonArray &args)
{
    SocketEventRead<LowStockNotification> read;
    const std::optional<QJsonObject> body = objectBody(args, read);
    if (!body)
        return read;
    const std::optional<QString> productId = text(*body, "productId");
    const std::optional<QString> name = text(*body, "name");
    if (!productId)
        throw SocketEventUnreadable("\"productId\" is missing");
    if (!name)
        throw SocketEventUnreadable("\"name\" is missing");
    LowStockNotification record;
    record.productId = *productId;
    record.name = *name;
    // A stock or reorder point that cannot be read counts as 0 and does not hold the warning back.
    record.currentStock = number(*body, "currentStock", 0);
    record.reorderPoint = number(*body, "reorderPoint", 0);
    read.record = record;
    return read;
}

} // namespace SocketEventReaders

} // namespace velmora::pos
