/*
 * Gives simple answers for the notification records: labels pass fields through, while icon,
 * colour and the delivery and auto-accept flags are fixed.
 */
#include "IncomingNotifications.h"

// Placeholder bodies; the records' rules land with the realtime client.
QString OrderNotificationItem::displayLabel() const { return productName; }
// Takes no changes: the copy differs only in being marked read.
QrOrderNotification QrOrderNotification::copyWith() const
{
    QrOrderNotification copy = *this;
    copy.isRead = true;
    return copy;
}
// The number 42 and the string "42" both give "42"; JSON null gives an empty string.
QString QrOrderNotification::normalizeOrderNumber(const QJsonValue &value) { return value.toVariant().toString(); }
QString QrOrderNotification::sourceLabel() const { return source; }
QString QrOrderNotification::sourceIcon() const { return QStringLiteral("restaurant"); }
QColor QrOrderNotification::sourceColor() const { return QColor(0x27AE60); }
bool QrOrderNotification::isDelivery() const { return false; }
bool QrOrderNotification::isAutoAccepted() const { return false; }
