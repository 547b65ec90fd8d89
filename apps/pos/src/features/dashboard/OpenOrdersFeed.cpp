/*
 * Watches the orders in an open status, earliest opened first, and replaces the whole state before
 * emitting changed() whenever the watch delivers rows.
 */
#include "OpenOrdersFeed.h"

#include "core/database/AppDatabase.h"
#include "core/orders/OrderVocabulary.h"

const QVariantList &OpenOrdersFeed::openStatuses()
{
    // Built on the first call and kept for the program's lifetime, so the returned reference stays
    // valid.
    static const QVariantList statuses = [] {
        QVariantList words;
        for (OrderStatus status : kOpenOrderStatuses)
            words.append(orderStatusWord(status));
        return words;
    }();
    return statuses;
}

OpenOrdersFeed::OpenOrdersFeed(AppDatabase &db, QObject *parent)
    : QObject(parent)
{
    const OrdersTable &orders = db.orders();
    Query query{orders.col(QStringLiteral("status")).isIn(openStatuses()),
                {orders.col(QStringLiteral("opened_at")).asc()},
                std::nullopt,
                0};
    m_watch = orders.watch(query, this, [this](const QList<OrderEntity> &rows) {
        m_state = OpenOrdersState{OpenOrdersState::Phase::data, rows};
        emit changed();
    });
}
