#pragma once

#include <QColor>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::pos {

// What the server, a waiter's handheld or a server print job announces, as the
// terminal carries it in memory: incoming orders, bill requests and manager
// calls, lines added to or deleted from an order, and low-stock warnings.

struct OrderNotificationItem
{
    QString productName;
    double quantity = 0;

    // "Tea ×2", "Soup ×1.50": whole quantities without decimals.
    QString displayLabel() const;
};

struct QrOrderNotification
{
    QString id; // the order id; a manager call's own id
    QString orderNumber;
    std::optional<QString> tableId;
    double totalAmount = 0;
    QDateTime receivedAt;
    QString source;
    QList<OrderNotificationItem> items;
    QString status = QStringLiteral("OPEN");
    bool isRead = false;
    std::optional<QString> platformOrderId;
    std::optional<QString> deliveryAddress;
    std::optional<QString> deliveryPhone;
    QString kind = QStringLiteral("order"); // "order", "bill_request", "manager_call"
    std::optional<QString> tableNumber;
    std::optional<QString> waiterId;
    std::optional<QString> waiterName;
    std::optional<QString> note;

    // The same notification, marked read.
    QrOrderNotification copyWith() const;

    // An order number as shown: trimmed, without one leading "#"; none, blank,
    // "null" and "0" give the empty text.
    static QString normalizeOrderNumber(const QJsonValue &value);

    QString sourceLabel() const;
    // The name of the source's icon (AppIcons::named).
    QString sourceIcon() const;
    QColor sourceColor() const;
    bool isDelivery() const;
    bool isAutoAccepted() const;
};

struct AddedItem
{
    std::optional<QString> itemKey;
    QString productId;
    QString productName;
    double quantity = 0;
};

struct ItemsAddedNotification
{
    QString orderId;
    QList<AddedItem> addedItems;
};

struct ItemDeletedNotification
{
    QString orderId;
    QString productId;
    QString productName;
    double quantity = 0;
    std::optional<QString> orderNumber;
    std::optional<QString> reason;
    std::optional<QString> actorName;
    bool wasSent = true;
    // The terminal that deleted the line; it prints its own chit.
    std::optional<QString> deviceId;
};

struct LowStockNotification
{
    QString productId;
    QString name;
    double currentStock = 0;
    double reorderPoint = 0;
};

} // namespace velmora::pos
