#pragma once

#include "core/async/SerialGate.h"
#include "core/cart/CartState.h"
#include "core/database/tables/OrderItems.h"
#include "core/database/tables/Orders.h"
#include "core/hardware/printer/PrintDocuments.h"
#include "core/hardware/printer/PrintLedger.h"
#include "core/orders/OrderVocabulary.h"
#include "core/result/Result.h"

#include <QCoroTask>

#include <QByteArray>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>

class AppDatabase;
class EventReporter;
class SyncService;
struct HardwareConfig;
struct PrintRoutingConfig;
struct RestaurantSettings;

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

    // --- the course of a stored order (OrderStatusChanges.cpp) -------------
    // Each change writes the order, the tables it frees or takes and its sync
    // entry in one transaction. A table is freed only when no other open
    // order remains at it.

    // Sets the status of the order `orderId` (its local id), whatever it was,
    // with the time stamp of the new status ("PREPARING": preparedAt,
    // "SERVED": servedAt, "PAID": paidAt, "VOID": voidedAt) and the void
    // reason when one is given. "PAID" and "VOID" free the order's table. The
    // "order_status" "update" entry is keyed by the server id once the order
    // has one. Refused when the order is not stored.
    QCoro::Task<Result<>> updateStatus(QString orderId, OrderStatus status,
                                       std::optional<QString> reason = std::nullopt);
    // "VOID" with the reason; `actor` (who voided it) only goes to the log.
    QCoro::Task<Result<>> voidOrder(QString actor, QString orderId, QString reason);
    // Sets the order type and clears the sales channel; a type other than
    // dine-in also takes the order off its table. An order that is not stored
    // is left alone (success).
    QCoro::Task<Result<>> updateOrderType(QString orderId, OrderType type);
    // Moves the order to the table (now "OCCUPIED") as a dine-in order; the
    // old table is freed. Moving it to the table it has changes and queues
    // nothing. Gives the order as stored afterwards; refused when it is not stored.
    QCoro::Task<Result<OrderEntity>> transferOrderToTable(QString orderId, QString tableId);
    // Adds the trimmed text as a new line of the order's note (the whole note
    // goes to the server). A blank text or an order that is not stored changes nothing.
    QCoro::Task<Result<>> appendOrderNote(QString orderId, QString text);

    // --- kitchen send and kitchen tickets (OrderKitchenSend.cpp) -----------
    // Printing never fails towards the caller: a ticket that cannot be laid
    // out or sent goes to the diagnostics log and an order-error event, and
    // counts as not printed. Lines become "SENT" only once every ticket they
    // belong on printed, after the duplicate-print guard confirmed them.

    // Sets the order "PREPARING", then prints the given stored lines that are
    // not "SENT" yet (as stored when the send's turn comes): one ticket per
    // station of the routing, in the order the stations first occur, or one
    // main-kitchen ticket without routing. Lines of a counter-only category
    // become "SENT" without a ticket. Sends of one order run one at a time.
    // Gives true when every ticket printed (also when nothing had to print or
    // automatic tickets are off), false when a station's ticket did not; a
    // failed status change or store read is the failure.
    QCoro::Task<Result<bool>> sendToKitchen(HardwareConfig config, QList<OrderItemEntity> lines,
                                            OrderEntity order, PrintRoutingConfig routing,
                                            RestaurantSettings settings, bool showOrderRef);
    // Prints the order's tickets again with every line, whatever its status,
    // with the waiter's name and without the duplicate-print guard: all on
    // `fixedTarget` when it is not blank, else by station as the routing says,
    // else one main-kitchen ticket. Marks nothing. False when the order (by
    // its local id) or its lines are not stored or a ticket did not print.
    QCoro::Task<Result<bool>> reprintKot(std::optional<QString> fixedTarget,
                                         std::optional<HardwareConfig> config, QString orderId,
                                         PrintRoutingConfig routing, bool showOrderRef);

    // How a ticket for a printer of this terminal is laid out (the thermal
    // printer service's kitchen ticket unless replaced) and where order errors
    // are reported (the program's reporter unless replaced). For tests.
    using KotLayoutMaker = std::function<QCoro::Task<QByteArray>(
            QList<PrintOrderLine> lines, QString title, PrintOrder order, int paperWidth,
            bool showOrderRef, std::optional<QString> tableLabel,
            std::optional<QString> waiterName)>;
    struct KitchenPrinting
    {
        KotLayoutMaker layout;
        EventReporter *events = nullptr;
    };
    void setKitchenPrinting(KitchenPrinting printing);

    // --- receipts, cancellation chits and the drawer (OrderReceipts.cpp) ---

    // The label of a table on tickets, chits and receipts: its number, then
    // " · " and its floor when the floor is not blank; none for no table id or
    // a table that is not stored.
    QCoro::Task<std::optional<QString>> resolveTableNumber(std::optional<QString> tableId);

private:
    QCoro::Task<Result<OrderEntity>> readBack(QString orderId);
    // Marks the stored lines "SENT" in one transaction; a line keeps the time
    // of its first send. Failures reach the caller.
    QCoro::Task<> markItemsSent(QList<OrderItemEntity> lines);

    // One ticket: the lines (under the duplicate-print guard when `useLedger`,
    // whose claims it confirms after the print and removes after a failure),
    // to `target`, or the terminal's default road without one. True when it
    // printed or the guard found every line printed already.
    QCoro::Task<bool> printKotRouted(std::optional<HardwareConfig> config,
                                     QList<OrderItemEntity> lines, QString title, OrderEntity order,
                                     bool showOrderRef, std::optional<QString> tableLabel,
                                     std::optional<QString> target,
                                     std::optional<QString> waiterName, bool useLedger);
    QCoro::Task<bool> sendTicket(std::optional<HardwareConfig> config, QList<OrderItemEntity> lines,
                                 QString title, OrderEntity order, bool showOrderRef,
                                 std::optional<QString> tableLabel, std::optional<QString> target,
                                 std::optional<QString> waiterName);
    QCoro::Task<bool> sendKitchen(HardwareConfig config, QList<OrderItemEntity> lines,
                                  OrderEntity order, PrintRoutingConfig routing, bool showOrderRef);
    void reportTicketError(const QString &title, const OrderEntity &order, const QString &road,
                           const QString &error);

    AppDatabase &m_db;
    SyncService &m_sync;
    // The guard over the same store as the lines it keeps from printing twice.
    PrintLedger m_ledger{m_db};
    KitchenPrinting m_kitchenPrinting;
    // One kitchen send at a time per order id; a gate goes once nobody waits at it.
    QHash<QString, std::shared_ptr<SerialGate>> m_kitchenSends;
};
