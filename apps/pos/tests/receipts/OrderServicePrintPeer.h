#pragma once

#include "core/orders/OrderService.h"

#include <QCoroTask>

#include <optional>

// What a receipt gets besides its order: the named arguments of the receipt
// print of the order service.
struct ReceiptOptions
{
    bool allowAnyTarget = false;
    std::optional<QString> targetOverride;
    double tipAmount = 0;
};

// Reaches the order service's receipt print and drawer kick, which only its
// own payment path calls.
class OrderServicePrintPeer
{
public:
    static QCoro::Task<bool> printReceipt(OrderService &orders,
                                          std::optional<HardwareConfig> hardware,
                                          QList<OrderItemEntity> lines, OrderEntity order,
                                          QList<PaymentEntity> payments,
                                          RestaurantSettings settings, bool skipFiscalWait,
                                          std::optional<QString> tableLabel, ReceiptOptions options)
    {
        return orders.printReceiptRouted(
                std::move(hardware), std::move(lines), std::move(order), std::move(payments),
                std::move(settings), skipFiscalWait, std::move(tableLabel),
                OrderService::ReceiptRoute{options.allowAnyTarget, options.targetOverride,
                                           options.tipAmount});
    }

    static QCoro::Task<bool> openDrawer(OrderService &orders, HardwareConfig hardware)
    {
        return orders.openDrawerRouted(std::move(hardware));
    }
};
