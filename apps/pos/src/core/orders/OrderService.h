#pragma once

#include "platform/async/SerialGate.h"
#include "core/cart/CartState.h"
#include "core/loyalty/PaidCartLoyalty.h"
#include "core/database/tables/OrderItems.h"
#include "core/database/tables/Orders.h"
#include "core/database/tables/Payments.h"
#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "core/orders/OrderPayments.h"
#include "core/orders/OrderReceiptsInterface.h"
#include "core/orders/OrderStatusChanges.h"
#include "orders/OrderVocabulary.h"
#include "orders/TipSplit.h"
#include "orders/RestaurantSettings.h"
#include "platform/result/Result.h"

#include <QCoroTask>

#include <QByteArray>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

class AppDatabase;
class SyncService;

// The only writer of the orders this terminal creates and changes. Every
// change is written to the local store together with the sync entry that tells
// the server about it, in one transaction, so an order never exists without
// its entry (or the other way round); the push is started after the commit.
//
//     Result<OrderEntity> order = co_await orders.createOrder(
//             cart, staffId, tenantId, staffId, staffName, serviceCharge);
class OrderService
{
public:
    // Refunds go to `api`; receipts, chits and the drawer to `receipts`
    // (OrderReceipts in core/orderprinting, which the services owner makes).
    OrderService(AppDatabase &db, SyncService &sync, velmora::platform::ApiClient &api,
                 OrderReceiptsInterface &receipts);

    // The sync service it writes through; its device id names this terminal
    // in the print audit.
    SyncService &syncService() const { return m_sync; }

    // Stores the cart as a new open order (its dine-in table becomes
    // "OCCUPIED") with the "order" "create" entry. `serviceCharge` is the
    // amount, added to the cart total. Refused for an empty cart and for a
    // combo line whose combo or components are not stored; nothing is written then.
    QCoro::Task<velmora::platform::Result<OrderEntity>>
    createOrder(CartState cart, QString cashierId, QString tenantId, QString waiterId,
                QString waiterName, double serviceCharge);
    // Appends the cart's lines to the stored order `order.id()` with one
    // "order_items" "add" entry; the amounts are computed from the row as
    // stored at that moment. Gives the updated row.
    QCoro::Task<velmora::platform::Result<OrderEntity>> addItemsToOrder(CartState cart,
                                                                        OrderEntity order);
    // The oldest open order of the table, or none.
    QCoro::Task<velmora::platform::Result<std::optional<OrderEntity>>>
    findOpenOrderForTable(QString tableId);
    // The order with this local id (a server id does not match), or none.
    QCoro::Task<velmora::platform::Result<std::optional<OrderEntity>>>
    getOrderById(QString orderId);

    // Why a line was deleted and by whom, kept in the deletion log.
    struct LineDeletionLog
    {
        QString reason;
        std::optional<QString> actorName;
    };
    // Removes a stored line of the order `orderId` (its local id), recomputes
    // the order's amounts and takes the line out of the order's entries that
    // have not been sent yet, all in one transaction, together with the
    // deletion log's row when `log` is given (a row with the line's id is
    // replaced). When what was paid covers the new total of an open order
    // that has payments, the order is "PAID" in the same transaction, with its
    // status entry and its table freed, as a payment would leave it. A line
    // no longer stored changes nothing.
    QCoro::Task<velmora::platform::Result<>>
    deleteOrderItemLocal(OrderItemEntity line, QString orderId,
                         std::optional<LineDeletionLog> log = std::nullopt);

    // --- payments, order discount, tips and refunds (OrderPayments says how;
    // the work after a payment is the receipts') ---------------------------

    QCoro::Task<velmora::platform::Result<>>
    addPayment(QString paymentId, QString method, QString orderId, std::optional<QString> reference,
               double amount, std::optional<PaidCartLoyalty> loyalty = std::nullopt);
    QCoro::Task<velmora::platform::Result<>>
    finalizePayment(HardwareConfig hardware, bool paidInCash, bool online, OrderEntity order,
                    bool printReceipt, double tipAmount,
                    velmora::orders::RestaurantSettings settings);
    QCoro::Task<velmora::platform::Result<OrderEntity>> applyOrderDiscount(QString orderId,
                                                                           double amount);
    QCoro::Task<velmora::platform::Result<OrderEntity>>
    refundOrderPayments(QString orderId, QStringList paymentIds, QString reason,
                        QString idempotencyKey = {});
    QCoro::Task<velmora::platform::Result<>> queueTips(QString clientId, OrderEntity order,
                                                       QList<velmora::orders::TipSplit> splits);

    // --- the course of a stored order (OrderStatusChanges says how) ---------

    QCoro::Task<velmora::platform::Result<>>
    updateStatus(QString orderId, velmora::orders::OrderStatus status,
                 std::optional<QString> reason = std::nullopt);
    QCoro::Task<velmora::platform::Result<>> voidOrder(QString actor, QString orderId,
                                                       QString reason);
    QCoro::Task<velmora::platform::Result<>> updateOrderType(QString orderId,
                                                             velmora::orders::OrderType type);
    QCoro::Task<velmora::platform::Result<OrderEntity>> transferOrderToTable(QString orderId,
                                                                             QString tableId);
    QCoro::Task<velmora::platform::Result<OrderEntity>> changeToDineInAtTable(QString orderId,
                                                                              QString tableId);
    QCoro::Task<velmora::platform::Result<>> appendOrderNote(QString orderId, QString text);
    QCoro::Task<> markLinesSentByKey(QString orderId, QStringList keys);

    // --- what the kitchen send (core/orderprinting/KitchenSend) asks ---------

    // "PREPARING" unless the order was closed meanwhile (OrderStatusChanges).
    QCoro::Task<velmora::platform::Result<>> markPreparing(QString orderId);
    // The order with this local id as stored; refused when it is not.
    QCoro::Task<velmora::platform::Result<OrderEntity>> readBack(QString orderId);
    // Marks the stored lines "SENT" (OrderStatusChanges).
    QCoro::Task<> markItemsSent(QList<OrderItemEntity> lines);

    // --- receipts and cancellation chits (OrderReceiptsInterface says how) --

    QCoro::Task<bool> reprintReceipt(std::optional<HardwareConfig> hardware, QString orderId,
                                     velmora::orders::RestaurantSettings settings,
                                     std::optional<QString> fixedTarget = std::nullopt);
    QCoro::Task<bool> printCancelChitFor(QString cancelledBy, HardwareConfig hardware,
                                         QString orderId, QString productId, QString productName,
                                         double quantity, std::optional<QString> reason,
                                         PrintRoutingConfig routing,
                                         std::optional<QString> orderNumberOverride = std::nullopt);
    QCoro::Task<bool> printItemCancelChit(QString cancelledBy, HardwareConfig hardware,
                                          OrderItemEntity line, QString orderId,
                                          std::optional<QString> reason, PrintRoutingConfig routing,
                                          velmora::orders::RestaurantSettings settings);

    // The label of a table on tickets, chits and receipts: its number, then
    // " · " and its floor when the floor is not blank; none for no table id or
    // a table that is not stored.
    QCoro::Task<std::optional<QString>> resolveTableNumber(std::optional<QString> tableId);

private:
    AppDatabase &m_db;
    SyncService &m_sync;
    OrderReceiptsInterface &m_receipts;
    OrderPayments m_payments;
    OrderStatusChanges m_statusChanges;
};

} // namespace velmora::pos
