#pragma once

#include "core/async/SerialGate.h"
#include "core/cart/CartState.h"
#include "core/loyalty/PaidCartLoyalty.h"
#include "core/database/tables/OrderItems.h"
#include "core/database/tables/Orders.h"
#include "core/database/tables/Payments.h"
#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "core/hardware/printer/PrintDocuments.h"
#include "core/hardware/printer/PrintLayout.h"
#include "core/hardware/printer/PrintLedger.h"
#include "core/orders/OrderVocabulary.h"
#include "core/orders/TipSplit.h"
#include "core/realtime/AlertTones.h"
#include "core/settings/RestaurantSettings.h"
#include "core/result/Result.h"

#include <QCoroTask>

#include <QByteArray>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>

class ApiClient;
class AppDatabase;
class CashDrawerService;
class EkassaService;
class EventReporter;
class PrintBridgeClient;
class SyncService;
class ThermalPrinterService;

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

    // What receipts, chits and the drawer kick go through and report to.
    // Every document is built in the layout of `directPrinter` current at
    // that print.
    struct PrintPeers
    {
        EkassaService &ekassa;
        EventReporter &events;
        ThermalPrinterService &directPrinter;
        PrintBridgeClient &bridge;
        CashDrawerService &drawer;
        // The network printers' transport; the real one unless given.
        PrintNetworkSettings network = {};
    };

    // Refunds go to `api`. `tones` sounds the beep after a printed receipt.
    OrderService(AppDatabase &db, SyncService &sync, ApiClient &api, AlertTones &tones,
                 PrintPeers peers);

    // The sync service it writes through; its device id names this terminal
    // in the print audit.
    SyncService &syncService() const { return m_sync; }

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
    QCoro::Task<Result<>> deleteOrderItemLocal(OrderItemEntity line, QString orderId,
                                               std::optional<LineDeletionLog> log = std::nullopt);

    // --- payments, order discount and refunds (OrderPayments.cpp) ----------

    // Records a payment of `amount` with the method code on the order `orderId`
    // (its local id): the payment row, the order's paid amount (and "PAID" with
    // its table freed once the total less 0.01 is reached) and their sync
    // entries in one transaction. `paymentId` is chosen by the caller and kept
    // across retries: when a payment with that id is stored already, nothing
    // is written again. The payment that makes the order paid (not a later
    // one on a paid order) also stores, in that transaction, the loyalty
    // calls `loyalty` owes for it (LoyaltySettlement::recordIn).
    QCoro::Task<Result<>> addPayment(QString paymentId, QString method, QString orderId,
                                     std::optional<QString> reference, double amount,
                                     std::optional<PaidCartLoyalty> loyalty = std::nullopt);
    // The work after a payment: the drawer for cash, the receipt (waiting for
    // the fiscal record when online with the fiscal service on), the alert
    // tone and the control copy. Drawer and printing failures are logged and
    // passed over; a failed store read is the failure.
    QCoro::Task<Result<>> finalizePayment(HardwareConfig hardware, bool paidInCash, bool online,
                                          OrderEntity order, bool printReceipt, double tipAmount,
                                          RestaurantSettings settings);
    // Lowers the order's total by `amount` (a negative amount counts as 0) and
    // raises its discount by what the total could absorb. Gives the order as stored.
    QCoro::Task<Result<OrderEntity>> applyOrderDiscount(QString orderId, double amount);
    // Refunds the payments on the server one at a time, each with an
    // "Idempotency-Key" made from `idempotencyKey` (one per refund action, so
    // a request repeated after a lost answer is not a second refund). Each
    // payment the server refunded leaves this terminal at once, so a refund
    // repeated after a failure part-way sends only the rest. Then, in one
    // transaction, the order goes back to "SERVED" with nothing paid, the
    // reason is noted (its entry queued), its table is occupied again. The
    // return to "SERVED" is not queued: the server reopens the order itself
    // when its payments are refunded.
    // Refused, with nothing sent or changed, while a payment's own entry has
    // not reached the server; any refusal of the server (a payment it does
    // not know, one refunded already) or a missing answer stops it with the
    // local order unchanged. Gives the order as stored.
    QCoro::Task<Result<OrderEntity>> refundOrderPayments(QString orderId, QStringList paymentIds,
                                                         QString reason,
                                                         QString idempotencyKey = {});
    // Queues the tip shares of a payment as one "tip" "create" entry under
    // `clientId` (kept across retries: an entry with that id is not queued
    // twice) and adds their sum to the order's tip amount in the same transaction.
    QCoro::Task<Result<>> queueTips(QString clientId, OrderEntity order, QList<TipSplit> splits);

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
    // Makes the order a dine-in order at the table in one transaction with
    // both entries (the type, then the table), so a crash never leaves a
    // dine-in order without a table. Refused when the order is not stored.
    QCoro::Task<Result<OrderEntity>> changeToDineInAtTable(QString orderId, QString tableId);
    // Adds the trimmed text as a new line of the order's note (the whole note
    // goes to the server). A blank text or an order that is not stored changes nothing.
    QCoro::Task<Result<>> appendOrderNote(QString orderId, QString text);
    // Marks "SENT", in one transaction, the lines of the stored order whose
    // local id, else server id, is `orderId` and whose client item id or id is
    // one of `keys` (lines printed for an order that came from the server); a
    // line keeps the time of its first send. An order that is not stored
    // changes nothing. Failures reach the caller.
    QCoro::Task<> markLinesSentByKey(QString orderId, QStringList keys);

    // --- what the kitchen send (core/orderprinting/KitchenSend) asks ---------

    // The kitchen send's status step: "PREPARING" as updateStatus sets it,
    // unless the order was closed (paid, voided, cancelled) meanwhile. A send
    // made just before the payment can get its turn after it, and must not
    // take a paid order back to the kitchen's status (on the server too).
    QCoro::Task<Result<>> markPreparing(QString orderId);
    // The order with this local id as stored; refused when it is not.
    QCoro::Task<Result<OrderEntity>> readBack(QString orderId);
    // Marks the stored lines "SENT" in one transaction; a line keeps the time
    // of its first send. Failures reach the caller.
    QCoro::Task<> markItemsSent(QList<OrderItemEntity> lines);

    // --- receipts, cancellation chits and the drawer (OrderReceipts.cpp) ---
    // None of these throws or gives a failure: a print gives true only when it
    // printed; what went wrong goes to the application log, the problem log
    // ("printer") and, for a receipt, the server's alerts.

    // Prints the receipt of the stored order `orderId` (its local id) again,
    // without waiting for a fiscal id and without tip, its footer headed
    // "*** Təkrar Çap *** ". A non-blank `fixedTarget` (the history receipt
    // printer) is printed on even when a kitchen station shares it.
    QCoro::Task<bool> reprintReceipt(std::optional<HardwareConfig> hardware, QString orderId,
                                     RestaurantSettings settings,
                                     std::optional<QString> fixedTarget = std::nullopt);
    // Tells every station that prepares the product (its category's stations
    // in the routing) to stop: one cancellation chit per station that has a
    // printer, in station order; a station without one is noted in the problem
    // log. Nothing for a counter category. `orderId` may be the local or the
    // server id; `orderNumberOverride` names the order when it is not stored
    // here. True when at least one chit printed.
    QCoro::Task<bool> printCancelChitFor(QString cancelledBy, HardwareConfig hardware,
                                         QString orderId, QString productId, QString productName,
                                         double quantity, std::optional<QString> reason,
                                         PrintRoutingConfig routing,
                                         std::optional<QString> orderNumberOverride = std::nullopt);
    // The chits of a deleted line: only for a line already "SENT" to the
    // kitchen, and only while kitchen tickets print automatically.
    QCoro::Task<bool> printItemCancelChit(QString cancelledBy, HardwareConfig hardware,
                                          OrderItemEntity line, QString orderId,
                                          std::optional<QString> reason, PrintRoutingConfig routing,
                                          RestaurantSettings settings);

    // The label of a table on tickets, chits and receipts: its number, then
    // " · " and its floor when the floor is not blank; none for no table id or
    // a table that is not stored.
    QCoro::Task<std::optional<QString>> resolveTableNumber(std::optional<QString> tableId);

private:
    friend class OrderServicePrintPeer; // tests

    QCoro::Task<Result<>> changeStatus(QString orderId, OrderStatus status,
                                       std::optional<QString> reason, bool onlyWhileOpen);

    // Where a receipt goes besides the main printer, and its tip.
    struct ReceiptRoute
    {
        // Lets the receipt print on a kitchen or station printer.
        bool allowAnyTarget = false;
        // A non-blank text replaces the main printer (the control copy).
        std::optional<QString> targetOverride;
        double tipAmount = 0;
    };
    // Prints the receipt of an order as stored after a payment. Unless
    // `skipFiscalWait`, a fully paid order waits (about 3 s at most) for its
    // fiscal record and prints its fiscal block when one came. Without an
    // override, network mode (or no configuration) prints on the direct network
    // printer; a receipt aimed at a kitchen or station printer that is not the
    // main printer is refused and reported as "blocked".
    QCoro::Task<bool> printReceiptRouted(std::optional<HardwareConfig> hardware,
                                         QList<OrderItemEntity> lines, OrderEntity order,
                                         QList<PaymentEntity> payments, RestaurantSettings settings,
                                         bool skipFiscalWait, std::optional<QString> tableLabel,
                                         ReceiptRoute route);
    // Opens the cash drawer: through the drawer service on a serial line or in
    // network mode, else with the kick on the main printer. True when delivered.
    QCoro::Task<bool> openDrawerRouted(HardwareConfig hardware);

    EkassaService &ekassa() const { return m_printPeers.ekassa; }
    EventReporter &events() const { return m_printPeers.events; }
    ThermalPrinterService &directPrinter() const { return m_printPeers.directPrinter; }
    PrintBridgeClient &bridge() const { return m_printPeers.bridge; }
    CashDrawerService &drawer() const { return m_printPeers.drawer; }

    AppDatabase &m_db;
    SyncService &m_sync;
    ApiClient &m_api;
    AlertTones &m_tones;
    PrintPeers m_printPeers;
};
