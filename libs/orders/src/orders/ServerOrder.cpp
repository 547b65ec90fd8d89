/*
 * Builds order records from the server's JSON. serverOrderList takes the elements out of a reply,
 * and ServerOrder::fromJson turns one object into an order, passing its items and payments to
 * lineFromJson and paymentFromJson. Each of these reads through a Fields object, which throws
 * DataFormatError when a text or whole number has the wrong type. Amounts and times are lenient
 * instead: an unreadable amount becomes 0 and an unreadable time becomes none. Lines and payments
 * that lack essential fields are left out without failing the order.
 */
#include "orders/ServerOrder.h"

#include "platform/api/ApiException.h"
#include "orders/SqlValue.h"
#include "orders/ServerNumber.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

using namespace velmora::platform;

namespace velmora::orders {

namespace {

// Reads the fields of one JSON object and names the object in its failures.
class Fields
{
public:
    Fields(const QJsonObject &json, QString what)
        : m_json(json)
        , m_what(std::move(what))
    {
    }

    bool has(const char *key) const
    {
        const QJsonValue value = m_json.value(QLatin1String(key));
        return !value.isUndefined() && !value.isNull();
    }

    // Absent and null both mean none, but a value of another type, such as the number 5, throws
    // instead of being converted.
    std::optional<QString> text(const char *key) const
    {
        const QJsonValue value = m_json.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString())
            fail(key, "is not text");
        return value.toString();
    }

    QString textOr(const char *key, const QString &fallback) const
    {
        return text(key).value_or(fallback);
    }

    // Absent and null fail here too. Empty text passes, which is why fromJson checks the order id
    // for emptiness itself.
    QString requiredText(const char *key) const
    {
        const QJsonValue value = m_json.value(QLatin1String(key));
        if (!value.isString())
            fail(key, "is not text");
        return value.toString();
    }

    std::optional<qint64> wholeNumber(const char *key) const
    {
        const QJsonValue value = m_json.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        // Any other type becomes NaN and is rejected by the isDouble test below: 4 passes, while
        // 2.5 and the text "4" throw.
        const double number = value.toDouble(std::nan(""));
        // Within the range a double holds exactly.
        if (!value.isDouble() || number != std::trunc(number) || std::fabs(number) > 9.0e15)
            fail(key, "is not a whole number");
        return qint64(number);
    }

    double amount(const char *key) const { return serverAmount(m_json.value(QLatin1String(key))); }

    std::optional<QDateTime> dateTime(const char *key) const
    {
        return serverDateTime(m_json.value(QLatin1String(key)));
    }

    QJsonValue value(const char *key) const { return m_json.value(QLatin1String(key)); }

private:
    [[noreturn]] void fail(const char *key, const char *problem) const
    {
        // The multi-argument arg fills all three markers in one pass, so a percent sign inside an
        // id is not taken for a marker. Nothing in the callers here catches the error, so one bad
        // field ends the reading of the whole order.
        throw DataFormatError(QStringLiteral("%1: \"%2\" %3")
                                      .arg(m_what, QLatin1String(key), QLatin1String(problem))
                                      .toStdString());
    }

    // Held by reference, so the JSON object must outlive this reader; the functions below keep it
    // as a local over their own parameter.
    const QJsonObject &m_json;
    QString m_what;
};

// Text passes through unchanged, while an array or object becomes compact JSON: [1, 2] gives
// "[1,2]". Numbers, truth values and null give none.
std::optional<QString> modifiersTextOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return std::nullopt;
}

std::optional<ServerOrderLine> lineFromJson(const QJsonObject &json, const QString &orderId)
{
    const Fields f(json,
                   QStringLiteral("order %1, line %2")
                           .arg(orderId, json.value(QLatin1String("id")).toVariant().toString()));
    const std::optional<QString> id = f.text("id");
    const std::optional<QString> productId = f.text("productId");
    ServerOrderLine line;
    line.clientItemId = f.text("clientItemId");
    line.productName = f.textOr("productName", QStringLiteral("Məhsul"));
    line.categoryName = f.text("categoryName");
    line.quantity = f.amount("quantity");
    line.unitPrice = f.amount("unitPrice");
    line.totalAmount = f.amount("totalAmount");
    line.discountPercent = f.amount("discountPercent");
    line.discountAmount = f.amount("discountAmount");
    line.vatRate = f.amount("vatRate");
    line.status = f.textOr("status", QStringLiteral("NEW"));
    // A missing or null modifiers falls back to modifiersData; an empty array counts as present
    // and gives "[]".
    line.modifiersJson =
            modifiersTextOf(f.has("modifiers") ? f.value("modifiers") : f.value("modifiersData"));
    line.notes = f.text("notes");
    line.kitchenId = f.text("kitchenId");
    line.sentAt = f.dateTime("sentAt");
    line.createdAt = f.dateTime("createdAt");
    // Tested after the other fields are read, so a field of the wrong type throws even in a line
    // that would be dropped here. An empty productId drops the line, but an empty id does not.
    if (!id || !productId || productId->isEmpty())
        return std::nullopt;
    line.id = *id;
    line.productId = *productId;
    return line;
}

std::optional<ServerPayment> paymentFromJson(const QJsonObject &json, const QString &orderId)
{
    const Fields f(json,
                   QStringLiteral("order %1, payment %2")
                           .arg(orderId, json.value(QLatin1String("id")).toVariant().toString()));
    ServerPayment payment;
    const std::optional<QString> id = f.text("id");
    payment.amount = f.amount("amount");
    payment.method = f.textOr("method", QStringLiteral("CASH"));
    payment.reference = f.text("reference");
    payment.notes = f.text("notes");
    payment.paidByName = f.text("paidByName");
    payment.clientPaymentId = f.text("clientPaymentId");
    // Any refundedAt other than null marks the refund, even if it is not a readable time.
    payment.refunded = f.has("refundedAt");
    // An unreadable amount has already become 0, so it is dropped here along with zero and
    // negative ones.
    if (!id || payment.amount <= 0)
        return std::nullopt;
    payment.id = *id;
    return payment;
}

} // namespace

double serverAmount(const QJsonValue &value)
{
    return serverNumber(value).value_or(0);
}

std::optional<QDateTime> serverDateTime(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // Rebuilt from whole seconds in UTC, so a fraction of a second in the text does not survive.
    return QDateTime::fromSecsSinceEpoch(SqlValue::secondsOf(parsed), Qt::UTC);
}

ServerOrder ServerOrder::fromJson(const QJsonObject &json)
{
    const Fields f(
            json,
            QStringLiteral("order %1").arg(json.value(QLatin1String("id")).toVariant().toString()));
    ServerOrder order;
    order.id = f.requiredText("id");
    if (order.id.isEmpty())
        throw DataFormatError("a listed order has an empty \"id\"");
    order.tenantId = f.requiredText("tenantId");
    order.status = f.textOr("status", QStringLiteral("OPEN"));
    order.tableId = f.text("tableId");
    order.clientOrderId = f.text("clientOrderId");
    order.orderNumber = f.text("orderNumber");
    order.orderType = f.textOr("orderType", QStringLiteral("DINE_IN"));
    order.salesChannelId = f.text("salesChannelId");
    order.salesChannelName = f.text("salesChannelName");
    order.customerId = f.text("customerId");
    order.guestCount = f.wholeNumber("guestCount");
    order.waiterId = f.text("waiterId");
    order.cashierId = f.text("cashierId");
    order.waiterName = f.text("waiterName");
    order.subtotal = f.amount("subtotal");
    order.discountAmount = f.amount("discountAmount");
    order.vatAmount = f.amount("vatAmount");
    order.serviceCharge = f.amount("serviceCharge");
    // Assigned only when the server sent a fee, unlike the other amounts, which become 0 when
    // absent.
    if (const QJsonValue fee = f.value("deliveryFee"); !fee.isUndefined() && !fee.isNull())
        order.deliveryFee = f.amount("deliveryFee");
    order.totalAmount = f.amount("totalAmount");
    order.paidAmount = f.amount("paidAmount");
    order.tipAmount = f.amount("tipAmount");
    order.notes = f.text("notes");
    order.openedAt = f.dateTime("openedAt");

    // An empty array assigns an empty list, while missing items leave order.lines unassigned.
    if (const QJsonValue items = f.value("items"); items.isArray()) {
        QList<ServerOrderLine> lines;
        for (const QJsonValue &item : items.toArray()) {
            // Stays empty for an element that is not an object or that lineFromJson drops; either
            // way the order is marked incomplete.
            std::optional<ServerOrderLine> line;
            if (item.isObject())
                line = lineFromJson(item.toObject(), order.id);
            if (line)
                lines << *line;
            else
                order.linesComplete = false;
        }
        order.lines = lines;
    }
    if (const QJsonValue payments = f.value("payments"); payments.isArray()) {
        QList<ServerPayment> list;
        for (const QJsonValue &element : payments.toArray()) {
            if (!element.isObject())
                continue;
            if (std::optional<ServerPayment> payment =
                        paymentFromJson(element.toObject(), order.id))
                list << *payment;
        }
        order.payments = list;
    }
    return order;
}

QList<QJsonValue> serverOrderList(const QJsonValue &reply)
{
    // Accepts a bare array or an object holding one under "data"; any other reply gives an empty
    // list, not a failure. The elements are not checked, so they may be something other than
    // objects.
    QJsonArray list;
    if (reply.isArray())
        list = reply.toArray();
    else if (reply.isObject() && reply.toObject().value(QLatin1String("data")).isArray())
        list = reply.toObject().value(QLatin1String("data")).toArray();
    return QList<QJsonValue>(list.begin(), list.end());
}

} // namespace velmora::orders
