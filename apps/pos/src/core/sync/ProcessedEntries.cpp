/*
 * Deletes processed queue entries older than a cutoff, which is a week before now or the opening
 * time of the oldest open order, whichever is earlier. It works in the caller's session, so the
 * order lookup and the delete belong to one transaction.
 */
#include "core/sync/ProcessedEntries.h"

#include "core/database/AppDatabase.h"
#include "orders/SqlValue.h"
#include "orders/OrderVocabulary.h"

#include <algorithm>

using namespace velmora::orders;

namespace velmora::pos {

int ProcessedEntries::removeExpired(Session &s, const AppDatabase &db, const QDateTime &now)
{
    const OrdersTable &orders = db.orders();
    qint64 cutoff = SqlValue::secondsOf(now) - kKeepSeconds;
    const QList<OrderEntity> oldestOpen = orders.select(
            s,
            Query{.where = orders.col(QStringLiteral("status")).isIn(openStatusWords()),
                  .orderBy = {orders.col(QStringLiteral("opened_at")).asc()},
                  .limit = 1});
    // With an order open for ten days the cutoff moves back from seven days to ten; without open
    // orders the week stands.
    if (!oldestOpen.isEmpty())
        cutoff = std::min(cutoff, SqlValue::secondsOf(oldestOpen.first().openedAt()));
    const SyncQueueTable &queue = db.syncQueue();
    // Both times must lie before the cutoff: an entry created ten days ago but processed yesterday
    // stays. One without a processed time is judged by its creation time alone.
    return queue.deleteWhere(
            s,
            queue.col(QStringLiteral("status")).eq(QStringLiteral("processed"))
                    && queue.col(QStringLiteral("created_at")).lt(cutoff)
                    && Expr(QStringLiteral("COALESCE(%1, %2) < ?")
                                    .arg(queue.col(QStringLiteral("processed_at")).sql(),
                                         queue.col(QStringLiteral("created_at")).sql()),
                            {cutoff}));
}

} // namespace velmora::pos
