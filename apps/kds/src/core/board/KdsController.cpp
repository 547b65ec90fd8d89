/*
 * Keeps the active orders in one map fed by reloaded lists, realtime events and the status moves
 * made on this screen. Changes to the map reach the screens through publish, which hides dismissed
 * orders, sorts the rest and passes a new state to setState. Two counters settle what happens
 * across waits: m_run marks results that belong to an ended run, and m_changeCount shows whether
 * an order changed after a list was requested. Until start has run, events, reloads and status
 * moves do nothing.
 */
#include "core/board/KdsController.h"

#include "platform/api/ApiException.h"
#include "platform/async/AsyncGate.h"
#include "platform/async/CoalescingRun.h"
#include "platform/async/Detached.h"
#include "core/auth/AuthService.h"
#include "core/board/AudioAlert.h"
#include "core/orders/OrdersRepository.h"
#include "core/realtime/RealtimeService.h"
#include "platform/storage/PreferenceKeys.h"
#include "platform/storage/PreferenceStore.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::kds {

namespace {

QString failureText(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&error))
        return api->friendlyMessage().value_or(api->message());
    return QString::fromUtf8(error.what());
}

} // namespace

KdsController::KdsController(AuthService &auth, OrdersRepository &orders, RealtimeService &realtime,
                             AudioAlert &audio, Clock clock, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_orders(orders)
    , m_realtime(realtime)
    , m_audio(audio)
    , m_clock(std::move(clock))
    , m_reload(std::make_unique<CoalescingRun>([this] { return reloadOnce(); }))
{
    m_reloadTimer.setInterval(kReloadInterval);
    connect(&m_reloadTimer, &QTimer::timeout, this,
            [this] { startDetached(refreshSilently(), "board reload"); });
    connect(&m_realtime, &RealtimeService::eventReceived, this, &KdsController::onEvent);
    // Events sent while the socket was down are not in the map, so each connection is followed by
    // a reload.
    connect(&m_realtime, &RealtimeService::connectionChanged, this, [this](bool connected) {
        if (!m_started)
            return;
        KdsBoardState next = m_state;
        next.realtimeConnected = connected;
        setState(next);
        if (connected)
            startDetached(refreshSilently(), "board reload");
    });
}

KdsController::~KdsController() = default;

bool KdsController::reloadRunning() const
{
    return m_reload->isRunning();
}

// One step along open, preparing, ready, served. Any other status, or none, has no next step,
// which makes advance return without doing anything.
std::optional<OrderStatus> KdsController::nextStatus(std::optional<OrderStatus> status)
{
    if (status == OrderStatus::open)
        return OrderStatus::preparing;
    if (status == OrderStatus::preparing)
        return OrderStatus::ready;
    if (status == OrderStatus::ready)
        return OrderStatus::served;
    return std::nullopt;
}

bool KdsController::isFinalStatus(std::optional<OrderStatus> status)
{
    return status == OrderStatus::paid || status == OrderStatus::voided
            || status == OrderStatus::cancelled;
}

// Payment alone does not take an order off the board: one marked paid while still preparing stays
// until it is served, and a served one stays until it is paid.
bool KdsController::isFinished(const KdsOrder &order)
{
    return isFinalStatus(order.status) || (order.paid && order.status == OrderStatus::served);
}

QString KdsController::formatError(const QString &text)
{
    if (text.size() <= kMaxErrorLength)
        return text;
    // The three dots count towards the limit, so a shortened text is exactly kMaxErrorLength long.
    return text.left(kMaxErrorLength - 3) + QStringLiteral("...");
}

void KdsController::setState(KdsBoardState state)
{
    // An equal state is dropped here, so callers may publish freely without making the screens
    // redraw for nothing.
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit changed();
}

void KdsController::publish()
{
    QList<KdsOrder> shown;
    shown.reserve(m_map.size());
    for (const KdsOrder &order : std::as_const(m_map))
        if (!m_dismissed.contains(order.id))
            shown.append(order);
    std::sort(shown.begin(), shown.end(), [](const KdsOrder &a, const KdsOrder &b) {
        // The id decides between orders opened at the same moment; without it their cards could
        // swap places from one publish to the next.
        return a.openedAt != b.openedAt ? a.openedAt < b.openedAt : a.id < b.id;
    });
    KdsBoardState next = m_state;
    next.orders = std::move(shown);
    setState(std::move(next));
}

// Must be called for every local or realtime change to an order, removals included, or a list
// requested earlier would undo that change in applyList.
void KdsController::touch(const QString &id)
{
    m_changedAt.insert(id, ++m_changeCount);
}

void KdsController::storeKeepingLines(const KdsOrder &order)
{
    // An order that arrives without lines does not empty a card that has them: the new fields are
    // taken and the held lines stay.
    const auto held = m_map.constFind(order.id);
    if (order.items.isEmpty() && held != m_map.constEnd() && !held->items.isEmpty())
        m_map.insert(order.id, order.copyWith(held->items));
    else
        m_map.insert(order.id, order);
}

void KdsController::loadDismissed()
{
    m_dismissed = PreferenceStore::value(PreferenceKeys::kKdsDismissedOrders).toStringList();
    m_dismissed.removeDuplicates();
}

void KdsController::saveDismissed()
{
    if (!PreferenceStore::write(PreferenceKeys::kKdsDismissedOrders, m_dismissed))
        qWarning() << "kds: the dismissed orders could not be stored; they stay in memory";
}

QCoro::Task<> KdsController::start()
{
    const AuthState &auth = m_auth.state();
    if (auth.stage != AuthStage::ready || !auth.accessToken || auth.accessToken->isEmpty())
        co_return;
    const std::optional<QString> token = auth.accessToken;
    // Only the first start of a run takes a new number; a repeated start shares it and so does not
    // invalidate work under way.
    if (!m_started) {
        m_started = true;
        ++m_run;
    }
    const quint64 run = m_run;
    // A start called while the same run is still loading waits for that load and returns, instead
    // of opening a second socket and load.
    if (m_starting && m_startingRun == run && !m_starting->isOpen()) {
        const std::shared_ptr<AsyncGate> loading = m_starting;
        co_await loading->wait();
        co_return;
    }
    m_starting = std::make_shared<AsyncGate>();
    m_startingRun = run;
    // Opened however this start ends, so a joined start never waits forever.
    const AsyncGateOpener loaded(m_starting);
    QPointer<KdsController> self(this);
    KdsBoardState loading = m_state;
    loading.loading = true;
    loading.error.reset();
    setState(loading);
    loadDismissed();

    // The socket and the timer start whatever the load gives: the next
    // reload that succeeds fills the board.
    startDetached(m_realtime.buildSocket(token), "realtime socket");
    m_reloadTimer.start();

    // Requested before the orders are awaited, so the two fetches overlap.
    auto kitchens = m_orders.fetchKitchens();
    std::optional<QString> failure;
    try {
        co_await m_reload->run();
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    const QList<Kitchen> fetchedKitchens = co_await std::move(kitchens);
    // The display may have signed out, or out and in again, during the waits; the number then
    // differs and this result must not touch the newer state.
    if (!self || m_run != run)
        co_return;
    KdsBoardState next = m_state;
    next.loading = false;
    // A failed load keeps the kitchens already shown and only adds the error.
    if (failure) {
        next.error = formatError(*failure);
    } else {
        next.error.reset();
        next.kitchens = fetchedKitchens;
    }
    setState(next);
}

void KdsController::stop()
{
    m_started = false;
    // Makes loads and status moves still waiting for an answer drop their result when they resume.
    ++m_run;
    m_reloadTimer.stop();
    m_realtime.releaseSocket();
    m_map.clear();
    m_inFlight.clear();
    m_changedAt.clear();
    // Matches the default state set below, where audioOn is true. That state also clears the
    // kitchen filter, while the dismissed ids are left alone.
    m_audio.setEnabled(true);
    setState(KdsBoardState{});
}

QCoro::Task<> KdsController::refreshSilently()
{
    try {
        co_await m_reload->run();
    } catch (const std::exception &error) {
        qWarning() << "kds: a silent reload failed:" << error.what();
    }
}

QCoro::Task<> KdsController::reloadOnce()
{
    if (!m_started)
        co_return;
    const quint64 run = m_run;
    // Taken before the request goes out, since anything touched from here on may be missing from
    // the answer.
    const quint64 requestedAt = m_changeCount;
    const QList<KdsOrder> fetched = co_await m_orders.fetchActive();
    if (m_run != run || !m_started)
        co_return;
    applyList(fetched, requestedAt);
}

// Merges a list without undoing newer changes. If the count was 5 at the request and an event then
// touched an order as 6, that order is neither replaced nor removed, because 6 > 5; an order last
// touched at 4 follows the list.
void KdsController::applyList(const QList<KdsOrder> &fetched, quint64 requestedAt)
{
    auto changedSince = [&](const QString &id) { return m_changedAt.value(id, 0) > requestedAt; };
    QSet<QString> current;
    // Orders awaiting acceptance count as absent, so they leave the board like those the list
    // omits.
    for (const KdsOrder &order : fetched)
        if (!order.pendingAccept)
            current.insert(order.id);

    for (auto it = m_map.begin(); it != m_map.end();) {
        if (!current.contains(it.key()) && !changedSince(it.key()))
            it = m_map.erase(it);
        else
            ++it;
    }
    // An order the server no longer lists can be forgotten by this screen too.
    const qsizetype before = m_dismissed.size();
    m_dismissed.removeIf([&](const QString &id) { return !current.contains(id); });
    if (m_dismissed.size() != before)
        saveDismissed();

    for (const KdsOrder &order : fetched) {
        if (order.pendingAccept) {
            if (!changedSince(order.id))
                m_map.remove(order.id);
            continue;
        }
        if (!changedSince(order.id))
            storeKeepingLines(order);
    }
    // Bookkeeping of changes older than this answer is no longer needed.
    m_changedAt.removeIf(
            [&](QHash<QString, quint64>::iterator entry) { return entry.value() <= requestedAt; });
    publish();
}

void KdsController::onEvent(const RealtimeEvent &event)
{
    if (!m_started)
        return;
    KdsOrder order;
    try {
        order = KdsOrder::fromJson(event.data, m_clock());
    } catch (const std::exception &error) {
        qWarning() << "kds: an order event could not be read:" << error.what();
        return;
    }
    const bool created = event.name == QLatin1String("order.created");
    const bool updated = event.name == QLatin1String("order.updated");
    const bool paid = event.name == QLatin1String("order.paid");
    if (!created && !updated && !paid)
        return;
    // Recorded before the branches, so that an order removed below is not brought back by a list
    // requested earlier.
    touch(order.id);
    if (order.pendingAccept && (created || updated)) {
        if (m_map.remove(order.id))
            publish();
        return;
    }
    if (created) {
        m_map.insert(order.id, order);
        publish();
        m_audio.playNewOrder();
        return;
    }
    // An event that only marks an order as paid falls through and updates its card, unless the
    // order was already served.
    if (isFinished(order)) {
        if (m_map.remove(order.id))
            publish();
        return;
    }
    storeKeepingLines(order);
    publish();
}

// Shows the new status at once and then asks the server. The in-flight set makes a second call for
// the same order return until the first is answered, so a double tap cannot skip a step.
QCoro::Task<> KdsController::advance(KdsOrder order)
{
    const std::optional<OrderStatus> next = nextStatus(order.status);
    if (!next || !m_started || m_inFlight.contains(order.id))
        co_return;
    m_inFlight.insert(order.id);
    const quint64 run = m_run;
    // The card to put back on failure: the one held in the map, or the caller's copy when the map
    // has none.
    const KdsOrder before = m_map.value(order.id, order);
    const KdsOrder moved = order.copyWith(std::nullopt, *next);
    if (isFinished(moved))
        m_map.remove(order.id);
    else
        m_map.insert(order.id, moved);
    touch(order.id);
    publish();

    QPointer<KdsController> self(this);
    std::optional<QString> failure;
    std::optional<KdsOrder> answered;
    try {
        answered = co_await m_orders.updateStatus(order.id, *next);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    // Nothing to tidy up for an ended run: stop has already cleared the in-flight set and the map.
    if (!self || m_run != run)
        co_return;
    m_inFlight.remove(order.id);
    // Touched again because a list requested while the server was still working may hold the old
    // status. With the first touch at 7 and a list requested at 7, this one makes it 8, and that
    // list leaves the card alone.
    touch(order.id);
    if (failure) {
        m_map.insert(order.id, before);
        publish();
        // Copied only after publish, so the state with the error also holds the restored card.
        KdsBoardState withError = m_state;
        withError.error = formatError(*failure);
        setState(withError);
        // The server knows better than this card: ask it now.
        startDetached(refreshSilently(), "board reload");
        co_return;
    }
    // Without an order in the answer, the card stays as it was moved above.
    if (answered) {
        if (isFinished(*answered))
            m_map.remove(answered->id);
        else
            m_map.insert(answered->id, *answered);
        publish();
    }
}

// Hides the order on this display only; the server is not told. The id stays in the dismissed
// list, so publish keeps hiding the order even when a reload puts it back in the map, until a list
// no longer has it.
QCoro::Task<> KdsController::cancelOrder(KdsOrder order)
{
    if (!m_dismissed.contains(order.id))
        m_dismissed.append(order.id);
    m_map.remove(order.id);
    publish();
    saveDismissed();
    co_return;
}

// Changes only the choice; the state keeps the orders of all kitchens, so switching needs no
// reload.
void KdsController::setKitchenFilter(std::optional<QString> kitchenId)
{
    KdsBoardState next = m_state;
    next.kitchenFilterId = std::move(kitchenId);
    setState(next);
}

void KdsController::toggleAudio()
{
    KdsBoardState next = m_state;
    next.audioOn = !next.audioOn;
    // The alert has its own switch, which must change together with the state the screens show.
    m_audio.setEnabled(next.audioOn);
    setState(next);
}

} // namespace velmora::kds
