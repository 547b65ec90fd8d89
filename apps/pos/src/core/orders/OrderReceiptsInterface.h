#pragma once

#include "core/database/tables/OrderItems.h"
#include "core/database/tables/Orders.h"
#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "platform/result/Result.h"
#include "orders/RestaurantSettings.h"

#include <QCoroTask>

#include <QString>

#include <optional>

namespace velmora::pos {

// What an order prints besides its kitchen tickets, as the order service hands
// it on: the work after a payment, the receipt again and the cancellation
// chits (OrderReceipts in core/orderprinting). The prints give no failure: a
// print gives true only when it printed; what went wrong goes to the
// application log, the problem log ("printer") and, for a receipt, the
// server's alerts.
class OrderReceiptsInterface
{
public:
    virtual ~OrderReceiptsInterface() = default;

    // The work after a payment: the drawer for cash, the receipt (waiting for
    // the fiscal record when online with the fiscal service on), the alert
    // tone and the control copy. Drawer and printing failures are logged and
    // passed over; a failed store read is the failure.
    virtual QCoro::Task<velmora::platform::Result<>>
    finalizePayment(HardwareConfig hardware, bool paidInCash, bool online, OrderEntity order,
                    bool printReceipt, double tipAmount,
                    velmora::orders::RestaurantSettings settings) = 0;
    // Prints the receipt of the stored order `orderId` (its local id) again,
    // without waiting for a fiscal id and without tip, its footer headed
    // "*** Təkrar Çap *** ". A non-blank `fixedTarget` (the history receipt
    // printer) is printed on even when a kitchen station shares it.
    virtual QCoro::Task<bool> reprintReceipt(std::optional<HardwareConfig> hardware,
                                             QString orderId,
                                             velmora::orders::RestaurantSettings settings,
                                             std::optional<QString> fixedTarget) = 0;
    // Tells every station that prepares the product (its category's stations
    // in the routing) to stop: one cancellation chit per station that has a
    // printer, in station order; a station without one is noted in the problem
    // log. Nothing for a counter category. `orderId` may be the local or the
    // server id; `orderNumberOverride` names the order when it is not stored
    // here. True when at least one chit printed.
    virtual QCoro::Task<bool> printCancelChitFor(QString cancelledBy, HardwareConfig hardware,
                                                 QString orderId, QString productId,
                                                 QString productName, double quantity,
                                                 std::optional<QString> reason,
                                                 PrintRoutingConfig routing,
                                                 std::optional<QString> orderNumberOverride) = 0;
    // The chits of a deleted line: only for a line already "SENT" to the
    // kitchen, and only while kitchen tickets print automatically.
    virtual QCoro::Task<bool> printItemCancelChit(QString cancelledBy, HardwareConfig hardware,
                                                  OrderItemEntity line, QString orderId,
                                                  std::optional<QString> reason,
                                                  PrintRoutingConfig routing,
                                                  velmora::orders::RestaurantSettings settings) = 0;
};

} // namespace velmora::pos
