#pragma once

namespace velmora::pos {

class LowStockNotifier;
class NotificationNotifier;
class SocketStatusNotifier;

// What the bell counts and the notification panel shows: the incoming
// notifications, the stock warnings and whether the realtime socket is
// connected. The program's are made by the services owner and outlive every
// screen; tests hand in their own.
struct NotificationHolders
{
    NotificationNotifier &notifications;
    LowStockNotifier &lowStock;
    SocketStatusNotifier &socket;
};

} // namespace velmora::pos
