#include "core/sync/OrderQueueEntries.h"

#include "core/database/AppDatabase.h"
#include "core/sync/SyncVocabulary.h"

namespace velmora::pos {

QCoro::Task<bool> orderHasUnsentQueueEntries(AppDatabase &db, QString orderId)
{
    QStringList ids{orderId};
    const std::optional<OrderEntity> order =
            co_await db.orders().getSingleOrNull(db.orders().col(QStringLiteral("id")).eq(orderId));
    if (order && order->serverId() && !order->serverId()->isEmpty())
        ids << *order->serverId();
    const SyncQueueTable &queue = db.syncQueue();
    const Col payload = queue.col(QStringLiteral("payload"));
    Expr naming;
    QVariantList clientIds;
    for (const QString &id : ids) {
        clientIds << id;
        naming = naming
                || payload.contains(QStringLiteral("\"orderId\":\"") + id + QLatin1Char('"'));
    }
    const Expr unsent = queue.col(QStringLiteral("status")).ne(QStringLiteral("processed"))
            && (queue.col(QStringLiteral("client_id")).isIn(clientIds)
                // Payments and line changes carry fresh ids of their own and
                // name the order inside: an award computed by the server
                // before they land would count the wrong amount.
                || (queue.col(QStringLiteral("entity_type"))
                            .isIn({syncEntityWord(SyncEntity::payment),
                                   syncEntityWord(SyncEntity::orderItems)})
                    && naming));
    co_return co_await queue.count(unsent) > 0;
}

} // namespace velmora::pos
