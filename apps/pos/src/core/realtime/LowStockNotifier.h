#pragma once

#include "platform/async/Observable.h"
#include "core/realtime/RealtimeInterfaces.h"
#include "platform/realtime/AlertTones.h"
#include "core/realtime/RealtimeListeners.h"

#include <QJsonValue>
#include <QList>

#include <QCoroTask>

#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

struct LowStockState
{
    QList<LowStockNotification> items; // newest first
    // Every entry counts: entries have no read mark.
    int unreadCount() const { return int(items.size()); }
};

// The stock items that fell to their reorder point, in memory only. Warnings
// arrive one at a time over the realtime socket (each sounds the alert tone)
// and as a whole list from the server's low-stock query.
class LowStockNotifier final : public velmora::platform::Observable, public LowStockInterface
{
    Q_OBJECT
public:
    // What the socket keeps at most; a refresh from the server is not cut.
    static constexpr int kMaxSocketEntries = 50;

    // Registers for the socket's low-stock warnings until destroyed; each
    // warning sounds through `tones`.
    LowStockNotifier(RealtimeListeners &socket, velmora::platform::ApiClient &api,
                     velmora::platform::AlertTones &tones, QObject *parent = nullptr);
    ~LowStockNotifier() override;

    const LowStockState &state() const { return m_state; }

    // GET "/inventory/stock/low-stock": the answer replaces the whole list, in
    // the server's order. Any failure (the request, an element that cannot be
    // read) leaves the list as it was, without a word.
    QCoro::Task<> refreshFromServer() override;
    void dismiss(const QString &productId);
    void clear();

    // The list the server's answer gives; none when an element cannot be read.
    static std::optional<QList<LowStockNotification>> readServerList(const QJsonValue &body);

private:
    void onLowStock(const LowStockNotification &warning);
    void setItems(QList<LowStockNotification> items);

    RealtimeListeners &m_socket;
    velmora::platform::ApiClient &m_api;
    velmora::platform::AlertTones &m_tones;
    RealtimeListeners::Handle m_listener = 0;
    LowStockState m_state;
};

} // namespace velmora::pos
