#pragma once

#include "core/orders/IncomingNotifications.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::pos {

class AppDatabase;

// An order a waiter's handheld posts to the master: recorded as an open order
// of this terminal (its header only; the server learns it elsewhere) and
// announced like an order from the server's realtime socket.
struct LanWaiterOrder
{
    QString orderId;
    QString tenantId;
    QString orderType;
    std::optional<QString> orderNumber;
    std::optional<QString> tableId;
    std::optional<QString> waiterId;
    std::optional<QString> waiterName;
    std::optional<qint64> guestCount;
    std::optional<QString> notes;
    double totalAmount = 0.0;
    QList<OrderNotificationItem> items;
};

// The body read whole before anything is written: a wrong type anywhere, or
// more than kMaxLines lines, is 400 with `error`; another restaurant's tenant
// id is 403. Line names are cut to kMaxNameLength characters and lose their
// control characters, so a handheld's text can only ever print as text.
struct LanWaiterRead
{
    std::optional<LanWaiterOrder> order;
    int status = 200;
    QString error;
};

namespace LanWaiterOrders {

constexpr qsizetype kMaxLines = 200;
constexpr qsizetype kMaxNameLength = 200;

LanWaiterRead read(const QByteArray &body, const QString &tenantId);
// Inserts the order unless one with its id exists; gives whether it was new.
QCoro::Task<bool> store(AppDatabase &db, LanWaiterOrder order, QDateTime now);
QrOrderNotification announcement(const LanWaiterOrder &order, const QDateTime &now);
// {"ok": true, "orderId", "orderNumber" (empty text when none)}.
QByteArray reply(const LanWaiterOrder &order);

} // namespace LanWaiterOrders

} // namespace velmora::pos
