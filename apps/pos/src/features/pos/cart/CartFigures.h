#pragma once

#include <QString>

namespace velmora::pos {

struct CartState;

// What the cart panel writes for its amounts, kept apart from its widgets. The
// service charge and the bill come from the payment dialog's own figures, so
// the bill shown here is the one the dialog starts from.
namespace CartFigures {

// A line's quantity: whole numbers without decimals ("3"), others with two
// ("2.50", "0.50").
QString quantityText(double quantity);

// The discount line's value: the discount total with two decimals and its
// share of the subtotal without decimals, "2.50 (10%)"; the share is "0" when
// the subtotal is 0 or less.
QString discountText(const CartState &cart);

// A service percentage: whole without decimals ("10"), else with one ("12.5").
QString percentText(double percent);

// The service charge: taken on the subtotal before the line discounts, 0
// while the percentage is not above 0.
double serviceCharge(const CartState &cart, double servicePercent);
// The service line's value, "1.20 ₼ (10%)".
QString serviceText(const CartState &cart, double servicePercent);

// The lines after their discounts plus the service charge.
double bill(const CartState &cart, double servicePercent);

} // namespace CartFigures

} // namespace velmora::pos
