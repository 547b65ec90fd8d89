#include "core/orders/OrderLinePurge.h"

#include "core/database/AppDatabase.h"
#include "core/orders/OrderMoney.h"
#include "core/sync/OrderPayloads.h"
#include "core/orders/OrderServiceSupport.h"
#include "core/sync/SyncService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

namespace velmora::pos {

using namespace OrderPayloads;

namespace {

// The queue entries that can carry lines of the order: its create, and the
// additions whose payload names one of its ids (checked exactly by the caller).
QList<SyncQueueEntity> lineCarryingEntries(Session &s, const AppDatabase &db,
                                           const QStringList &orderIds)
{
    const SyncQueueTable &queue = db.syncQueue();
    const Col entity = queue.col(QStringLiteral("entity_type"));
    const Col operation = queue.col(QStringLiteral("operation"));
    const Col payload = queue.col(QStringLiteral("payload"));
    Expr named = payload.contains(QString::fromUtf8(SyncJson::quoted(orderIds.first())));
    for (qsizetype i = 1; i < orderIds.size(); ++i)
        named = named || payload.contains(QString::fromUtf8(SyncJson::quoted(orderIds.at(i))));
    return queue.select(
            s,
            Query{.where = (entity.eq(syncEntityWord(SyncEntity::order))
                            && operation.eq(syncOperationWord(SyncOperation::create))
                            && queue.col(QStringLiteral("client_id")).eq(orderIds.first()))
                          || (entity.eq(syncEntityWord(SyncEntity::orderItems))
                              && operation.eq(syncOperationWord(SyncOperation::add)) && named),
                  .orderBy = {queue.col(QStringLiteral("id")).asc()}});
}

// The item ids by which a list of `count` payload items can name this stored
// line: a plain line's own, or a combo line's component ids.
QSet<QString> itemIdsOf(const OrderItemEntity &line, qsizetype count)
{
    if (!isComboProductId(line.productId()))
        return {lineKeyOf(line)};
    QSet<QString> ids;
    for (qsizetype position = 0; position < count; ++position)
        ids << comboComponentItemId(line.id(), int(position));
    return ids;
}

QString itemIdAt(const QJsonArray &items, qsizetype i)
{
    return items.at(i).toObject().value(QStringLiteral("clientItemId")).toString();
}

// The create's amounts for the lines its items still name, at the service
// charge rate the create was sent with. None when the text cannot be rewritten.
std::optional<QByteArray> withCreateAmounts(const QByteArray &text, const QJsonObject &payload,
                                            const QList<OrderItemEntity> &remaining)
{
    const QJsonArray items = payload.value(QStringLiteral("items")).toArray();
    QSet<QString> named;
    for (qsizetype i = 0; i < items.size(); ++i)
        named << itemIdAt(items, i);
    QList<OrderMoney::Line> lines;
    for (const OrderItemEntity &line : remaining)
        if (named.contains(isComboProductId(line.productId()) ? comboComponentItemId(line.id(), 0)
                                                              : lineKeyOf(line)))
            lines << OrderMoney::lineOf(line);
    const OrderMoney::Figures money =
            OrderMoney::figuresOf(lines,
                                  {payload.value(QStringLiteral("serviceCharge")).toDouble(),
                                   payload.value(QStringLiteral("subtotal")).toDouble(),
                                   payload.value(QStringLiteral("deliveryFee")).toDouble()});
    return withMemberValues(
            text,
            {{QStringLiteral("subtotal"), SyncJson::amountText(money.subtotal)},
             {QStringLiteral("totalAmount"), SyncJson::amountText(money.totalAmount)},
             {QStringLiteral("serviceCharge"), SyncJson::amountText(money.serviceCharge)}});
}

} // namespace

QString lineKeyOf(const OrderItemEntity &line)
{
    const std::optional<QString> key = filled(line.clientItemId());
    return key ? *key : line.id();
}

void withdrawLineIn(Session &s, const AppDatabase &db, const SyncService &sync,
                    const OrderItemEntity &line, const std::optional<OrderEntity> &order,
                    const QString &orderId, const QList<OrderItemEntity> &remaining)
{
    QStringList orderIds{orderId};
    if (order && filled(order->serverId()))
        orderIds << *order->serverId();
    const SyncQueueTable &queue = db.syncQueue();
    bool carried = false;
    QStringList reached; // item ids the server has, or will get from an entry already out

    for (const SyncQueueEntity &row : lineCarryingEntries(s, db, orderIds)) {
        const QByteArray text = row.payload().toUtf8();
        const QJsonDocument document = QJsonDocument::fromJson(text);
        if (!document.isObject()) {
            qCWarning(lcOrders) << "sync entry" << row.id()
                                << "has no readable payload; left as it is";
            continue;
        }
        const QJsonObject payload = document.object();
        const bool isCreate = row.entityType() == syncEntityWord(SyncEntity::order);
        const bool belongs = isCreate
                ? row.clientId() == orderId
                : orderIds.contains(payload.value(QStringLiteral("orderId")).toString());
        if (!belongs)
            continue;
        const QJsonArray items = payload.value(QStringLiteral("items")).toArray();
        const QSet<QString> wanted = itemIdsOf(line, items.size());
        QList<int> drop;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (wanted.contains(itemIdAt(items, i)))
                drop << int(i);
        if (drop.isEmpty())
            continue;
        carried = true;
        // A row the push has taken goes out as it was read: rewriting it
        // would leave the server with the line and nothing to remove it.
        const bool unsent = row.status() == QLatin1String("pending")
                && !sync.pushInFlight().isInFlight(row.id());
        if (!unsent) {
            for (int i : drop)
                reached << itemIdAt(items, i);
            continue;
        }
        std::optional<QByteArray> rewritten =
                withoutListElements(text, QStringLiteral("items"), drop);
        if (rewritten && isCreate)
            rewritten = withCreateAmounts(*rewritten, QJsonDocument::fromJson(*rewritten).object(),
                                          remaining);
        if (!rewritten) {
            qCWarning(lcOrders) << "sync entry" << row.id()
                                << "could not be rewritten; left as it is";
            continue;
        }
        queue.update(s, SyncQueueCompanion{.payload = QString::fromUtf8(*rewritten)},
                     queue.col(QStringLiteral("id")).eq(row.id()));
    }
    // In no entry at all: the line came from the server.
    if (!carried)
        reached << lineKeyOf(line);
    if (reached.isEmpty())
        return;
    sync.enqueueIn(
            s, QUuid::createUuid().toString(QUuid::WithoutBraces), SyncEntity::orderItems,
            SyncOperation::remove,
            SyncJson()
                    .text(QStringLiteral("orderId"), order ? statusClientId(*order) : orderId)
                    .texts(QStringLiteral("itemIds"), reached));
}

} // namespace velmora::pos
