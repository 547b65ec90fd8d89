/*
 * Formats the cart's amounts for display and gets the service charge and bill from PaymentFigures.
 * figuresOf only copies the cart's numbers into that struct, so a change to how the bill is
 * reckoned belongs there and not here.
 */
#include "CartFigures.h"

#include "core/cart/CartState.h"
#include "orders/Money.h"
#include "features/payment/PaymentFigures.h"

#include <cmath>

using namespace velmora::orders;

namespace velmora::pos {

namespace {

PaymentFigures figuresOf(const CartState &cart, double servicePercent)
{
    PaymentFigures figures;
    figures.cartTotal = cart.total();
    figures.cartSubtotal = cart.subtotal();
    figures.serviceChargePercent = servicePercent;
    figures.cartDeliveryFee = cart.deliveryFee.value_or(0.0);
    return figures;
}

// The tolerance absorbs floating-point drift: 2.9999999999 is 1e-10 away from 3 and counts as
// whole.
bool isWhole(double value)
{
    return std::abs(value - std::round(value)) < 1e-9;
}

} // namespace

namespace CartFigures {

QString quantityText(double quantity)
{
    if (isWhole(quantity))
        return QString::number(std::round(quantity), 'f', 0);
    return QString::number(quantity, 'f', 2);
}

QString discountText(const CartState &cart)
{
    const double subtotal = cart.subtotal();
    // The share is rounded for the text only: 0.30 off 40.00 is 0.75 percent and reads "1%".
    const double discount = cart.discountTotal();
    // A cart of free lines has nothing to take a share of.
    const double share = subtotal > 0 ? std::round(discount / subtotal * 100.0) : 0.0;
    return Money::format(discount) + QStringLiteral(" (") + QString::number(share, 'f', 0)
            + QStringLiteral("%)");
}

QString percentText(double percent)
{
    // Rounded to tenths before the whole-number test, so 9.96 becomes 10.0 and reads "10" instead
    // of "10.0".
    const double tenths = std::round(percent * 10.0) / 10.0;
    if (isWhole(tenths))
        return QString::number(tenths, 'f', 0);
    return QString::number(tenths, 'f', 1);
}

double serviceCharge(const CartState &cart, double servicePercent)
{
    return figuresOf(cart, servicePercent).serviceCharge();
}

QString serviceText(const CartState &cart, double servicePercent)
{
    return Money::format(serviceCharge(cart, servicePercent)) + QStringLiteral(" ₼ (")
            + percentText(servicePercent) + QStringLiteral("%)");
}

double bill(const CartState &cart, double servicePercent)
{
    return figuresOf(cart, servicePercent).bill();
}

} // namespace CartFigures

} // namespace velmora::pos
