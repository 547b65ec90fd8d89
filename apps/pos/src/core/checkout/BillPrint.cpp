/*
 * Reprints a stored order's bill, waiting for the hardware configuration first because
 * hardware.state() is read only once that wait is over.
 */
#include "core/checkout/BillPrint.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "core/orders/OrderService.h"

using namespace velmora::orders;

namespace velmora::pos {

QCoro::Task<bool> printStoredBill(OrderService &orders, HardwareConfigService &hardware,
                                  QString orderId, RestaurantSettings settings)
{
    co_await hardware.ready();
    co_return co_await orders.reprintReceipt(hardware.state(), orderId, settings);
}

} // namespace velmora::pos
