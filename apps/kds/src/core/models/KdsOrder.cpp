/*
 * Turns the server's JSON into order, line and kitchen records, and answers the time and
 * kitchen-filter questions asked of an order. The readers use small helpers that return a value or
 * throw OrderParseError; nothing here catches it, so one bad field in a line ends the reading of
 * its whole order. Quantity, modifiers and dates are lenient and fall back instead of throwing.
 * The time methods take `now` from the caller and keep nothing, so the same `now` gives the same
 * answer.
 */
#include "core/models/KdsOrder.h"

#include <QJsonArray>

#include <cmath>

using namespace velmora::orders;

namespace velmora::kds {

namespace {

[[noreturn]] void refuse(const QString &what)
{
    throw OrderParseError(what.toStdString());
}

// QJsonObject::value gives undefined for a missing key, so a missing key and an explicit null
// count as the same thing.
bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// An empty text passes; a missing key, a null or a number throws.
QString requiredText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        refuse(QStringLiteral("\"%1\" must be a text").arg(key));
    return value.toString();
}

std::optional<QString> optionalText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (absent(value))
        return std::nullopt;
    if (!value.isString())
        refuse(QStringLiteral("\"%1\" must be a text when present").arg(key));
    return value.toString();
}

// The stages a paid order's "kitchenStatus" may name; the words of the order's
// end are not stages.
bool isKitchenStage(std::optional<OrderStatus> status)
{
    return status && isOpen(*status);
}

// The fallback replaces only a missing or null field: an empty text is kept, and a wrong type
// still throws from optionalText.
QString textOr(const QJsonObject &json, const QString &key, const QString &fallback)
{
    return optionalText(json, key).value_or(fallback);
}

// Never throws: " 2.5 " gives 2.5, while "abc" and "inf" give 1. Zero and negative numbers pass
// unchanged.
double quantityOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(parsed))
            return parsed;
    }
    return 1;
}

// Entries may be plain texts or objects with a "name"; other kinds are passed over. ["no onion",
// {"name": "extra cheese"}, 7] gives two names.
QStringList modifiersOf(const QJsonValue &value)
{
    QStringList names;
    if (!value.isArray())
        return names;
    for (const QJsonValue &entry : value.toArray()) {
        if (entry.isString()) {
            names.append(entry.toString());
        } else if (entry.isObject()) {
            const QJsonValue name = entry.toObject().value(QStringLiteral("name"));
            if (name.isString() && !name.toString().isEmpty())
                names.append(name.toString());
        }
    }
    return names;
}

} // namespace

Clock systemClock()
{
    // In UTC: a board works out every card's waiting time several times a
    // second, and a difference against a local time asks the C library for
    // the zone (a look at /etc/localtime) at each one. What shows a time of
    // day turns it into local time itself.
    return [] { return QDateTime::currentDateTimeUtc(); };
}

KdsOrderItem KdsOrderItem::fromJson(const QJsonObject &json)
{
    // The line's id is not kept, but a line whose id is not a text is not one
    // of the server's lines.
    optionalText(json, QStringLiteral("id"));
    KdsOrderItem item;
    item.productName = textOr(json, QStringLiteral("productName"), QString());
    item.kitchenId = optionalText(json, QStringLiteral("kitchenId"));
    item.categoryName = optionalText(json, QStringLiteral("categoryName"));
    const QJsonValue quantity = json.value(QStringLiteral("quantity"));
    item.quantity = absent(quantity) ? 1 : quantityOf(quantity);
    item.status = textOr(json, QStringLiteral("status"), QStringLiteral("NEW"));
    item.modifiers = modifiersOf(json.value(QStringLiteral("modifiers")));
    item.notes = optionalText(json, QStringLiteral("notes"));
    return item;
}

Kitchen Kitchen::fromJson(const QJsonObject &json)
{
    Kitchen kitchen;
    kitchen.id = requiredText(json, QStringLiteral("id"));
    // The record's own default name is the fallback, so that default is written in one place only.
    kitchen.name = textOr(json, QStringLiteral("name"), kitchen.name);
    return kitchen;
}

// Never throws; the caller decides what none means: fromJson puts `now` for "openedAt" and leaves
// "preparedAt" empty. A time of 12:00 at +04:00 is kept as 08:00 UTC.
std::optional<QDateTime> KdsOrder::parseDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    // The same instant, kept in UTC: a time without a zone is read as local
    // once here rather than at every difference the board works out.
    return parsed.toUTC();
}

KdsOrder KdsOrder::fromJson(const QJsonObject &json, const QDateTime &now)
{
    KdsOrder order;
    order.id = requiredText(json, QStringLiteral("id"));
    order.status = orderStatusFromWord(requiredText(json, QStringLiteral("status")));
    // Payment and kitchen stage are split here. A paid order whose "kitchenStatus" says preparing
    // ends as paid with status preparing; if the field is missing, or names a cancelled order or
    // an unknown word, the status stays paid.
    if (order.status == OrderStatus::paid) {
        order.paid = true;
        const std::optional<QString> stage = optionalText(json, QStringLiteral("kitchenStatus"));
        const std::optional<OrderStatus> kitchenStage =
                stage ? orderStatusFromWord(*stage) : std::nullopt;
        if (isKitchenStage(kitchenStage))
            order.status = kitchenStage;
    }
    order.orderNumber = textOr(json, QStringLiteral("orderNumber"), QString());
    // Assigned only when the field is there: a missing type keeps the record's dine-in default,
    // while an unknown word replaces it with none.
    if (const std::optional<QString> type = optionalText(json, QStringLiteral("orderType")))
        order.orderType = orderTypeFromWord(*type);
    order.openedAt = parseDate(json.value(QStringLiteral("openedAt"))).value_or(now);
    order.preparedAt = parseDate(json.value(QStringLiteral("preparedAt")));

    const QJsonValue items = json.value(QStringLiteral("items"));
    if (!absent(items)) {
        if (!items.isArray())
            refuse(QStringLiteral("\"items\" must be a list"));
        // An entry that is not an object is skipped, but an object that breaks a rule throws and
        // takes the whole order with it.
        for (const QJsonValue &entry : items.toArray())
            if (entry.isObject())
                order.items.append(KdsOrderItem::fromJson(entry.toObject()));
    }

    const QJsonValue table = json.value(QStringLiteral("table"));
    if (!absent(table)) {
        if (!table.isObject())
            refuse(QStringLiteral("\"table\" must be a map"));
        // Texts only: a table number sent as a JSON number refuses the order.
        order.tableNumber = optionalText(table.toObject(), QStringLiteral("number"));
        order.tableId = optionalText(table.toObject(), QStringLiteral("id"));
    }
    order.waiterName = optionalText(json, QStringLiteral("waiterName"));
    order.notes = optionalText(json, QStringLiteral("notes"));

    const QJsonValue guests = json.value(QStringLiteral("guestCount"));
    if (!absent(guests)) {
        if (!guests.isDouble() || !std::isfinite(guests.toDouble()))
            refuse(QStringLiteral("\"guestCount\" must be a number"));
        // Fractions are cut, so 2.9 guests become 2. The bound of 1e9 lies below the largest
        // 32-bit int, which keeps the cast defined; converting a double that does not fit an int
        // is undefined behaviour.
        const double truncated = std::trunc(guests.toDouble());
        if (std::abs(truncated) > 1e9)
            refuse(QStringLiteral("\"guestCount\" is out of range"));
        order.guestCount = static_cast<int>(truncated);
    }
    const QJsonValue pending = json.value(QStringLiteral("pendingAccept"));
    // Only a JSON true counts; the text "true" or the number 1 reads as false and does not throw.
    order.pendingAccept = pending.isBool() && pending.toBool();
    return order;
}

// None means "keep", so this cannot clear a status back to none. An empty list, by contrast, does
// replace the lines. `paid` and the other fields carry over.
KdsOrder KdsOrder::copyWith(std::optional<QList<KdsOrderItem>> newItems,
                            std::optional<OrderStatus> newStatus) const
{
    KdsOrder copy = *this;
    if (newItems)
        copy.items = std::move(*newItems);
    if (newStatus)
        copy.status = newStatus;
    return copy;
}

std::chrono::milliseconds KdsOrder::elapsed(const QDateTime &now) const
{
    // msecsTo gives 0 when either time is invalid, so a record built without an opening time
    // counts as just opened.
    return std::chrono::milliseconds(openedAt.msecsTo(now));
}

UrgencyLevel KdsOrder::urgency(const QDateTime &now) const
{
    // Waiting stops mattering once the food is ready. A paid order of unknown stage, or one
    // without a status, still ages below.
    if (status == OrderStatus::ready || status == OrderStatus::served)
        return UrgencyLevel::none;
    // Whole minutes, truncated towards zero.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(elapsed(now)).count();
    // 4 min 59 s counts as 4 and is normal, 5 min is warning, 10 min is critical. An opening time
    // in the future gives zero or a negative count, which is normal too.
    if (minutes < 5)
        return UrgencyLevel::normal;
    if (minutes < 10)
        return UrgencyLevel::warning;
    return UrgencyLevel::critical;
}

bool KdsOrder::isDelayed(const QDateTime &now) const
{
    // 14 min 59 s truncates to 14 and is not yet delayed. Ready and served orders count here,
    // although urgency gives them none.
    return std::chrono::duration_cast<std::chrono::minutes>(elapsed(now)).count() >= 15;
}

bool KdsOrder::matchesKitchen(const std::optional<QString> &kitchenId) const
{
    if (!kitchenId)
        return true;
    // One matching line is enough. The filter holds a value by now, so a line without a kitchen
    // never matches, and neither does an order without lines.
    for (const KdsOrderItem &item : items)
        if (item.kitchenId == kitchenId)
            return true;
    return false;
}

} // namespace velmora::kds
