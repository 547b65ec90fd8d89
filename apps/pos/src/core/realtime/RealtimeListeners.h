#pragma once

#include "core/orders/IncomingNotifications.h"

#include <QList>

#include <functional>
#include <utility>

namespace velmora::pos {

// Callbacks registered with the realtime client, in the order they were
// added. A registration is removed by the handle `add` gave.
template<typename... Args>
class ListenerList
{
public:
    using Callback = std::function<void(Args...)>;
    using Handle = quint64;

    Handle add(Callback callback)
    {
        const Handle handle = ++m_lastHandle;
        m_entries.append({handle, std::move(callback)});
        return handle;
    }
    void remove(Handle handle)
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].first == handle) {
                m_entries.removeAt(i);
                return;
            }
        }
    }
    // A copy: callbacks added or removed while these run count from the next call.
    QList<Callback> snapshot() const
    {
        QList<Callback> callbacks;
        for (const auto &entry : m_entries)
            callbacks.append(entry.second);
        return callbacks;
    }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QList<std::pair<Handle, Callback>> m_entries;
    Handle m_lastHandle = 0;
};

// What the holders of incoming notifications, low-stock warnings and the
// connection status register with; the realtime client implements it, tests
// give a fake.
class RealtimeListeners
{
public:
    using Handle = quint64;
    using OrderCallback = std::function<void(const QrOrderNotification &)>;
    using ItemsAddedCallback = std::function<void(const ItemsAddedNotification &)>;
    using ItemDeletedCallback = std::function<void(const ItemDeletedNotification &)>;
    using LowStockCallback = std::function<void(const LowStockNotification &)>;
    using StatusCallback = std::function<void()>;

    virtual ~RealtimeListeners() = default;

    virtual Handle addOrderListener(OrderCallback callback) = 0;
    virtual void removeOrderListener(Handle handle) = 0;
    virtual Handle addItemsAddedListener(ItemsAddedCallback callback) = 0;
    virtual void removeItemsAddedListener(Handle handle) = 0;
    virtual Handle addItemDeletedListener(ItemDeletedCallback callback) = 0;
    virtual void removeItemDeletedListener(Handle handle) = 0;
    virtual Handle addLowStockListener(LowStockCallback callback) = 0;
    virtual void removeLowStockListener(Handle handle) = 0;
    virtual Handle addStatusListener(StatusCallback callback) = 0;
    virtual void removeStatusListener(Handle handle) = 0;

    virtual bool isConnected() const = 0;
};

} // namespace velmora::pos
