#pragma once

#include "orders/RestaurantSettings.h"

#include <QString>

#include <QCoroTask>

namespace velmora::pos {

class HardwareConfigService;
class OrderService;

// Prints the bill of the stored order again on the cashier printer, once the
// terminal's printer configuration has been loaded. True when it printed.
QCoro::Task<bool> printStoredBill(OrderService &orders, HardwareConfigService &hardware,
                                  QString orderId, velmora::orders::RestaurantSettings settings);

} // namespace velmora::pos
