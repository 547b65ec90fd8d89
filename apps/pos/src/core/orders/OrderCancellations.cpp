/*
 * Carries out the deletion of one order line and the void of a whole order as coroutines that stop
 * at the first check that fails. Both read the order and its lines from the local database, settle
 * the matter with the server (a void only when online), change the local store through
 * OrderService and leave the kitchen chits to detached tasks. While deleteLine works, the order's
 * id stands in m_running, which is what isDeleting reports; voidOrder neither reads nor sets it.
 */
#include "core/orders/OrderCancellations.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/async/Detached.h"
#include "core/auth/AuthState.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "core/orders/OpenOrderActions.h"
#include "core/orders/OrderMoney.h"
#include "core/orders/OrderService.h"
#include "core/orders/OrderServiceSupport.h"
#include "orders/OrderVocabulary.h"
#include "core/orders/RecentLocalPrints.h"
#include "core/sync/SyncJson.h"
#include "core/sync/SyncService.h"
#include "platform/i18n/keys/ops.h"

#include <QJsonArray>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

namespace {

// Removes the order from the running deletions however the deletion ends.
struct RunningDeletion
{
    // A reference, so the destructor edits the owner's set itself; that set must outlive the
    // guard.
    QSet<QString> &running;
    QString orderId;
    ~RunningDeletion() { running.remove(orderId); }
};

// Judges the local row and the server's copy alike. A copy without a "status" gives an empty word
// here and counts as open.
bool isClosedStatus(const QString &status)
{
    return status == orderStatusWord(OrderStatus::paid)
            || status == orderStatusWord(OrderStatus::voided);
}

} // namespace

OrderCancellations::OrderCancellations(AppDatabase &db, ApiClient &api, OrderService &orders,
                                       SyncService &sync, HardwareConfigService &hardware,
                                       PrintRoutingService &routing,
                                       RecentLocalPrints &recentPrints,
                                       std::function<RestaurantSettings()> settings)
    : m_db(db)
    , m_api(api)
    , m_orders(orders)
    , m_sync(sync)
    , m_hardware(hardware)
    , m_routing(routing)
    , m_recentPrints(recentPrints)
    , m_settings(std::move(settings))
{
}

// {"error":{"message":"Line locked"}} gives "Line locked". An "error" that is plain text or has an
// empty message falls through to the top-level "message". When both fail, the caller puts its own
// general text in place.
std::optional<QString> OrderCancellations::serverMessageOf(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonObject object = body.toObject();
    const QJsonValue error = object.value(QStringLiteral("error"));
    if (error.isObject()) {
        const QJsonValue message = error.toObject().value(QStringLiteral("message"));
        if (message.isString() && !message.toString().isEmpty())
            return message.toString();
    }
    const QJsonValue message = object.value(QStringLiteral("message"));
    if (message.isString() && !message.toString().isEmpty())
        return message.toString();
    return std::nullopt;
}

// A line stored here as "a1" with client item id "c7" matches the server item
// {"id":"s9","clientItemId":"c7"}, and the result is "s9", the id deleteOnServer then tries.
std::optional<QString> OrderCancellations::serverLineIdIn(const QJsonObject &serverOrder,
                                                          const OrderItemEntity &line)
{
    const QJsonValue items = serverOrder.value(QStringLiteral("items"));
    if (!items.isArray())
        return std::nullopt;
    const std::optional<QString> clientItemId = filled(line.clientItemId());
    for (const QJsonValue &value : items.toArray()) {
        if (!value.isObject())
            continue;
        const QJsonObject item = value.toObject();
        const QJsonValue id = item.value(QStringLiteral("id"));
        // An item without an id cannot be named in a path, so it is passed over even when its
        // client item id would match.
        if (id.isUndefined() || id.isNull())
            continue;
        const QJsonValue client = item.value(QStringLiteral("clientItemId"));
        const bool byClient =
                clientItemId && client.isString() && client.toString() == *clientItemId;
        const bool byId = id.isString() && id.toString() == line.id();
        if (!byClient && !byId)
            continue;
        // The first matching item decides. If its id is not text, or its client id has an
        // unexpected type, the answer is none; later items are not tried.
        if (!id.isString() || (!client.isUndefined() && !client.isNull() && !client.isString()))
            return std::nullopt;
        return id.toString();
    }
    return std::nullopt;
}

// Written member by member through SyncJson because a QJsonObject would sort its keys and lose the
// fixed order. "wasSent" comes from the line's stored status, so it must be built before the local
// row is deleted.
QByteArray OrderCancellations::bodyOf(const OrderEntity &order, const OrderItemEntity &line,
                                      const QString &reason, const std::optional<QString> &deviceId)
{
    return SyncJson()
            .text(QStringLiteral("reason"), reason)
            .text(QStringLiteral("productName"), line.productName())
            .amount(QStringLiteral("quantity"), line.quantity())
            .amount(QStringLiteral("unitPrice"), line.unitPrice())
            .amount(QStringLiteral("totalAmount"), line.totalAmount())
            .nullableText(QStringLiteral("orderNumber"), filled(order.orderNumber()))
            .text(QStringLiteral("productId"), line.productId())
            .boolean(QStringLiteral("wasSent"),
                     line.status() == orderLineStatusWord(OrderLineStatus::sent))
            .nullableText(QStringLiteral("deviceId"), deviceId)
            .bytes();
}

// "deleted" and "gone" both let deleteLine go on to the local store; "failed" ends it with nothing
// changed there, and its message is what the user sees.
QCoro::Task<OrderCancellations::ServerStep>
OrderCancellations::deleteOnServer(QString serverOrderId, OrderItemEntity line, QByteArray body)
{
    // Ids become parts of the URL path, so an id for which apiPathSegment gives nothing ends the
    // step before any request is sent.
    const std::optional<QString> orderSegment = apiPathSegment(serverOrderId);
    auto failed = [](const QString &message) {
        return ServerStep{ServerStep::Kind::failed, message};
    };
    if (!orderSegment) {
        qCWarning(lcOrders) << "line not deleted: the order's id names no path";
        co_return failed(t(tr::opsDeleteFailed));
    }
    std::optional<QString> lineId = line.id();
    // At most two requests. If the line "a1" is "s9" on the server, the DELETE for "a1" answers
    // 404, the lookup finds "s9", and the second round deletes that. An empty lineId ends the loop
    // early.
    for (int attempt = 0; attempt < 2 && lineId; ++attempt) {
        const std::optional<QString> lineSegment = apiPathSegment(*lineId);
        if (!lineSegment) {
            qCWarning(lcOrders) << "line not deleted: its id names no path";
            co_return failed(t(tr::opsDeleteFailed));
        }
        bool missing = false;
        try {
            // Both rounds send the same body, built once from the local line; only the line id in
            // the path changes.
            co_await m_api.delJsonText(QStringLiteral("/orders/") + *orderSegment
                                               + QStringLiteral("/items/") + *lineSegment,
                                       body, {.idempotent = true});
            co_return ServerStep{ServerStep::Kind::deleted, {}};
        } catch (const ApiException &error) {
            // Any status other than 404 is a refusal. The server's own words are shown when its
            // body has some, else the general text.
            if (error.status() != 404) {
                qCInfo(lcOrders) << "line of order" << serverOrderId
                                 << "not deleted by the server:" << error.what();
                co_return failed(serverMessageOf(error.body()).value_or(t(tr::opsDeleteFailed)));
            }
            // Only noted here: C++ allows no co_await inside a catch handler, so the lookup has to
            // wait until the handler is left.
            missing = true;
        } catch (const std::exception &error) {
            qCWarning(lcOrders) << "line of order" << serverOrderId
                                << "not deleted by the server:" << error.what();
            co_return failed(t(tr::opsDeleteFailed));
        }
        // A 404 in the second round came for the server's own id, so there is no other id left to
        // look up.
        if (!missing || attempt > 0)
            break;
        // The server may know the line by its own id: look it up once.
        const std::optional<QJsonObject> server = co_await fetchServerOrder(m_api, serverOrderId);
        const std::optional<QString> found = server ? serverLineIdIn(*server, line) : std::nullopt;
        // The id just refused is not tried again: when the lookup gives the same id, lineId
        // becomes empty and the loop ends.
        lineId = found && *found != line.id() ? found : std::nullopt;
    }
    // 404 with nothing else to try: the server has the line no more.
    co_return ServerStep{ServerStep::Kind::gone, {}};
}

// The request is taken by value because the coroutine outlives the call expression; a reference
// could dangle after the first co_await. The order of steps matters: every local check comes
// before the server call, and the local row goes last, so a refusal leaves the stored order as it
// was.
QCoro::Task<OrderCancellations::Outcome>
OrderCancellations::deleteLine(Request request, std::function<void()> chitPrinted)
{
    using Kind = Outcome::Kind;
    if (!maySendOrders(request.auth))
        co_return Outcome{Kind::notAllowed, {}, false};
    // No co_await stands between this check and the insert, so no other coroutine on this thread
    // can start a deletion of the same order in between. The busy exit comes before the guard
    // exists and so leaves the running deletion's entry alone.
    if (m_running.contains(request.orderId))
        co_return Outcome{Kind::busy, {}, false};
    m_running.insert(request.orderId);
    // Lives in the coroutine frame, so every later co_return, and an exception too, frees the
    // order for the next deletion.
    const RunningDeletion running{m_running, request.orderId};

    std::optional<OrderEntity> order;
    QList<OrderItemEntity> lines;
    try {
        order = co_await m_db.orders().getSingleOrNull(
                m_db.orders().col(QStringLiteral("id")).eq(request.orderId));
        if (order)
            lines = co_await m_db.getOrderItems(request.orderId);
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "order" << request.orderId
                            << "not read for a deletion:" << error.what();
        co_return Outcome{Kind::localFailed, t(tr::opsDeleteFailed), false};
    }
    if (!order || isClosedStatus(order->status()))
        co_return Outcome{Kind::closed, {}, false};
    auto stored = std::find_if(lines.begin(), lines.end(), [&](const OrderItemEntity &row) {
        return row.id() == request.lineId;
    });
    // The open-orders pull stores a pushed line under the server's id and keeps
    // the id it had here as its client item id: a screen that read the line
    // before that pull still names this line.
    if (stored == lines.end())
        stored = std::find_if(lines.begin(), lines.end(), [&](const OrderItemEntity &row) {
            return row.clientItemId() == request.lineId;
        });
    if (stored == lines.end())
        co_return Outcome{Kind::lineGone, {}, false};
    // From here on the stored row counts, not request.lineId, which may be an older id of the same
    // line. The copy also feeds the log and the chit after the row is gone.
    const OrderItemEntity line = *stored;
    const bool wasSent = line.status() == orderLineStatusWord(OrderLineStatus::sent);

    QList<OrderItemEntity> remaining = lines;
    remaining.removeIf([&](const OrderItemEntity &row) { return row.id() == line.id(); });
    // The total is worked out anew from the lines that would stay, with the order's own service
    // charge. The discount is taken from the full list of lines, as the order stands before the
    // deletion.
    const double totalAfter =
            OrderMoney::figuresOf(OrderMoney::linesOf(remaining),
                                  OrderMoney::serviceChargeOf(*order),
                                  OrderMoney::orderDiscountOf(*order, OrderMoney::linesOf(lines)))
                    .totalAmount;
    // With lines of 12.00 and 8.00, no charge or discount and 15.00 paid, deleting the 8.00 line
    // would leave 12.00, which does not cover 15.00, so it is refused. With nothing paid the check
    // does not apply.
    if (order->paidAmount() > 0 && !Money::covers(totalAfter, order->paidAmount()))
        co_return Outcome{Kind::belowPaid, t(tr::opsDeleteBelowPaid), wasSent};

    const QString serverOrderId = serverIdOf(*order);
    // Registered before the request goes out, so the entry is already there if word of the
    // deletion comes back while the answer is still awaited. The order is entered under both its
    // ids when they differ, since either may name it.
    m_recentPrints.registerCancelChit(order->id(), line.productId());
    if (serverOrderId != order->id())
        m_recentPrints.registerCancelChit(serverOrderId, line.productId());

    // A device id that cannot be read does not stop the deletion; the value stays empty and is
    // passed on like that.
    std::optional<QString> deviceId;
    try {
        deviceId = co_await m_sync.getDeviceId();
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "device id not read for a deletion:" << error.what();
    }
    const ServerStep server = co_await deleteOnServer(
            serverOrderId, line, bodyOf(*order, line, request.reason, filled(deviceId)));
    if (server.kind == ServerStep::Kind::failed)
        co_return Outcome{Kind::serverRefused, server.message, wasSent};

    // Reached for "deleted" and "gone" alike. The reason and the user's name go into the log row.
    const Result<> local = co_await m_orders.deleteOrderItemLocal(
            line, request.orderId,
            OrderService::LineDeletionLog{request.reason, request.auth.userName});
    if (!local) {
        // The server has the line no more: its copy of the orders is the truth now.
        startDetached(m_sync.pullOpenOrders(), "open orders pull after a failed deletion");
        co_return Outcome{Kind::localFailed, t(tr::opsDeleteLocalFailed), wasSent};
    }
    // Detached, so a slow or failing printer does not hold back the outcome. A line the kitchen
    // never had needs no chit.
    if (wasSent)
        startDetached(printChitThen(request.auth.userName.value_or(QString()), line,
                                    request.orderId, request.reason, std::move(chitPrinted)),
                      "cancellation chit");
    co_return Outcome{Kind::deleted, {}, wasSent};
}

// Runs on after its caller has returned, so it owns copies of all it prints.
QCoro::Task<> OrderCancellations::printChitThen(QString cancelledBy, OrderItemEntity line,
                                                QString orderId, QString reason,
                                                std::function<void()> printed)
{
    // The routing and hardware states are read below, so both services must have finished loading
    // first; otherwise the chit could be routed by incomplete settings.
    co_await m_routing.ready();
    co_await m_hardware.ready();
    // The restaurant settings are fetched at print time; without a supplier the default ones are
    // used.
    const bool done = co_await m_orders.printItemCancelChit(
            cancelledBy, m_hardware.state(), line, orderId, reason, m_routing.state(),
            m_settings ? m_settings() : RestaurantSettings());
    if (done && printed)
        printed();
}

// The checks run from cheap to costly: role, stored order, payments, then the server. The local
// void comes only after all of them.
QCoro::Task<OrderCancellations::VoidOutcome>
OrderCancellations::voidOrder(QString orderId, QString reason, AuthState auth, bool online,
                              int serverCheckMs)
{
    using Kind = VoidOutcome::Kind;
    if (!maySendOrders(auth))
        co_return VoidOutcome{Kind::notAllowed, {}};
    std::optional<OrderEntity> order;
    QList<OrderItemEntity> lines;
    try {
        order = co_await m_db.orders().getSingleOrNull(
                m_db.orders().col(QStringLiteral("id")).eq(orderId));
        if (order)
            lines = co_await m_db.getOrderItems(orderId);
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "order" << orderId << "not read for a void:" << error.what();
        co_return VoidOutcome{Kind::failed, t(tr::opsVoidFailed)};
    }
    if (!order || isClosedStatus(order->status()))
        co_return VoidOutcome{Kind::closed, {}};
    if (order->paidAmount() > 0)
        co_return VoidOutcome{Kind::refundFirst, t(tr::opsVoidRefundFirst)};
    if (online) {
        // When no copy arrives, the void goes on by what is stored here; only a copy that shows
        // the order closed or paid stops it.
        const std::optional<QJsonObject> server =
                co_await fetchServerOrder(m_api, serverIdOf(*order), serverCheckMs);
        if (server) {
            const QString status = server->value(QStringLiteral("status")).toString();
            const QJsonValue paid = server->value(QStringLiteral("paidAmount"));
            if (isClosedStatus(status) || (paid.isDouble() && paid.toDouble() > 0)) {
                // Awaited, unlike the pull after a failed deletion, so the pull has ended before
                // the caller hears the outcome and reads the order again.
                co_await m_sync.pullOpenOrders();
                co_return VoidOutcome{Kind::closedOnServer, t(tr::opsOrderPaidElsewhere)};
            }
        }
    }
    // The store wants a user id as text, so "unknown" stands in when the session has none.
    const Result<> voided = co_await m_orders.voidOrder(
            auth.userId.value_or(QStringLiteral("unknown")), orderId, reason);
    if (!voided)
        co_return VoidOutcome{Kind::failed, voided.failure().message};
    const QString serverOrderId = serverIdOf(*order);
    // These lines were read before the void, so their status still tells which ones the kitchen
    // had.
    for (const OrderItemEntity &line : lines) {
        if (line.status() != orderLineStatusWord(OrderLineStatus::sent))
            continue;
        m_recentPrints.registerCancelChit(orderId, line.productId());
        if (serverOrderId != orderId)
            m_recentPrints.registerCancelChit(serverOrderId, line.productId());
        // Each line prints in its own task, so one that fails does not keep the others from
        // printing. Nobody waits for these chits, hence the empty callback.
        startDetached(printChitThen(auth.userName.value_or(QString()), line, orderId, reason, {}),
                      "cancellation chit of a void");
    }
    co_return VoidOutcome{Kind::voided, {}};
}

} // namespace velmora::pos
