#pragma once

#include "platform/async/Observable.h"
#include "core/orderprinting/waiter/WaiterPrintRule.h"
#include "core/orders/IncomingNotifications.h"
#include "core/realtime/PrintJobsClient.h"
#include "core/realtime/RealtimeListeners.h"
#include "orders/RestaurantSettings.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::platform {
class AlertTones;
}
namespace velmora::platform {
class DiagnosticsLog;
}

namespace velmora::pos {

class HardwareConfigService;
class OrderService;
class PrintRoutingService;
class RecentLocalPrints;
class WaiterOrderPrinter;
class WaiterPrinterDeviceService;

// The incoming orders, bill requests and manager calls the panel lists:
// newest first, at most 50, one entry per kind and id.
struct NotificationState
{
    static constexpr int kMaxItems = 50;

    QList<QrOrderNotification> items;

    int unreadCount() const;
    bool hasUnread() const { return unreadCount() > 0; }

    NotificationState copyWith(QList<QrOrderNotification> nextItems) const;
};

// What other devices announce over the realtime socket or as server print
// jobs: it keeps the list, sounds a tone for each and prints what the kitchen
// must see (waiter orders, lines added elsewhere, chits of lines deleted
// elsewhere). Of the terminals that hear the same event only one prints it
// (printsWaiterOrderHere); a server print job is printed by the terminal
// that claimed it. Everything runs on the event loop; each printing step
// records its order id or key before its first wait, so the same event
// arriving twice close together (over the socket and as a print job) prints
// once.
class NotificationNotifier : public velmora::platform::Observable, public PrintJobHandler
{
    Q_OBJECT
public:
    struct Deps
    {
        // Where the socket's callbacks come from; none: no socket events.
        RealtimeListeners *listeners = nullptr;
        WaiterOrderPrinter *printer = nullptr;
        OrderService *orders = nullptr;
        PrintRoutingService *routing = nullptr;
        HardwareConfigService *hardware = nullptr;
        velmora::platform::DiagnosticsLog *diagnostics = nullptr;
        // What this terminal printed itself lately (the cart's Send and the
        // cancellations write it). Without one the holder keeps its own,
        // which only its own claims reach.
        RecentLocalPrints *recentPrints = nullptr;
        // Where the tones sound; none: quiet.
        velmora::platform::AlertTones *tones = nullptr;
        // The restaurant settings at the moment of use.
        std::function<velmora::orders::RestaurantSettings()> settings;
        // Who prints events nobody assigned (the chosen waiter-printer
        // terminal and the local-network role), read at the moment of use.
        std::function<WaiterPrintSituation()> situation;
    };

    explicit NotificationNotifier(Deps deps, QObject *parent = nullptr);
    ~NotificationNotifier() override;

    const NotificationState &state() const { return m_state; }

    // The panel's operations. An empty kind means every entry with that id.
    // A dismissed id holds back later records of kind "order" only.
    void markRead(const QString &id, const QString &kind = {});
    void dismiss(const QString &id, const QString &kind = {});
    void clearAll();

    // One server print job: true when it is done (printed, nothing to print,
    // or already printed here), false when printing failed or the needed
    // printing switch is off. A failure thrown while printing reaches the
    // caller.
    QCoro::Task<bool> handleQueueJob(QString kind, QString orderId, QString orderNumber,
                                     QJsonObject payload) override;
    // Whether this terminal should claim server print jobs at all: waiter
    // printing is on, or kitchen tickets print automatically.
    QCoro::Task<bool> canClaimPrintJobs() override;

    // What the socket hands over (also the local network's waiter orders).
    void onOrder(const QrOrderNotification &record);
    void onItemsAdded(const ItemsAddedNotification &event);
    void onItemDeleted(const ItemDeletedNotification &event);

    void playAlert();
    void playAlertBill();
    void playAlertManager();

    // The key of added lines: order id, ":", then "productIdxquantity" per
    // line in event order, joined by ",".
    static QString itemsAddedKey(const ItemsAddedNotification &event);

private:
    struct PrintInFlight;

    bool mayPrintUnassigned() const;
    QCoro::Task<> waitForConfig();
    QCoro::Task<bool> maybeAutoPrintWaiterOrder(QrOrderNotification record, bool assigned);
    QCoro::Task<std::optional<bool>> runWaiterOrderPrint(QrOrderNotification record);
    QCoro::Task<bool> printItemsAdded(ItemsAddedNotification event, bool assigned);
    QCoro::Task<bool> printItemDeleted(ItemDeletedNotification event, bool assigned);
    void setItems(QList<QrOrderNotification> items);

    Deps m_deps;
    std::unique_ptr<RecentLocalPrints> m_ownRecent; // when the deps bring none
    RecentLocalPrints *m_recent = nullptr;
    NotificationState m_state;
    QSet<QString> m_autoPrintedIds;
    QHash<QString, std::shared_ptr<PrintInFlight>> m_printing; // waiter orders under way
    QSet<QString> m_seenItemsAddedKeys;
    QSet<QString> m_dismissedIds;
    RealtimeListeners::Handle m_orderHandle = 0;
    RealtimeListeners::Handle m_itemsAddedHandle = 0;
    RealtimeListeners::Handle m_itemDeletedHandle = 0;
};

} // namespace velmora::pos
