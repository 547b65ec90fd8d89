/*
 * Keeps a Socket.IO connection to the back end alive and turns its events into records for
 * registered callbacks. connect() and reconnect() both renew the tokens, read the stored access
 * token and end in openSocket(), which replaces an unconnected socket and hooks its signals to the
 * on… handlers. A lost or failed connection goes through scheduleReconnect() back to reconnect(),
 * while the watchdog covers the cases where nothing is scheduled. Those paths coordinate through
 * m_connected, m_reconnectScheduled, m_reconnectAttempt and m_disposed. Coroutines may resume
 * after the service is gone, so they check a QPointer before touching members.
 */
#include "PosSocketService.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/async/Detached.h"
#include "core/realtime/RealtimeAddress.h"
#include "core/realtime/SocketEventReaders.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/sync/SyncTicker.h"

#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcSocket, "velmora.realtime")

namespace {

// The event names handed to the connection with each request. onEvent() has a branch for each of
// them and ignores other names without logging, so a new event needs both an entry here and a
// branch there.
const QStringList kEvents{SocketEvents::orderCreated, SocketEvents::orderUpdated,
                          SocketEvents::orderPaid,    SocketEvents::itemsAdded,
                          SocketEvents::itemDeleted,  SocketEvents::billRequested,
                          SocketEvents::managerCall,  SocketEvents::inventoryLow};

// Tokens travel in clear over ws/http; only this machine may be reached that way.
bool maySendTokenTo(const QUrl &origin)
{
    // The host matters only for other schemes: https to a remote host passes, http to the same
    // host does not, and http to a loopback host does.
    const QString scheme = origin.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("wss")
            || isLoopbackHost(origin.host());
}

// Rethrows to recover the exception's type, so the pointer must not be null; callers pass
// std::current_exception() from inside a catch block.
QString describeFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Runs every callback of one event over the copy taken before the first; a
// failure of one ends the event's handling (the rest are skipped) and reaches
// the caller.
template<class Record, class List>
void deliver(const List &listeners, const Record &record)
{
    for (const auto &callback : listeners.snapshot())
        callback(record);
}

} // namespace

// Fills the unset members of the environment one by one, so a caller can replace a single
// dependency and keep the defaults for the rest. Nothing connects here; that waits for connect().
PosSocketService::PosSocketService(ApiClient &api, AppSecureStorage &storage,
                                   Environment environment, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_env(std::move(environment))
{
    if (m_env.origin.isEmpty())
        m_env.origin = realtimeOrigin();
    if (!m_env.openConnection)
        m_env.openConnection = openSocketIoConnection;
    if (!m_env.refresh)
        m_env.refresh = [&api](QString refreshToken) {
            return api.sharedRefresh(std::move(refreshToken));
        };
    if (!m_env.makeWatchdog)
        m_env.makeWatchdog = [] { return std::make_unique<IntervalTicker>(kWatchdogInterval); };
    if (!m_env.schedule)
        m_env.schedule = [this](std::chrono::seconds delay, std::function<void()> then) {
            // With this as the timer's context, a pending callback is dropped when the service is
            // destroyed. scheduleReconnect() captures a bare this and relies on that.
            QTimer::singleShot(delay, this, std::move(then));
        };
    if (!m_env.pullOpenOrders)
        throw std::invalid_argument("the realtime socket needs the open-orders pull it starts");
}

PosSocketService::~PosSocketService()
{
    dispose();
}

// Final, unlike disconnect(): m_disposed is never cleared, so connect(), openSocket() and
// scheduleReconnect() return early from here on. A second call, such as the destructor's, finds
// nothing left to close.
void PosSocketService::dispose()
{
    m_disposed = true;
    m_watchdog.reset();
    if (m_socket) {
        // Cut before close(), so the closing socket cannot reach onDisconnected(), which would run
        // status callbacks and ask for a reconnect.
        QObject::disconnect(m_socket.get(), nullptr, this, nullptr);
        m_socket->close();
        m_socket.reset();
    }
    m_connected = false;
}

int PosSocketService::reconnectDelaySeconds(qint64 attempt)
{
    // Attempt 0 gives 5 s, attempt 1 gives 10 s, and attempt 11 reaches the cap of 60 s. The
    // minimum is taken in 64 bits before narrowing, so the result fits an int.
    return int(std::min<qint64>((attempt + 1) * 5, 60));
}

QCoro::Task<> PosSocketService::connect()
{
    if (m_connected || m_disposed)
        co_return;
    // Started before the first wait, so an attempt that ends early for lack of a token is still
    // followed by another.
    startWatchdog();
    // The service can be destroyed while the coroutine waits. The pointer then reads null, and it
    // is tested after each wait before a member is used.
    const QPointer<PosSocketService> self(this);
    co_await refreshTokens(); // a failed refresh still tries the stored token
    if (!self)
        co_return;
    const std::optional<QString> token = co_await storedAccessToken();
    if (!self)
        co_return;
    if (!token) {
        qCWarning(lcSocket) << "[Socket] No access token; the watchdog tries again";
        co_return;
    }
    openSocket(*token);
}

// Not final: a later connect() starts a new watchdog and opens a socket again, because m_disposed
// stays unset.
void PosSocketService::disconnect()
{
    m_watchdog.reset();
    disposeSocket();
    // Set here as well because there may have been no socket, or its close may not have emitted a
    // disconnect.
    m_connected = false;
}

// True only when the refresh yielded a new access token. A missing or empty refresh token gives
// false without a request, and a std::exception is logged and also gives false. connect() ignores
// the result, while reconnect() ends its attempt on false.
QCoro::Task<bool> PosSocketService::refreshTokens()
{
    const QPointer<PosSocketService> self(this);
    try {
        const std::optional<QString> refreshToken =
                co_await m_storage.read(SecureStoreKeys::kRefreshToken);
        if (!self || !refreshToken || refreshToken->isEmpty())
            co_return false;
        const std::optional<QString> accessToken = co_await m_env.refresh(*refreshToken);
        if (!self)
            co_return false;
        if (!accessToken) {
            qCWarning(lcSocket) << "[Socket] Token refresh uğursuz: the server did not renew "
                                   "the tokens";
            co_return false;
        }
        co_return true;
    } catch (const std::exception &error) {
        if (self)
            qCWarning(lcSocket).noquote()
                    << "[Socket] Token refresh xətası (watchdog davam edəcək): " << error.what();
        co_return false;
    }
}

// Reads the token from storage instead of taking the one refreshTokens() received, so connect()
// can still use an older stored token after a failed refresh. An empty token and a failed read
// both come back as none, leaving callers a single case to test.
QCoro::Task<std::optional<QString>> PosSocketService::storedAccessToken()
{
    try {
        std::optional<QString> token = co_await m_storage.read(SecureStoreKeys::kAccessToken);
        if (token && token->isEmpty())
            token.reset();
        co_return token;
    } catch (const std::exception &error) {
        qCWarning(lcSocket) << "[Socket] Cannot read the access token:" << error.what();
        co_return std::nullopt;
    }
}

void PosSocketService::openSocket(const QString &token)
{
    // A connect and a reconnect can both be waiting for their tokens. The one
    // that finishes second must not replace the socket the first one opened
    // and that is now connected: an order event sent between the two sockets
    // would reach neither.
    if (m_disposed || m_connected)
        return;
    const QUrl origin(m_env.origin);
    if (!maySendTokenTo(origin)) {
        qCWarning(lcSocket) << "[Socket] Not connecting: the realtime address is not wss/https";
        // Each later attempt ends here again while the address stays the same, so the diagnostics
        // entry is added once per service; the log line above repeats.
        if (!m_insecureReported) {
            m_insecureReported = true;
            DiagnosticsLog::instance().add(
                    QStringLiteral("network"), QStringLiteral("error"),
                    QStringLiteral("Realtime address is not https: no socket is opened"),
                    QStringLiteral("The realtime address %1 uses plain ws/http on a host that is "
                                   "not this machine, where the access token could be read on "
                                   "the way. Configure a wss or https address.")
                            .arg(serverAddressOf(origin)));
        }
        return;
    }

    // Any socket still held here is not connected. It has to go first, or its late signals would
    // change the state that now belongs to the new one.
    disposeSocket();
    m_socket = m_env.openConnection(RealtimeConnectionRequest{origin, kNamespace, token, kEvents});
    RealtimeConnection *socket = m_socket.get();
    // Hooked up after the factory returns, so a signal emitted while the connection is still being
    // made would not be seen.
    QObject::connect(socket, &RealtimeConnection::connected, this, &PosSocketService::onConnected);
    QObject::connect(socket, &RealtimeConnection::disconnected, this,
                     &PosSocketService::onDisconnected);
    QObject::connect(socket, &RealtimeConnection::connectError, this,
                     &PosSocketService::onConnectError);
    QObject::connect(socket, &RealtimeConnection::eventReceived, this, &PosSocketService::onEvent);
}

void PosSocketService::disposeSocket()
{
    if (!m_socket)
        return;
    // Moved out before close(), because close() can run status callbacks through onDisconnected().
    // They then find hasSocket() false, and a nested call returns at the check above.
    std::unique_ptr<RealtimeConnection> old = std::move(m_socket);
    // A connected socket's disconnect still reaches onDisconnected here.
    old->close();
    // The old object lives until the event loop deletes it; without this, a late signal from it
    // could mark the new connection as lost.
    QObject::disconnect(old.get(), nullptr, this, nullptr);
    // Not at once: this may run inside one of the old socket's own signals.
    old.release()->deleteLater();
}

void PosSocketService::startWatchdog()
{
    // Repeated connect() calls keep the running ticker, so ticks are not doubled and the interval
    // does not start over.
    if (m_watchdog)
        return;
    m_watchdog = m_env.makeWatchdog();
    QObject::connect(m_watchdog.get(), &SyncTicker::tick, this, [this] {
        // A scheduled reconnect already owns the next attempt. What remains for the watchdog is an
        // attempt that ended without scheduling one, such as a missing access token or a refused
        // address.
        if (m_connected || m_reconnectScheduled)
            return;
        qCWarning(lcSocket) << "[Socket] Watchdog: not connected, reconnecting";
        startDetached(reconnect(), "realtime reconnect");
    });
    m_watchdog->start();
}

// The callbacks get no argument, so m_connected must be set before this runs; they learn the new
// state from isConnected().
void PosSocketService::runStatusListeners()
{
    for (const auto &callback : m_statusListeners.snapshot())
        callback();
}

void PosSocketService::onConnected()
{
    m_connected = true;
    // Starts the delays over: after a connection that worked, the next loss waits 5 s again,
    // however many attempts came before.
    m_reconnectAttempt = 0;
    runStatusListeners();
    qCInfo(lcSocket).noquote() << "[Socket] ✓ Connected → " + m_env.origin + kNamespace;
}

// After a working connection the counter is 0, so the first retry comes in 5 s. reconnect() then
// raises it to 1, and a failure of that attempt waits 10 s.
void PosSocketService::onDisconnected()
{
    m_connected = false;
    runStatusListeners();
    const int delay = reconnectDelaySeconds(m_reconnectAttempt);
    qCInfo(lcSocket).noquote()
            << QStringLiteral("[Socket] Disconnected — retry in %1 s").arg(delay);
    scheduleReconnect(delay);
}

// Leaves the counter alone, since reconnect() raises it, and does not run the status callbacks: a
// failed attempt is not announced to them.
void PosSocketService::onConnectError(const QString &message)
{
    m_connected = false;
    const int delay = reconnectDelaySeconds(m_reconnectAttempt);
    qCWarning(lcSocket).noquote()
            << QStringLiteral("[Socket] Connect error: %1 — retry in %2 s").arg(message).arg(delay);
    scheduleReconnect(delay);
}

// Keeps at most one reconnect pending. A request made meanwhile is dropped and the earlier delay
// stands, so an error and a disconnect from the same failure lead to one attempt.
void PosSocketService::scheduleReconnect(int seconds)
{
    if (m_reconnectScheduled || m_disposed)
        return;
    m_reconnectScheduled = true;
    m_env.schedule(std::chrono::seconds(seconds), [this] {
        // Cleared before reconnect() runs; otherwise a failed refresh in there could not schedule
        // the following attempt.
        m_reconnectScheduled = false;
        // A connect() called during the delay may already have succeeded.
        if (!m_connected)
            startDetached(reconnect(), "realtime reconnect");
    });
}

// Stricter than connect(): without renewed tokens it opens no socket and schedules the next
// attempt. Called from the scheduled callback and from the watchdog, and both kinds of attempt
// lengthen the delay.
QCoro::Task<> PosSocketService::reconnect()
{
    // Raised before the wait, so a refresh failing on the first attempt is retried after 10 s, on
    // the second after 15 s.
    m_reconnectAttempt += 1;
    qCInfo(lcSocket).noquote()
            << QStringLiteral("[Socket] Reconnecting… (cəhd %1)").arg(m_reconnectAttempt);
    const QPointer<PosSocketService> self(this);
    const bool refreshed = co_await refreshTokens();
    if (!self)
        co_return;
    if (!refreshed) {
        const int delay = reconnectDelaySeconds(m_reconnectAttempt);
        qCWarning(lcSocket).noquote()
                << QStringLiteral("[Socket] Token refresh alınmadı — %1 s sonra təkrar").arg(delay);
        scheduleReconnect(delay);
        co_return;
    }
    const std::optional<QString> token = co_await storedAccessToken();
    if (!self)
        co_return;
    // Nothing is scheduled on this path, so m_reconnectScheduled stays false and the next watchdog
    // tick is free to act.
    if (!token) {
        qCWarning(lcSocket) << "[Socket] No access token after the refresh; the watchdog tries "
                               "again";
        co_return;
    }
    openSocket(*token);
}

// Routes by event name. The handlers catch what their reader or callbacks throw, so a bad payload
// does not escape into the socket's signal.
void PosSocketService::onEvent(const QString &event, const QJsonArray &args)
{
    if (event == SocketEvents::orderCreated) {
        handleOrderCreated(args);
        // Reached even when a callback threw, because handleOrderCreated() lets no exception out.
        m_env.pullOpenOrders(); // also for the terminals' own orders and unreadable payloads
    } else if (event == SocketEvents::orderUpdated || event == SocketEvents::orderPaid) {
        // The payload is not read: the pull fetches the orders, and no callback is run for these
        // two events.
        m_env.pullOpenOrders();
    } else if (event == SocketEvents::itemsAdded) {
        handleItemsAdded(args);
    } else if (event == SocketEvents::itemDeleted) {
        handleItemDeleted(args);
    } else if (event == SocketEvents::billRequested) {
        handleBillRequested(args);
    } else if (event == SocketEvents::managerCall) {
        handleManagerCall(args);
    } else if (event == SocketEvents::inventoryLow) {
        handleInventoryLow(args);
    }
}

namespace {

// Also logs what a callback threw, since the handlers' try blocks cover delivery as well as
// reading.
void logParseError(const QString &event, std::exception_ptr failure)
{
    qCWarning(lcSocket).noquote()
            << QStringLiteral("[Socket] %1 parse xətası: %2").arg(event, describeFailure(failure));
}

void logHandleError(const QString &event, std::exception_ptr failure)
{
    qCWarning(lcSocket).noquote()
            << QStringLiteral("[Socket] %1 handle xətası: %2").arg(event, describeFailure(failure));
}

// Only an absent value becomes the question mark; an empty string is logged as it is.
QString orNone(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("?");
}

} // namespace

// A warning and a record are independent: the warning is logged whether or not a record came with
// it, and without a record no callback runs.
void PosSocketService::handleOrderCreated(const QJsonArray &args)
{
    try {
        const auto read = SocketEventReaders::orderCreated(args, QDateTime::currentDateTime());
        if (!read.warning.isEmpty())
            qCWarning(lcSocket).noquote() << "[Socket]" << read.warning;
        if (!read.record)
            return;
        const QrOrderNotification &order = *read.record;
        qCInfo(lcSocket).noquote() << QStringLiteral("[Socket] 📦 %1 sifariş #%2 — %3 məhsul, ₼%4")
                                              .arg(order.sourceLabel(), order.orderNumber)
                                              .arg(order.items.size())
                                              .arg(order.totalAmount, 0, 'f', 2);
        deliver(m_orderListeners, order);
    } catch (...) {
        logParseError(SocketEvents::orderCreated, std::current_exception());
    }
}

// A payload that yields no record is dropped without a log line. No open-orders pull follows, so
// the callbacks are the only ones to learn of the added items.
void PosSocketService::handleItemsAdded(const QJsonArray &args)
{
    try {
        const auto read = SocketEventReaders::itemsAdded(args);
        if (read.record)
            deliver(m_itemsAddedListeners, *read.record);
    } catch (...) {
        logHandleError(SocketEvents::itemsAdded, std::current_exception());
    }
}

// Works as handleItemsAdded() does, with its own reader and list: no record means no callback, and
// no pull follows.
void PosSocketService::handleItemDeleted(const QJsonArray &args)
{
    try {
        const auto read = SocketEventReaders::itemDeleted(args);
        if (read.record)
            deliver(m_itemDeletedListeners, *read.record);
    } catch (...) {
        logHandleError(SocketEvents::itemDeleted, std::current_exception());
    }
}

// Delivered to the order listeners, the list that also gets new orders and manager calls, so a
// callback there must be ready for all three.
void PosSocketService::handleBillRequested(const QJsonArray &args)
{
    try {
        const auto read = SocketEventReaders::billRequested(args, QDateTime::currentDateTime());
        if (!read.record)
            return;
        const QrOrderNotification &bill = *read.record;
        qCInfo(lcSocket).noquote()
                << QStringLiteral("[Socket] 🧾 Çek istəyi — masa %1, sifariş #%2")
                           .arg(orNone(bill.tableNumber), bill.orderNumber);
        deliver(m_orderListeners, bill);
    } catch (...) {
        logParseError(SocketEvents::billRequested, std::current_exception());
    }
}

// Table and waiter may both be absent; the log then shows question marks and the record is still
// delivered.
void PosSocketService::handleManagerCall(const QJsonArray &args)
{
    try {
        const auto read = SocketEventReaders::managerCall(args, QDateTime::currentDateTime());
        if (!read.record)
            return;
        const QrOrderNotification &call = *read.record;
        qCInfo(lcSocket).noquote()
                << QStringLiteral("[Socket] 👤 Menecer çağırışı — masa %1 (ofisiant %2)")
                           .arg(orNone(call.tableNumber), orNone(call.waiterName));
        deliver(m_orderListeners, call);
    } catch (...) {
        logParseError(SocketEvents::managerCall, std::current_exception());
    }
}

// Stock warnings have a list of their own and do not reach the order callbacks.
void PosSocketService::handleInventoryLow(const QJsonArray &args)
{
    try {
        const auto read = SocketEventReaders::inventoryLow(args);
        if (!read.record)
            return;
        const LowStockNotification &low = *read.record;
        qCInfo(lcSocket).noquote() << QStringLiteral("[Socket] ⚠️ Aşağı stok: %1 %2/%3")
                                              .arg(low.name)
                                              .arg(low.currentStock)
                                              .arg(low.reorderPoint);
        deliver(m_lowStockListeners, low);
    } catch (...) {
        logParseError(SocketEvents::inventoryLow, std::current_exception());
    }
}

// Needs no connection and starts no open-orders pull. The try block sits inside the loop, unlike
// in deliver(), where the first exception ends the round.
void PosSocketService::dispatchExternalOrder(const QrOrderNotification &order)
{
    for (const auto &callback : m_orderListeners.snapshot()) {
        try {
            callback(order);
        } catch (...) {
            qWarning().noquote() << "dispatchExternalOrder listener xətası: "
                            + describeFailure(std::current_exception());
        }
    }
}

// Keep the handle, as it is what removal needs. A callback added while an event is being delivered
// first runs for the next one, because delivery works on a copy of the list.
RealtimeListeners::Handle PosSocketService::addOrderListener(OrderCallback callback)
{
    return m_orderListeners.add(std::move(callback));
}
// A callback removed during a delivery can still run once more from the copy already taken, so
// what it uses must outlive that round.
void PosSocketService::removeOrderListener(Handle handle)
{
    m_orderListeners.remove(handle);
}
// The five kinds have separate lists, so a handle belongs with the remove method of its own kind.
RealtimeListeners::Handle PosSocketService::addItemsAddedListener(ItemsAddedCallback callback)
{
    return m_itemsAddedListeners.add(std::move(callback));
}
void PosSocketService::removeItemsAddedListener(Handle handle)
{
    m_itemsAddedListeners.remove(handle);
}
RealtimeListeners::Handle PosSocketService::addItemDeletedListener(ItemDeletedCallback callback)
{
    return m_itemDeletedListeners.add(std::move(callback));
}
void PosSocketService::removeItemDeletedListener(Handle handle)
{
    m_itemDeletedListeners.remove(handle);
}
RealtimeListeners::Handle PosSocketService::addLowStockListener(LowStockCallback callback)
{
    return m_lowStockListeners.add(std::move(callback));
}
void PosSocketService::removeLowStockListener(Handle handle)
{
    m_lowStockListeners.remove(handle);
}
// The callback runs from onConnected() and onDisconnected(), for connection changes only and not
// for failed attempts.
RealtimeListeners::Handle PosSocketService::addStatusListener(StatusCallback callback)
{
    return m_statusListeners.add(std::move(callback));
}
void PosSocketService::removeStatusListener(Handle handle)
{
    m_statusListeners.remove(handle);
}

} // namespace velmora::pos
