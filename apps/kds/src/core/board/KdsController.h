#pragma once

#include "core/board/KdsBoardState.h"
#include "core/models/KdsOrder.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora::platform {
class AsyncGate;
}
namespace velmora::platform {
class CoalescingRun;
}

namespace velmora::kds {

class AudioAlert;
class AuthService;
class OrdersRepository;
class RealtimeService;
struct RealtimeEvent;

// The state holder of the kitchen board: the orders the kitchen sees, merged
// from a load at start, a silent reload every 45 s and on every socket
// connect, and the realtime order events; it moves orders through their
// kitchen statuses, takes orders off this screen (kept across runs under
// "kds_dismissed_orders") and sounds for new orders. It runs only while the
// sign-in is ready. Failures end in `error` or are swallowed; none is thrown.
//
// A card leaves when the kitchen's work on it is over: the order is void or
// cancelled, or paid and served. Payment alone only marks the card paid, so
// an order paid before or while it is cooked stays until the cook serves it.
//
// The board converges on the server's list. Reloads never overlap, and a
// reload's answer leaves alone every id an event or a status answer changed
// after the reload's request left (its answer may predate that change). One
// status change per order is in flight at a time; a refusal restores the
// card, shows why and reloads at once. Orders awaiting acceptance and
// dismissed ones are never shown; a final-status event for an id the board
// does not hold changes nothing. So a reload begun after the last change
// leaves the board equal to the server's list less dismissed and pending orders.
class KdsController : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kReloadInterval{45};
    static constexpr qsizetype kMaxErrorLength = 120;

    KdsController(AuthService &auth, OrdersRepository &orders, RealtimeService &realtime,
                  AudioAlert &audio, Clock clock = systemClock(), QObject *parent = nullptr);
    ~KdsController() override;

    const KdsBoardState &state() const { return m_state; }

    // Loads the board and connects; nothing without a ready sign-in. Asked
    // while a start of the same run still loads, it joins that load (the frame
    // and the board screen both start, and the board loads once); asked again
    // after that: one socket, one timer, the board reloaded.
    QCoro::Task<> start();
    // Disconnects and empties the board (the dismissed set stays).
    void stop();
    QCoro::Task<> advance(KdsOrder order);
    QCoro::Task<> cancelOrder(KdsOrder order);
    void setKitchenFilter(std::optional<QString> kitchenId);
    void toggleAudio();

    // The silent reload (also what the timer and a connect run); joins one
    // under way or runs one more after it.
    QCoro::Task<> refreshSilently();
    // What an event does to the board (also reached through the socket).
    void onEvent(const RealtimeEvent &event);

    bool isStarted() const { return m_started; }
    bool reloadRunning() const;
    int statusChangesInFlight() const { return static_cast<int>(m_inFlight.size()); }
    const QStringList &dismissed() const { return m_dismissed; }

    // Open, preparing and ready move one stage on; anything else nowhere.
    static std::optional<velmora::orders::OrderStatus>
    nextStatus(std::optional<velmora::orders::OrderStatus> status);
    static bool isFinalStatus(std::optional<velmora::orders::OrderStatus> status);
    // The kitchen is done with it: a final status, or paid and served.
    static bool isFinished(const KdsOrder &order);
    static QString formatError(const QString &text);

signals:
    void changed();

private:
    QCoro::Task<> reloadOnce();
    void applyList(const QList<KdsOrder> &fetched, quint64 requestedAt);
    void storeKeepingLines(const KdsOrder &order);
    void touch(const QString &id);
    void publish();
    void setState(KdsBoardState state);
    void loadDismissed();
    void saveDismissed();

    AuthService &m_auth;
    OrdersRepository &m_orders;
    RealtimeService &m_realtime;
    AudioAlert &m_audio;
    Clock m_clock;

    KdsBoardState m_state;
    QHash<QString, KdsOrder> m_map;
    QStringList m_dismissed; // in the order they were dismissed
    QSet<QString> m_inFlight;
    // Every change by an event or a status answer gets the next number; a
    // reload leaves alone the ids changed after its request left.
    quint64 m_changeCount = 0;
    QHash<QString, quint64> m_changedAt;
    // Bumped by stop and start: answers of an earlier run change nothing.
    quint64 m_run = 0;
    bool m_started = false;
    // Open once the load of the start of run `m_startingRun` is over.
    std::shared_ptr<velmora::platform::AsyncGate> m_starting;
    quint64 m_startingRun = 0;
    QTimer m_reloadTimer;
    // Not a plain member: moc cannot read the header that declares it.
    std::unique_ptr<velmora::platform::CoalescingRun> m_reload;
};

} // namespace velmora::kds
