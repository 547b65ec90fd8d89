/*
 * Looks up stored orders and applies the small order changes that must commit together with the
 * sync entries announcing them. The functions that take a Session work inside the caller's
 * transaction and catch nothing, so an exception reaches whoever runs that transaction. The two
 * coroutines read through the database directly and turn exceptions into a Failure by way of
 * orderFailureOf. Marking lines sent takes the longest path: the rows are selected, then updated,
 * then grouped by order and queued under the ids the server knows.
 */
#include "core/orders/OrderServiceSupport.h"

#include "core/catalog/ComboItem.h"
#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/OrderLinePurge.h"
#include "orders/OrderVocabulary.h"
#include "core/sync/OrderPayloads.h"
#include "core/sync/SyncService.h"
#include "platform/i18n/keys/orders.h"

#include <QMap>
#include <QUuid>

#include <algorithm>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcOrders, "velmora.orders")

namespace {

// The ids the server knows a line by. A combo line went to the server as its
// parts, under ids made from the line's id and each part's place: as many as
// the combo has components (the order's line count when the combo is no
// longer stored); a place the server has no part for names nothing there.
QStringList serverItemIdsOf(Session &s, const AppDatabase &db, const OrderItemEntity &line,
                            qsizetype orderLines)
{
    if (!OrderPayloads::isComboProductId(line.productId()))
        return {lineKeyOf(line)};
    // Starts at the order's line count and can only grow. A stored combo of 3 components in an
    // order of 5 lines gives 5 ids, one of 7 components gives 7.
    qsizetype places = orderLines;
    const std::optional<ComboEntity> combo = db.combos().getSingleOrNull(
            s,
            db.combos().col(QStringLiteral("id")).eq(OrderPayloads::comboIdOf(line.productId())));
    if (combo)
        places = std::max(places, parseComboItems(combo->itemsJson()).size());
    return OrderPayloads::comboComponentItemIds(line.id(), places);
}

// Queues one entry for each order among `lines`; an empty list queues nothing. Expects lines whose
// status really changed, since it does not look at their status itself.
void queueLinesSentIn(Session &s, const AppDatabase &db, const SyncService &sync,
                      const QList<OrderItemEntity> &lines, const QDateTime &now)
{
    QMap<QString, QList<OrderItemEntity>> byOrder;
    for (const OrderItemEntity &line : lines)
        byOrder[line.orderId()] << line;
    const OrderItemsTable &items = db.orderItems();
    for (auto each = byOrder.cbegin(); each != byOrder.cend(); ++each) {
        const std::optional<OrderEntity> order = orderById(s, db, each.key());
        // Without the stored order there is no client id to put in the entry, so its lines are
        // passed over while the other orders are still queued.
        if (!order)
            continue;
        // Counts all stored lines of the order, not just those being sent now.
        const int orderLines = items.count(s, items.col(QStringLiteral("order_id")).eq(each.key()));
        QStringList ids;
        for (const OrderItemEntity &line : each.value())
            for (const QString &id : serverItemIdsOf(s, db, line, orderLines))
                if (!ids.contains(id))
                    ids << id;
        sync.enqueueIn(
                s, QUuid::createUuid().toString(QUuid::WithoutBraces), SyncEntity::orderItems,
                SyncOperation::update,
                SyncJson()
                        .text(QStringLiteral("orderId"), statusClientId(*order))
                        .texts(QStringLiteral("itemIds"), ids)
                        .text(QStringLiteral("status"), orderLineStatusWord(OrderLineStatus::sent))
                        .text(QStringLiteral("sentAt"), now.toUTC().toString(Qt::ISODate)));
    }
}

} // namespace

Expr orderIdIs(const AppDatabase &db, const QString &orderId)
{
    return db.orders().col(QStringLiteral("id")).eq(orderId);
}

Failure orderFailureOf(const std::exception &error)
{
    // The specific types are tested before the fallback, which passes on the raw exception text as
    // an unexpected failure instead of a translated refusal.
    if (const auto *combo = dynamic_cast<const ComboWithoutItems *>(&error))
        return Failure{FailureKind::refused, t(tr::ordersComboWithoutItems).arg(combo->comboName)};
    if (dynamic_cast<const OrderMissing *>(&error))
        return Failure{FailureKind::refused, t(tr::ordersOrderNotFound)};
    return Failure{FailureKind::unexpected, error.what()};
}

std::optional<OrderEntity> orderById(Session &s, const AppDatabase &db, const QString &id)
{
    return db.orders().getSingleOrNull(s, db.orders().col(QStringLiteral("id")).eq(id));
}

QCoro::Task<Result<std::optional<OrderEntity>>> findOrder(AppDatabase &db, QString orderId)
{
    try {
        std::optional<OrderEntity> order = co_await db.orders().getSingleOrNull(
                db.orders().col(QStringLiteral("id")).eq(orderId));
        co_return order;
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "order not read:" << error.what();
        co_return orderFailureOf(error);
    }
}

QCoro::Task<Result<OrderEntity>> readBackOrder(AppDatabase &db, QString orderId)
{
    const Result<std::optional<OrderEntity>> read = co_await findOrder(db, orderId);
    if (!read)
        co_return read.failure();
    // The exception is only built here, not thrown, so that a missing order gets the same
    // translated refusal as one thrown inside a transaction.
    if (!read.value())
        co_return orderFailureOf(OrderMissing());
    co_return *read.value();
}

bool hasTable(const OrderEntity &order)
{
    return order.tableId() && !order.tableId()->isEmpty();
}

QString statusClientId(const OrderEntity &order)
{
    return order.serverId() && !order.serverId()->isEmpty() ? *order.serverId() : order.id();
}

void freeTableUnlessInUse(Session &s, const AppDatabase &db, const QString &tableId,
                          const QString &orderId)
{
    const OrdersTable &orders = db.orders();
    // The order itself is left out of the count, so the result is the same whether or not its own
    // row has been closed yet. With two open orders at a table, the first to leave counts 1 and
    // the table stays as it is; the last counts 0 and frees it.
    const int others =
            orders.count(s,
                         orders.col(QStringLiteral("table_id")).eq(tableId)
                                 && orders.col(QStringLiteral("id")).ne(orderId)
                                 && orders.col(QStringLiteral("status")).isIn(openStatusWords()));
    if (others > 0)
        return;
    db.restaurantTables().update(
            s, RestaurantTablesCompanion{.status = tableStatusWord(TableStatus::free)},
            db.restaurantTables().col(QStringLiteral("id")).eq(tableId));
}

bool appendOrderNoteIn(Session &s, const AppDatabase &db, const SyncService &sync,
                       const QString &orderId, const QString &added)
{
    const std::optional<OrderEntity> order = orderById(s, db, orderId);
    if (!order)
        return false;
    // Trimming keeps blank lines from piling up: a stored " no ice " plus "window seat" becomes
    // two lines, and a note of only spaces is replaced by the added text.
    const QString before = order->notes().value_or(QString()).trimmed();
    const QString note = before.isEmpty() ? added : before + QLatin1Char('\n') + added;
    db.orders().update(s, OrdersCompanion{.notes = note}, orderIdIs(db, orderId));
    sync.enqueueIn(s, orderId, SyncEntity::order, SyncOperation::update,
                   SyncJson().text(QStringLiteral("notes"), note));
    return true;
}

void markLinesSentIn(Session &s, const AppDatabase &db, const SyncService &sync,
                     const QStringList &lineIds, const QDateTime &now)
{
    if (lineIds.isEmpty())
        return;
    const OrderItemsTable &items = db.orderItems();
    QVariantList ids;
    for (const QString &id : lineIds)
        ids << id;
    const Expr chosen = items.col(QStringLiteral("id")).isIn(ids);
    const QString sent = orderLineStatusWord(OrderLineStatus::sent);
    // Must be read before the updates below, which set every chosen line to "SENT" and so erase
    // the difference. A repeated call finds nothing new here and queues no entry.
    const QList<OrderItemEntity> newlySent =
            items.select(s,
                         Query{chosen && items.col(QStringLiteral("status")).ne(sent),
                               {items.col(QStringLiteral("id")).asc()}});
    // Filters on the missing time rather than on the status, so a line already "SENT" without a
    // time gets one too, though it is not in `newlySent` and is not announced.
    items.update(s, OrderItemsCompanion{.status = sent, .sentAt = now},
                 chosen && items.col(QStringLiteral("sent_at")).isNull());
    // Also matches the rows just stamped above, which is harmless because only the status is
    // written again.
    items.update(s, OrderItemsCompanion{.status = sent},
                 chosen && items.col(QStringLiteral("sent_at")).isNotNull());
    queueLinesSentIn(s, db, sync, newlySent, now);
}

} // namespace velmora::pos
