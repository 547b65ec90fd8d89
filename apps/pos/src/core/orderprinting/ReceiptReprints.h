#pragma once

#include "orders/RestaurantSettings.h"

#include <QCoroTask>

#include <QList>
#include <QString>

namespace velmora::pos {

class HardwareConfigService;
class OrderService;
class PrintRoutingService;

// The receipt reprints the open-tables sheet and the order detail ask for,
// with the printer configuration as loaded. Free coroutines over long-lived
// services, so a screen that closes meanwhile leaves them to finish.

// The receipts of the orders again, one after another, with the printer
// configuration read once (after its first load); gives how many printed.
QCoro::Task<int> reprintReceipts(OrderService &orders, HardwareConfigService &hardware,
                                 velmora::orders::RestaurantSettings settings,
                                 QList<QString> orderIds);
// One order's receipt again on the history receipt printer (the main printer
// when none is set). True when it printed.
QCoro::Task<bool> reprintHistoryReceipt(OrderService &orders, HardwareConfigService &hardware,
                                        PrintRoutingService &routing,
                                        velmora::orders::RestaurantSettings settings,
                                        QString orderId);

} // namespace velmora::pos
