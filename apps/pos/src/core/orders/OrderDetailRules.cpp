/*
 * Turns an order, its lines and the server's copy of it into what the order detail shows and
 * permits: kitchen batches, waiting times, money rows, labels, enabled actions, deleted lines and
 * the next step towards payment. The functions keep no state and change nothing; the current time,
 * user and server copy are handed in, so the same input gives the same answer. The exact words for
 * paid and void, tested in one helper, switch most of the detail from live to final.
 */
#include "core/orders/OrderDetailRules.h"

#include "core/auth/AuthState.h"
#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "core/orders/OpenTablesBoard.h"
#include "orders/OrderVocabulary.h"
#include "orders/OrderTypeLabel.h"
#include "platform/i18n/keys/ops.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QMap>
#include <QSet>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

namespace {

// Cuts the seconds off in local time: 18:05:10 and 18:05:50 both become 18:05, which makes them
// one batch.
QDateTime minuteOf(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()));
}

bool isFinal(const QString &status)
{
    return status == orderStatusWord(OrderStatus::paid)
            || status == orderStatusWord(OrderStatus::voided);
}

QString hourMinute(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

// A record's "itemId" as text, as the server's and the local ids compare.
QString itemIdText(const QJsonObject &record)
{
    // Number ids are written with up to 17 significant digits, enough to keep different doubles
    // apart, and 42 still reads "42", so it equals the text id "42".
    const QJsonValue id = record.value(QStringLiteral("itemId"));
    if (id.isString())
        return id.toString();
    if (id.isDouble())
        return QString::number(id.toDouble(), 'g', 17);
    if (id.isBool())
        return id.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QStringLiteral("null");
}

// Takes a number or a number written as text: 12.5 and "12.50" both give 12.5. A missing, null or
// unreadable value counts as 0.
double jsonAmount(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double parsed = value.toString().toDouble(&ok);
    return ok ? parsed : 0.0;
}

} // namespace

// Lines sent at 18:05:10 and 18:05:50 form batch 1, one sent at 18:07 forms batch 2. A line
// without a sent time is placed by when it was created, so it still appears.
QList<KitchenBatch> kitchenBatches(const QList<OrderItemEntity> &lines)
{
    QMap<QDateTime, KitchenBatch> byMinute;
    for (const OrderItemEntity &line : lines) {
        const QDateTime minute = minuteOf(line.sentAt().value_or(line.createdAt()));
        KitchenBatch &batch = byMinute[minute];
        // The first line that falls into a minute sets the batch's time and whether it counts as
        // sent; later ones only join its list.
        if (batch.lines.isEmpty()) {
            batch.minute = minute;
            batch.sent = line.sentAt().has_value();
        }
        batch.lines.append(line);
    }
    // QMap keeps its keys sorted, so the batches come out from oldest to newest and can be
    // numbered by position, starting at 1. The numbers are not stored: a line added in an earlier
    // minute shifts those after it.
    QList<KitchenBatch> batches = byMinute.values();
    for (qsizetype i = 0; i < batches.size(); ++i)
        batches[i].number = int(i + 1);
    return batches;
}

QString kitchenBatchLabel(const KitchenBatch &batch)
{
    // Each arg() fills the lowest place marker left, so translations receive the number, the time
    // and the line count in that order. The unsent text gets no time.
    if (batch.sent) {
        return t(tr::opsBatchSent)
                .arg(batch.number)
                .arg(batch.minute.toString(QStringLiteral("HH:mm")))
                .arg(batch.lines.size());
    }
    return t(tr::opsBatchUnsent).arg(batch.number).arg(batch.lines.size());
}

// None for a line that neither has a sent time nor the sent status.
std::optional<SentInfo> sentInfo(const OrderItemEntity &line, const QString &orderStatus,
                                 const QDateTime &now)
{
    std::optional<QDateTime> time = line.sentAt();
    // A line marked sent without a time falls back to its creation time, so the wait shown can
    // only be as exact as that.
    if (!time && line.status() == orderLineStatusWord(OrderLineStatus::sent))
        time = line.createdAt();
    if (!time)
        return std::nullopt;
    const QString clock = QStringLiteral("🕐 ");
    // On a paid or void order nobody waits any more: only the clock time is shown and the flag
    // stays false.
    if (isFinal(orderStatus))
        return SentInfo{clock + t(tr::opsSentAt).arg(hourMinute(*time)), false};
    // Whole minutes, rounded down: 59 seconds give 0 and read as "just now", as does a time
    // slightly in the future. 29:59 gives 29 and is not yet flagged; 30:00 is.
    const qint64 minutes = time->msecsTo(now) / 60000;
    const QString waited = minutes >= 1 ? t(tr::opsWaitingMinutes).arg(minutes) : t(tr::opsJustNow);
    return SentInfo{clock + hourMinute(*time) + QStringLiteral(" · ") + waited, minutes >= 30};
}

// Builds the rows from top to bottom out of the order's stored amounts; nothing is recalculated.
// Subtotal, divider and total are always there, the others only when their amount is above zero.
QList<MoneyRow> moneyRows(const OrderEntity &order)
{
    using Kind = MoneyRow::Kind;
    QList<MoneyRow> rows;
    rows.append({Kind::subtotal, t(tr::opsSubtotal), moneyText(order.subtotal())});
    if (order.discountAmount() > 0)
        rows.append({Kind::discount, t(tr::opsDiscount),
                     QStringLiteral("-") + moneyText(order.discountAmount())});
    if (order.vatAmount() > 0)
        rows.append({Kind::vat, t(tr::opsVat), moneyText(order.vatAmount())});
    if (order.serviceCharge() > 0)
        rows.append(
                {Kind::serviceCharge, t(tr::opsServiceCharge), moneyText(order.serviceCharge())});
    // The fee is part of the total, so the rows above it add up to it.
    if (order.deliveryFee() > 0)
        rows.append({Kind::deliveryFee, t(tr::opsDelivery), moneyText(order.deliveryFee())});
    rows.append({Kind::divider, {}, {}});
    rows.append({Kind::total, t(tr::opsGrandTotal), moneyText(order.totalAmount())});
    if (order.paidAmount() > 0)
        rows.append({Kind::paid, t(tr::opsPaid), moneyText(order.paidAmount())});
    // Total 39.60 with 10.00 paid gives a remainder of 29.60. A void order owes nothing, so it
    // gets no such row, nor does one paid in full or overpaid.
    if (order.totalAmount() > order.paidAmount()
        && order.status() != orderStatusWord(OrderStatus::voided))
        rows.append({Kind::remainder, t(tr::opsRemainder),
                     moneyText(order.totalAmount() - order.paidAmount())});
    return rows;
}

// A code the vocabulary does not know, or one without a label of its own here, is shown as it was
// stored, so a payment never appears without a name.
QString paymentMethodLabel(const QString &method)
{
    const std::optional<PaymentMethod> known = paymentMethodFromCode(method);
    if (!known)
        return method;
    switch (*known) {
    case PaymentMethod::cash: return QStringLiteral("💵 ") + t(tr::opsMethodCash);
    case PaymentMethod::card: return QStringLiteral("💳 ") + t(tr::opsMethodCard);
    case PaymentMethod::azSmart: return QStringLiteral("🏪 AzSmart");
    case PaymentMethod::m10: return QStringLiteral("📱 m10");
    case PaymentMethod::million: return QStringLiteral("💸 Million");
    case PaymentMethod::birKart: return QStringLiteral("🏦 BirKart");
    case PaymentMethod::kapitalPay: return QStringLiteral("🅿️ Kapital Pay");
    case PaymentMethod::applePay: return QStringLiteral("🍎 Apple Pay");
    case PaymentMethod::googlePay: return QStringLiteral("G Google Pay");
    case PaymentMethod::pashaBank: break;
    }
    return method;
}

// mid(1) drops the "#" that orderReference puts first, so order number 42 reads "42" after the
// prefix.
QString orderDetailTitle(const OrderEntity &order)
{
    return t(tr::opsOrderTitlePrefix) + QLatin1Char(' ') + orderReference(order, 8).mid(1);
}

QString attachedOrderLabel(const OrderEntity &order)
{
    return orderReference(order, 6) + QStringLiteral(" · ")
            + labelWithChannel(orderTypeLabel(order.orderType()), order.salesChannelName());
}

// Never below zero, so an overpaid order has nothing left to pay.
double remainderOf(const OrderEntity &order)
{
    return std::max(0.0, order.totalAmount() - order.paidAmount());
}

// Works out what the detail offers from the order's status, its amounts, the number of payments
// and the user's rights.
DetailActions detailActions(const OrderEntity &order, int paymentCount, const AuthState &auth)
{
    const QString status = order.status();
    const bool final = isFinal(status);
    DetailActions actions;
    actions.typeChange = !final;
    // Kept apart from payAllowed: the pay area depends on the order alone, the permission on the
    // user alone, so the view can tell the two cases apart.
    actions.payArea = !final && order.totalAmount() > order.paidAmount();
    actions.payAllowed = auth.canAcceptPayment();
    // The kitchen steps follow one another: "ready" is offered only while preparing, "served" only
    // once ready.
    actions.ready = status == orderStatusWord(OrderStatus::preparing);
    actions.served = status == orderStatusWord(OrderStatus::ready);
    actions.addItems = !final;
    // Any order with payments: an open one must be refunded before it can be voided.
    actions.refund =
            auth.isManager() && status != orderStatusWord(OrderStatus::voided) && paymentCount > 0;
    // Offered even when something is paid; OrderCancellations::voidOrder then answers that the
    // refund comes first.
    actions.voidOrder = auth.isManager() && !final;
    actions.deleteLines = !final && maySendOrders(auth);
    return actions;
}

// Gives local deletion rows the member names that mergeDeletedLines and the server's
// "deletedItems" use, so both sources can share one list.
QList<QJsonObject> deletedLineRecords(const QList<OrderItemDeletion> &local)
{
    QList<QJsonObject> records;
    for (const OrderItemDeletion &row : local) {
        QJsonObject record{{QStringLiteral("itemId"), row.id()},
                           {QStringLiteral("productName"), row.productName()},
                           {QStringLiteral("quantity"), row.quantity()},
                           {QStringLiteral("unitPrice"), row.unitPrice()},
                           {QStringLiteral("totalAmount"), row.totalAmount()},
                           {QStringLiteral("reason"), row.reason()}};
        // An unknown actor is written as an explicit null, so the member is present in each
        // record.
        record.insert(QStringLiteral("actorName"),
                      row.actorName() ? QJsonValue(*row.actorName()) : QJsonValue());
        records.append(record);
    }
    return records;
}

// Held records stay first and win over a server record with the same id; new ones are appended in
// the server's order. Held ids 1 and 2 with server ids 2 and 3 give 1, 2, 3. Without a
// "deletedItems" array the held list comes back unchanged.
QList<QJsonObject> mergeDeletedLines(const QList<QJsonObject> &held, const QJsonObject &serverOrder)
{
    const QJsonValue list = serverOrder.value(QStringLiteral("deletedItems"));
    if (!list.isArray())
        return held;
    QSet<QString> known;
    for (const QJsonObject &record : held)
        known.insert(itemIdText(record));
    QList<QJsonObject> merged = held;
    for (const QJsonValue &entry : list.toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject record = entry.toObject();
        const QString id = itemIdText(record);
        if (known.contains(id))
            continue;
        // Added at once, so a record the server lists twice is also taken only once.
        known.insert(id);
        merged.append(record);
    }
    return merged;
}

// Decides what happens before the payment opens. Without a server copy the local order is used, so
// payment still works offline.
PayStep payStepFor(const OrderEntity &local, const std::optional<QJsonObject> &server)
{
    if (!server)
        return PayStep::openOnLocal;
    const QString status = server->value(QStringLiteral("status")).toString();
    if (isFinal(status))
        return PayStep::paidElsewhere;
    const double serverTotal = jsonAmount(*server, "totalAmount");
    const double serverPaid = jsonAmount(*server, "paidAmount");
    // A total of 0 is left out, because nothing paid would already cover it and a new or
    // unreadable order would pass as paid.
    if (serverTotal > 0 && Money::covers(serverPaid, serverTotal))
        return PayStep::paidElsewhere;
    // Server paid 10.00 and local 0.00 means another payment is not known here yet, so the order
    // is pulled first. Both sides are rounded, so a tiny floating-point difference does not cause
    // a pull.
    if (Money::round(serverPaid) > Money::round(local.paidAmount()))
        return PayStep::pullThenOpen;
    return PayStep::openOnLocal;
}

} // namespace velmora::pos
