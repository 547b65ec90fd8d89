/*
 * Implements RealtimeListeners for tests, with working listener lists for low stock and status.
 * warn() and setConnected() call the registered callbacks directly, before they return. The other
 * registrations drop their callback and return handle 0, and removing them does nothing.
 */
#pragma once

#include "core/realtime/IncomingNotifications.h"
#include "core/realtime/RealtimeListeners.h"

#include <QString>

// The realtime client as the low-stock list and the socket status see it:
// the test hands the warnings and the connection over. Orders and lines are
// never announced.
class FakeLowStockSocket final : public RealtimeListeners
{
public:
    Handle addOrderListener(OrderCallback) override { return 0; }
    void removeOrderListener(Handle) override { }
    Handle addItemsAddedListener(ItemsAddedCallback) override { return 0; }
    void removeItemsAddedListener(Handle) override { }
    Handle addItemDeletedListener(ItemDeletedCallback) override { return 0; }
    void removeItemDeletedListener(Handle) override { }
    Handle addLowStockListener(LowStockCallback callback) override
    {
        return lowStock.add(std::move(callback));
    }
    void removeLowStockListener(Handle handle) override { lowStock.remove(handle); }
    Handle addStatusListener(StatusCallback callback) override
    {
        return status.add(std::move(callback));
    }
    void removeStatusListener(Handle handle) override { status.remove(handle); }
    bool isConnected() const override { return connected; }

    void warn(const QString &productId, const QString &name = QStringLiteral("Süd"),
              double stock = 1)
    {
        // The loop runs over a snapshot, so a callback may add or remove listeners meanwhile.
        // warn("p1") delivers {"p1", "Süd", 1, 5}; the last value is fixed.
        for (const auto &callback : lowStock.snapshot())
            callback(LowStockNotification{productId, name, stock, 5});
    }
    void setConnected(bool value)
    {
        // Set before the callbacks run: they get no argument and have to ask isConnected(). They
        // are called even when the value hasn't changed.
        connected = value;
        for (const auto &callback : status.snapshot())
            callback();
    }

    bool connected = false;
    ListenerList<const LowStockNotification &> lowStock;
    ListenerList<> status;
};
