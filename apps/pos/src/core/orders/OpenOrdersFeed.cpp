/*
 * Supplies the row watcher with its query: orders whose status is in the shared list of open
 * statuses, sorted by opening time, so a change to that list changes what the feed delivers.
 */
#include "core/orders/OpenOrdersFeed.h"

#include "core/database/AppDatabase.h"
#include "orders/OrderVocabulary.h"

using namespace velmora::orders;

namespace velmora::pos {

namespace {
Query openOrdersQuery(const OrdersTable &orders)
{
    return Query{orders.col(QStringLiteral("status")).isIn(OpenOrdersFeed::openStatuses()),
                 {orders.col(QStringLiteral("opened_at")).asc()},
                 std::nullopt,
                 0};
}
} // namespace

const QVariantList &OpenOrdersFeed::openStatuses()
{
    // Built once, on the first call, which is why a reference to it can be handed out.
    static const QVariantList statuses = [] {
        QVariantList words;
        for (OrderStatus status : kOpenOrderStatuses)
            words.append(orderStatusWord(status));
        return words;
    }();
    return statuses;
}

OpenOrdersFeed::OpenOrdersFeed(AppDatabase &db, QObject *parent)
    : WatchedRows<OrderEntity>(db.orders(), openOrdersQuery(db.orders()), {}, parent)
{
}

} // namespace velmora::pos
