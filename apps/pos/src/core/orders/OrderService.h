#pragma once

#include "core/cart/CartState.h"
#include "core/database/tables/OrderItems.h"
#include "core/database/tables/Orders.h"
#include "core/result/Result.h"

#include <QCoroTask>

#include <optional>

class AppDatabase;
class SyncService;

// The only writer of the orders this terminal creates and changes. Every
// change is written to the local store together with the sync entry that tells
// the server about it, in one transaction, so an order never exists without
// its entry (or the other way round); the push is started after the commit.
//
//     Result<OrderEntity> order = co_await OrderService::instance().createOrder(
//             cart, staffId, tenantId, staffId, staffName, serviceCharge);
class OrderService
{
public:
    static OrderService &instance();

    OrderService(AppDatabase &db, SyncService &sync);

    // Stores the cart as a new open order (its dine-in table becomes
    // "OCCUPIED") with the "order" "create" entry. `serviceCharge` is the
    // amount, added to the cart total. Refused for an empty cart and for a
    // combo line whose combo or components are not stored; nothing is written then.
    QCoro::Task<Result<OrderEntity>> createOrder(CartState cart, QString cashierId,
                                                 QString tenantId, QString waiterId,
                                                 QString waiterName, double serviceCharge);
    // Appends the cart's lines to the stored order `order.id()` with one
    // "order_items" "add" entry; the amounts are computed from the row as
    // stored at that moment. Gives the updated row.
    QCoro::Task<Result<OrderEntity>> addItemsToOrder(CartState cart, OrderEntity order);
    // The oldest open order of the table, or none.
    QCoro::Task<Result<std::optional<OrderEntity>>> findOpenOrderForTable(QString tableId);
    // The order with this local id (a server id does not match), or none.
    QCoro::Task<Result<std::optional<OrderEntity>>> getOrderById(QString orderId);

    // Removes a stored line of the order `orderId` (its local id), recomputes
    // the order's amounts and takes the line out of the order's entries that
    // have not been sent yet, all in one transaction.
    QCoro::Task<Result<>> deleteOrderItemLocal(OrderItemEntity line, QString orderId);

private:
    QCoro::Task<Result<OrderEntity>> readBack(QString orderId);

    AppDatabase &m_db;
    SyncService &m_sync;
};
