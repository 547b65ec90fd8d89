/*
 * Turns the server's JSON answer for one order into the values a waiter ticket prints.
 * takeServerOrder finds the order object in the body and fills the details member by member;
 * lineOf builds a ticket line from one item. The caller must set its own reference and waiter name
 * first, because those two are filled only while empty, whereas order type and note are
 * overwritten.
 */
#include "WaiterOrderDetails.h"

#include "printing/ReceiptBuilder.h"
#include "core/orders/IncomingNotifications.h"
#include "orders/ServerNumber.h"
#include "platform/utils/JsonText.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

namespace {

bool isNone(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined();
}

// A member that must be a text when present.
std::optional<QString> textOrNone(const QJsonObject &json, const char *member)
{
    const QJsonValue value = json.value(QLatin1String(member));
    if (isNone(value))
        return std::nullopt;
    // A wrong type is an error here, not a missing value: the exception ends takeServerOrder, and
    // the printer goes on with what it has.
    if (!value.isString())
        throw WaiterOrderUnreadable(std::string("order member \"") + member + "\" is not a text");
    return value.toString();
}

// A member of any kind in its text form; none when absent or null.
std::optional<QString> asText(const QJsonObject &json, const char *member)
{
    const QJsonValue value = json.value(QLatin1String(member));
    if (isNone(value))
        return std::nullopt;
    return jsonValueText(value);
}

std::optional<QString> nonBlankTrimmed(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

WaiterTicketLine lineOf(const QJsonObject &item)
{
    WaiterTicketLine line;
    const QJsonValue quantity = item.value(QLatin1String("quantity"));
    // A quantity that gives no number in either way counts as 1, so the line still prints.
    line.qty = quantity.isDouble() ? quantity.toDouble() : serverNumber(quantity).value_or(1.0);
    // Only an absent or null name falls through to the next choice; an empty text is kept.
    line.name = asText(item, "productName")
                        .value_or(asText(item, "name").value_or(QStringLiteral("Məhsul")));
    line.productId = textOrNone(item, "productId");
    line.notes = nonBlankTrimmed(textOrNone(item, "notes"));
    line.modifiers = WaiterOrderPrinter::modifierNames(item.value(QLatin1String("modifiers")));
    // With neither id the key stays unset, and printOrder makes one from the line's position.
    line.itemKey = asText(item, "clientItemId");
    if (!line.itemKey)
        line.itemKey = asText(item, "id");
    return line;
}

} // namespace

QString normalizeOrderNumber(const QJsonValue &value)
{
    return QrOrderNotification::normalizeOrderNumber(value);
}

void WaiterOrderDetails::takeServerOrder(const QJsonValue &body, bool readItems)
{
    const QJsonValue data = body.toObject().value(QLatin1String("data"));
    // A "data" of another kind, such as an array, is chosen too and then refused by the next
    // check.
    const QJsonValue order = body.isObject() && !isNone(data) ? data : body;
    if (!order.isObject())
        throw WaiterOrderUnreadable("the order is not an object");
    const QJsonObject json = order.toObject();

    orderType = textOrNone(json, "orderType");
    note = ReceiptBuilder::stripSourcePrefix(textOrNone(json, "notes"));
    if (reference.isEmpty())
        reference = normalizeOrderNumber(json.value(QLatin1String("orderNumber")));
    if (!waiterName)
        waiterName = nonBlankTrimmed(textOrNone(json, "waiterName"));

    const QJsonValue table = json.value(QLatin1String("table"));
    if (table.isObject()) {
        const QString number = asText(table.toObject(), "number").value_or(QString()).trimmed();
        const QString floor = asText(table.toObject(), "floor").value_or(QString()).trimmed();
        // Number "5" with floor "Bar" gives "5 · Bar"; a floor without a number leaves the
        // caller's label as it was.
        if (!number.isEmpty())
            tableLabel = floor.isEmpty() ? number : number + QStringLiteral(" · ") + floor;
    }

    const QJsonValue items = json.value(QLatin1String("items"));
    if (readItems && items.isArray()) {
        // Collected apart, because lineOf can throw halfway and `lines` must then stay untouched.
        QList<WaiterTicketLine> read;
        for (const QJsonValue &item : items.toArray()) {
            if (item.isObject())
                read.append(lineOf(item.toObject()));
        }
        lines = read;
    }
}

} // namespace velmora::pos
