/*
 * Checks a posted order, records its header, and builds the announcement and the answer. The body
 * goes through read first, which turns it into a LanWaiterOrder or an error status; the other
 * functions take that order and do not check its fields again. Inside read, a field helper that
 * meets a wrong type throws WaiterFieldFault, which read itself catches, so the fault does not
 * reach the caller. The lines travel in the announcement alone: store does not write them.
 */
#include "core/lan/LanWaiterOrder.h"

#include "core/database/AppDatabase.h"
#include "orders/OrderVocabulary.h"
#include "core/sync/SyncJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace velmora::orders;

namespace velmora::pos {

namespace {

const QString kWaiterIdsRequired = QStringLiteral("orderId və tenantId tələb olunur");
const QString kWaiterUnnamedLine = QStringLiteral("Məhsul");

// A member of the wrong type: the request is refused whole.
struct WaiterFieldFault
{
    QString error;
};

// A missing member and a null both give none, while an empty text is kept as a value; a number is
// refused, not converted.
std::optional<QString> waiterText(const QJsonObject &body, const char *key)
{
    const QJsonValue value = body.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw WaiterFieldFault{QLatin1String(key) + QStringLiteral(" must be a text")};
    return value.toString();
}

// A number, or a text that spells one (0 when it does not).
double waiterNumber(const QJsonObject &body, const char *key)
{
    const QJsonValue value = body.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return 0.0;
    if (value.isDouble())
        return value.toDouble();
    if (!value.isString())
        throw WaiterFieldFault{QLatin1String(key) + QStringLiteral(" must be a number")};
    // The text " 12.5 " gives 12.5 and "abc" gives 0; a text that parses to infinity or
    // not-a-number becomes 0 too, so neither gets into a total or a quantity.
    bool ok = false;
    const double parsed = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0.0;
}

bool waiterHas(const QJsonObject &body, const char *key)
{
    const QJsonValue value = body.value(QLatin1String(key));
    return !value.isUndefined() && !value.isNull();
}

// Cut short, and every control or line-breaking character a blank.
QString waiterLineName(const QString &name)
{
    // Each such character is replaced by one blank, so the length after the cut stays the same;
    // DEL, the C1 controls and the Unicode line and paragraph separators count as well.
    QString cleaned = name.left(LanWaiterOrders::kMaxNameLength);
    for (QChar &c : cleaned) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return cleaned;
}

OrderNotificationItem waiterLine(const QJsonValue &value)
{
    if (!value.isObject())
        throw WaiterFieldFault{QStringLiteral("a line must be an object")};
    const QJsonObject line = value.toObject();
    const std::optional<QString> name = waiterText(line, "name");
    const std::optional<QString> productName = waiterText(line, "productName");
    // The member qty wins when both are there: qty 2 with quantity 5 gives 2, and qty 0 gives 0. A
    // null qty falls back to quantity, and with neither the result is 0.
    const double quantity =
            waiterHas(line, "qty") ? waiterNumber(line, "qty") : waiterNumber(line, "quantity");
    return {waiterLineName(name.value_or(productName.value_or(kWaiterUnnamedLine))), quantity};
}

} // namespace

namespace LanWaiterOrders {

LanWaiterRead read(const QByteArray &body, const QString &tenantId)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return {std::nullopt, 400, QStringLiteral("body is not a JSON object")};
    const QJsonObject o = document.object();
    try {
        LanWaiterOrder order;
        const std::optional<QString> orderId = waiterText(o, "orderId");
        const std::optional<QString> tenant = waiterText(o, "tenantId");
        // An empty order id is refused like a missing one, as store tells a repeated order by its
        // id.
        if (!orderId || !tenant || orderId->isEmpty())
            return {std::nullopt, 400, kWaiterIdsRequired};
        if (*tenant != tenantId)
            return {std::nullopt, 403, QStringLiteral("not this restaurant's order")};
        order.orderId = *orderId;
        order.tenantId = *tenant;
        order.orderType = waiterText(o, "orderType").value_or(orderTypeWord(OrderType::dineIn));
        order.orderNumber = waiterText(o, "orderNumber");
        order.tableId = waiterText(o, "tableId");
        order.waiterId = waiterText(o, "waiterId");
        order.waiterName = waiterText(o, "waiterName");
        order.notes = waiterText(o, "notes");
        if (waiterHas(o, "guestCount")) {
            const QJsonValue guests = o.value(QStringLiteral("guestCount"));
            // Stricter than waiterNumber: 4 passes, but 2.5, -1 and the text "4" are refused. The
            // upper bound of one million also keeps the cast to qint64 exact.
            const double count = guests.toDouble(-1);
            if (!guests.isDouble() || count != std::floor(count) || count < 0 || count > 1e6)
                throw WaiterFieldFault{QStringLiteral("guestCount must be a whole number")};
            order.guestCount = qint64(count);
        }
        order.totalAmount = waiterNumber(o, "totalAmount");
        const QJsonValue items = o.value(QStringLiteral("items"));
        if (waiterHas(o, "items")) {
            if (!items.isArray())
                throw WaiterFieldFault{QStringLiteral("items must be a list")};
            const QJsonArray lines = items.toArray();
            // The count is checked before a line is read; 200 lines pass, 201 refuse the whole
            // order.
            if (lines.size() > kMaxLines)
                throw WaiterFieldFault{QStringLiteral("at most %1 lines").arg(kMaxLines)};
            for (const QJsonValue &line : lines)
                order.items << waiterLine(line);
        }
        return {order, 200, {}};
    } catch (const WaiterFieldFault &fault) {
        return {std::nullopt, 400, fault.error};
    }
}

QCoro::Task<bool> store(AppDatabase &db, LanWaiterOrder order, QDateTime now)
{
    const OrdersTable &orders = db.orders();
    // The look-up and the insert share one transaction, so a repeated post finds the row of the
    // first and gives false, leaving that row untouched.
    co_return co_await db.transaction([orders, order, now](Session &s) {
        if (orders.count(s, orders.col(QStringLiteral("id")).eq(order.orderId)) > 0)
            return false;
        OrdersCompanion row =
                OrdersCompanion::insert(order.orderId, order.tenantId, order.orderType);
        row.orderNumber = order.orderNumber;
        row.tableId = order.tableId;
        row.waiterId = order.waiterId;
        row.waiterName = order.waiterName;
        row.guestCount = order.guestCount;
        row.notes = order.notes;
        row.totalAmount = order.totalAmount;
        row.status = orderStatusWord(OrderStatus::open);
        row.openedAt = now;
        row.isSynced = false;
        orders.insert(s, row);
        return true;
    });
}

// Takes the order's own id, so the notification and the stored row can be matched; giving the same
// now to store and to this function makes openedAt and receivedAt equal.
QrOrderNotification announcement(const LanWaiterOrder &order, const QDateTime &now)
{
    QrOrderNotification n;
    n.id = order.orderId;
    n.orderNumber = order.orderNumber.value_or(QString());
    n.tableId = order.tableId;
    n.totalAmount = order.totalAmount;
    n.receivedAt = now;
    n.source = QStringLiteral("WAITER");
    n.items = order.items;
    n.status = orderStatusWord(OrderStatus::open);
    n.isRead = false;
    n.kind = QStringLiteral("order");
    n.waiterId = order.waiterId;
    n.waiterName = order.waiterName;
    return n;
}

// Built from the order alone, so it reads the same whether store inserted the order or found it
// already there.
QByteArray reply(const LanWaiterOrder &order)
{
    return SyncJson()
            .boolean(QStringLiteral("ok"), true)
            .text(QStringLiteral("orderId"), order.orderId)
            .text(QStringLiteral("orderNumber"), order.orderNumber.value_or(QString()))
            .bytes();
}

} // namespace LanWaiterOrders

} // namespace velmora::pos
