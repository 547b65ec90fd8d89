#pragma once

#include "core/orders/IncomingNotifications.h"

#include <QDateTime>
#include <QJsonArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace velmora::pos {

// The realtime events the terminal listens to; it sends none.
namespace SocketEvents {
inline const QString orderCreated = QStringLiteral("order.created");
inline const QString orderUpdated = QStringLiteral("order.updated");
inline const QString orderPaid = QStringLiteral("order.paid");
inline const QString itemsAdded = QStringLiteral("order.items_added");
inline const QString itemDeleted = QStringLiteral("order.item_deleted");
inline const QString billRequested = QStringLiteral("bill.requested");
inline const QString managerCall = QStringLiteral("manager.call");
inline const QString inventoryLow = QStringLiteral("inventory.low");
} // namespace SocketEvents

// An event whose body cannot be read: a member that must be text holds
// something else, a body that must be an object is not one, a required member
// of a low-stock warning is missing. The event is dropped.
class SocketEventUnreadable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What one event gave: its record, or nothing, with a warning when the
// reason is worth a log line.
template<class T>
struct SocketEventRead
{
    std::optional<T> record;
    QString warning;
};

// Readers of the events' arguments as the server sends them. The first
// argument is the payload; a list stands for its first element (an empty
// list gives nothing); its "data" member, when present and not null, is the
// body, else the payload itself. Text members must be text when present;
// number members take a number or a numeric text, anything else gives the
// default. Each throws SocketEventUnreadable where the event cannot be read.
namespace SocketEventReaders {

SocketEventRead<QrOrderNotification> orderCreated(const QJsonArray &args, const QDateTime &now);
SocketEventRead<ItemsAddedNotification> itemsAdded(const QJsonArray &args);
SocketEventRead<ItemDeletedNotification> itemDeleted(const QJsonArray &args);
SocketEventRead<QrOrderNotification> billRequested(const QJsonArray &args, const QDateTime &now);
SocketEventRead<QrOrderNotification> managerCall(const QJsonArray &args, const QDateTime &now);
SocketEventRead<LowStockNotification> inventoryLow(const QJsonArray &args);

} // namespace SocketEventReaders

} // namespace velmora::pos
