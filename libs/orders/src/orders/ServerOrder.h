#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::orders {

// The server's form of an open order, as GET "/orders/open" lists it and the
// open-orders pull reads it. Text fields must hold text (or be absent or
// null), whole numbers integers; amounts follow the number rule
// (serverAmount). fromJson throws DataFormatError when a field has another
// kind, or when "id" is not non-empty text or "tenantId" not text: such an
// order is skipped.

// A number taken as it is; any other value turned into text and read as a
// decimal ("12.50" gives 12.5); what cannot be read, absence included, is 0.
// Never NaN or infinite.
double serverAmount(const QJsonValue &value);

// An ISO-8601 date-time text in whole seconds (as the store keeps times);
// none when absent or unreadable.
std::optional<QDateTime> serverDateTime(const QJsonValue &value);

struct ServerOrderLine
{
    QString id;
    std::optional<QString> clientItemId;
    QString productId;
    QString productName; // "Məhsul" when absent
    std::optional<QString> categoryName;
    double quantity = 0;
    double unitPrice = 0;
    double totalAmount = 0;
    double discountPercent = 0;
    double discountAmount = 0;
    double vatRate = 0;
    QString status; // "NEW" when absent
    // "modifiers", else "modifiersData": text unchanged, a list or map as its
    // JSON text; none otherwise.
    std::optional<QString> modifiersJson;
    std::optional<QString> notes;
    std::optional<QString> kitchenId;
    std::optional<QDateTime> sentAt;
    std::optional<QDateTime> createdAt;
};

struct ServerPayment
{
    QString id;
    double amount = 0;
    QString method; // "CASH" when absent
    std::optional<QString> reference;
    std::optional<QString> notes;
    std::optional<QString> paidByName;
    std::optional<QString> clientPaymentId; // the id the terminal that took it gave it
    bool refunded = false;                  // "refundedAt" is set: the money was given back
};

struct ServerOrder
{
    QString id;
    QString tenantId;
    QString status; // "OPEN" when absent
    std::optional<QString> tableId;
    std::optional<QString> clientOrderId;
    std::optional<QString> orderNumber;
    QString orderType; // "DINE_IN" when absent
    std::optional<QString> salesChannelId;
    std::optional<QString> salesChannelName;
    std::optional<QString> customerId;
    std::optional<qint64> guestCount;
    std::optional<QString> waiterId;
    std::optional<QString> cashierId;
    std::optional<QString> waiterName; // none: absent or null
    double subtotal = 0;
    double discountAmount = 0;
    double vatAmount = 0;
    double serviceCharge = 0;
    // None when the server leaves it out: the stored fee is then kept.
    std::optional<double> deliveryFee;
    double totalAmount = 0;
    double paidAmount = 0;
    double tipAmount = 0;
    std::optional<QString> notes;
    std::optional<QDateTime> openedAt; // required only for an order new here

    // Lines only when "items" is a list. A line without "id" or "productId"
    // (or one that is not an object) makes the list incomplete: the order's
    // local lines are then kept rather than losing one.
    std::optional<QList<ServerOrderLine>> lines;
    bool linesComplete = true;
    // Payments only when "payments" is a list; those without "id", not
    // objects, or with an amount of 0 or less are left out.
    std::optional<QList<ServerPayment>> payments;

    static ServerOrder fromJson(const QJsonObject &json);
};

// The list of a GET "/orders/open" reply: the body itself, or its "data"
// when that is a list; anything else is no orders.
QList<QJsonValue> serverOrderList(const QJsonValue &reply);

} // namespace velmora::orders
