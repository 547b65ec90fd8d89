/*
 * Waits until the stored printer settings are loaded, then passes each order to OrderService's
 * reprint; the bulk path names no fixed printer, while the history path passes the one from the
 * routing.
 */
#include "core/orderprinting/ReceiptReprints.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/orders/OrderService.h"

#include <optional>

using namespace velmora::orders;

namespace velmora::pos {

namespace {

std::optional<QString> fixedPrinter(const QString &target)
{
    // Blanks alone, such as "  ", count as no printer and give nullopt; other text goes on
    // untrimmed, so " XP " keeps its blanks.
    return target.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(target);
}

} // namespace

QCoro::Task<int> reprintReceipts(OrderService &orders, HardwareConfigService &hardware,
                                 RestaurantSettings settings, QList<QString> orderIds)
{
    co_await hardware.ready();
    const HardwareConfig config = hardware.state();
    int printed = 0;
    for (const QString &orderId : orderIds) {
        // A false result only leaves the order out of the count and the loop goes on: three orders
        // with one false give 2.
        if (co_await orders.reprintReceipt(config, orderId, settings))
            ++printed;
    }
    co_return printed;
}

QCoro::Task<bool> reprintHistoryReceipt(OrderService &orders, HardwareConfigService &hardware,
                                        PrintRoutingService &routing, RestaurantSettings settings,
                                        QString orderId)
{
    co_await hardware.ready();
    co_await routing.ready();
    co_return co_await orders.reprintReceipt(hardware.state(), orderId, settings,
                                             fixedPrinter(routing.state().historyReceiptPrinter));
}

} // namespace velmora::pos
