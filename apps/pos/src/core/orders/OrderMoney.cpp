/*
 * Turns stored or cart lines into gross, net and VAT rate, then sums them into an order's figures.
 * Both kinds of line go through the same sum, while the service charge and delivery fee are handed
 * in separately because they belong to no line. The reverse path recovers an order-wide discount
 * from a stored order, so it has to count the same parts of the total as the forward one.
 */
#include "core/orders/OrderMoney.h"

#include "core/cart/models/CartItem.h"
#include "orders/Money.h"
#include "core/sync/OrderPayloads.h"

#include <algorithm>

using namespace velmora::orders;

namespace velmora::pos {

namespace OrderMoney {

Line lineOf(const OrderItemEntity &row)
{
    return Line{row.unitPrice() * row.quantity(), row.totalAmount(), row.vatRate()};
}

Line lineOf(const CartItem &item)
{
    const double vatRate =
            OrderPayloads::isComboProductId(item.product.id) ? 0.0 : item.product.vatRate;
    return Line{item.lineSubtotal(), item.lineAfterDiscount(), vatRate};
}

QList<Line> linesOf(const QList<OrderItemEntity> &rows)
{
    QList<Line> lines;
    lines.reserve(rows.size());
    for (const OrderItemEntity &row : rows)
        lines << lineOf(row);
    return lines;
}

double ServiceCharge::at(double subtotal) const
{
    // The same subtotal gives back the very amount (no rounding error of the rate).
    if (subtotal == atSubtotal || !(atSubtotal > 0.0))
        return amount;
    // A charge of 10 at a subtotal of 100 becomes 6 at a subtotal of 60.
    return amount * subtotal / atSubtotal;
}

ServiceCharge serviceChargeOf(const OrderEntity &order)
{
    return ServiceCharge{order.serviceCharge(), order.subtotal(), order.deliveryFee()};
}

Figures figuresOf(const QList<Line> &lines, const ServiceCharge &serviceCharge,
                  double orderDiscount)
{
    Figures f;
    double net = 0.0;
    double lineDiscounts = 0.0;
    for (const Line &line : lines) {
        f.subtotal += line.gross;
        net += line.net;
        lineDiscounts += line.gross - line.net;
        // The price already contains the VAT: a net of 118 at 18 percent holds 118 * 18 / 118 =
        // 18.
        if (line.vatRate > 0.0)
            f.vatAmount += line.net * line.vatRate / (line.vatRate + 100.0);
    }
    f.serviceCharge = serviceCharge.at(f.subtotal);
    // std::max keeps 0 for NaN too.
    f.deliveryFee = std::max(0.0, serviceCharge.deliveryFee);
    const double reach = std::max(0.0, net + f.serviceCharge + f.deliveryFee);
    // With a net of 20, a charge of 2, no fee and a discount of 30, only 22 is taken off and the
    // total is 0.
    const double onOrder = std::min(std::max(0.0, orderDiscount), reach);
    f.discountAmount = lineDiscounts + onOrder;
    f.totalAmount = net + f.serviceCharge + f.deliveryFee - onOrder;
    return f;
}

double orderDiscountOf(const OrderEntity &order, const QList<Line> &lines)
{
    double net = 0.0;
    for (const Line &line : lines)
        net += line.net;
    const double discount = net + order.serviceCharge() + order.deliveryFee() - order.totalAmount();
    return discount > 0.0 && !Money::equal(discount, 0.0) ? discount : 0.0;
}

} // namespace OrderMoney

} // namespace velmora::pos
