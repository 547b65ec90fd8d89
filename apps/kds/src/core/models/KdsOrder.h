#pragma once

#include "orders/OrderVocabulary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace velmora::kds {

// "Now" as the records and the board see it; tests step their own.
using Clock = std::function<QDateTime()>;
Clock systemClock();

// A server record that cannot be read: a required field is missing or has the
// wrong type. One bad line fails its whole order; the caller decides what that
// means (a list skips the order, an event is ignored).
class OrderParseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class UrgencyLevel { none, normal, warning, critical };

// One line of an order as the kitchen reads it.
struct KdsOrderItem
{
    QString productName;
    std::optional<QString> kitchenId; // the production kitchen that makes it
    std::optional<QString> categoryName;
    double quantity = 1;
    QString status = QStringLiteral("NEW");
    QStringList modifiers;
    std::optional<QString> notes;

    // Strict: a present field of the wrong type throws OrderParseError.
    static KdsOrderItem fromJson(const QJsonObject &json);
    bool operator==(const KdsOrderItem &) const = default;
};

// A production kitchen, for the board's kitchen filter.
struct Kitchen
{
    QString id;
    QString name = QStringLiteral("—");

    static Kitchen fromJson(const QJsonObject &json);
    bool operator==(const Kitchen &) const = default;
};

// An order as the kitchen board shows it; the same reader serves the order
// list, a status change's answer and a realtime event. An immutable value: a
// change is a new record (copyWith).
struct KdsOrder
{
    QString id;
    QString orderNumber;
    // The kitchen's stage (open to served) or the order's end (void,
    // cancelled). A paid order's stage comes from its "kitchenStatus"; a server
    // that does not send one leaves `paid` here, its stage unknown. None for a
    // word outside the order vocabulary (read exactly, as the server writes
    // them): such an order stays on the board as an active card whose button
    // moves it nowhere, and no tab but "all" counts it.
    std::optional<velmora::orders::OrderStatus> status;
    // The bill is paid. Payment ends the order for the till, not for the
    // kitchen: the card stays until it is served.
    bool paid = false;
    // Dine-in when the server sends none; none for a word outside the
    // vocabulary, which the card shows like an order without a place.
    std::optional<velmora::orders::OrderType> orderType = velmora::orders::OrderType::dineIn;
    QDateTime openedAt;
    std::optional<QDateTime> preparedAt;
    QList<KdsOrderItem> items;
    std::optional<QString> tableNumber;
    std::optional<QString> tableId;
    std::optional<QString> waiterName;
    std::optional<QString> notes;
    std::optional<int> guestCount;
    // Placed from outside and not yet accepted at a terminal: never on the board.
    bool pendingAccept = false;

    // Strict (see OrderParseError). A missing or unreadable "openedAt" is `now`,
    // so such an order starts at 0 minutes.
    static KdsOrder fromJson(const QJsonObject &json, const QDateTime &now);
    // A date-time text (with a zone or offset: that instant; without: local
    // time); anything else, or a text that does not parse, gives none.
    static std::optional<QDateTime> parseDate(const QJsonValue &value);

    KdsOrder copyWith(std::optional<QList<KdsOrderItem>> newItems,
                      std::optional<velmora::orders::OrderStatus> newStatus = std::nullopt) const;

    // Negative for an order opened in the future.
    std::chrono::milliseconds elapsed(const QDateTime &now) const;
    UrgencyLevel urgency(const QDateTime &now) const;
    // 15 whole minutes or more, whatever the status.
    bool isDelayed(const QDateTime &now) const;
    // No kitchen: every order; else an order with a line of that kitchen.
    bool matchesKitchen(const std::optional<QString> &kitchenId) const;

    bool operator==(const KdsOrder &) const = default;
};

} // namespace velmora::kds
