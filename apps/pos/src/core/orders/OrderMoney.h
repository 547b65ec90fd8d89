#pragma once

#include "core/database/tables/OrderItems.h"
#include "core/database/tables/Orders.h"

#include <QList>

namespace velmora::pos {

struct CartItem;

// An order's subtotal, discount, VAT, service charge and total, computed from
// its lines in one way whatever road the lines came by (created with the
// order, added later, some deleted), so the same lines always give the same
// figures. The demo back end computes them the same way.
//
//   subtotal       = the lines before their discounts (unit price x quantity)
//   discountAmount = the lines' own discounts + the order discount
//   serviceCharge  = the order's service-charge rate x subtotal
//   deliveryFee    = a fixed amount a delivery order is charged once
//   totalAmount    = the lines after their discounts + service charge
//                    + delivery fee - order discount
//
// Nothing is rounded here (Money rounds where an amount is shown or compared).
namespace OrderMoney {

// What one line brings into the figures.
struct Line
{
    double gross = 0.0;   // unit price x quantity
    double net = 0.0;     // after the line's own discount
    double vatRate = 0.0; // percent, contained in the price
};

// A stored line: its unit price and quantity, and its stored amount after discount.
Line lineOf(const OrderItemEntity &row);
// A cart line as it will be stored (a combo line carries no VAT of its own).
Line lineOf(const CartItem &item);
QList<Line> linesOf(const QList<OrderItemEntity> &rows);

// The service charge an order had at some subtotal; it follows the subtotal at
// the same rate. Without a subtotal to take the rate from, the amount stays.
// The order's delivery fee rides along with it: like the charge it is a part
// of the total that is no line, but it stays the same whatever the lines.
struct ServiceCharge
{
    double amount = 0.0;
    double atSubtotal = 0.0;
    double deliveryFee = 0.0;

    double at(double subtotal) const;
};
ServiceCharge serviceChargeOf(const OrderEntity &order);

struct Figures
{
    double subtotal = 0.0;
    double discountAmount = 0.0;
    double vatAmount = 0.0;
    double serviceCharge = 0.0;
    double deliveryFee = 0.0;
    double totalAmount = 0.0;
};

// The figures of these lines; `orderDiscount` (a discount on the whole order,
// not on a line) is taken off the total as far as the total reaches.
Figures figuresOf(const QList<Line> &lines, const ServiceCharge &serviceCharge,
                  double orderDiscount = 0.0);

// The discount on the whole order: what its lines after their discounts, its
// service charge and its delivery fee come to above its total (line discounts
// are already out of the lines). Less than half a cent counts as none.
double orderDiscountOf(const OrderEntity &order, const QList<Line> &lines);

} // namespace OrderMoney

} // namespace velmora::pos
