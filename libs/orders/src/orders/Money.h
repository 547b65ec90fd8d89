#pragma once

#include <QString>

namespace velmora::orders {

// Money is a double in the currency's main unit (manat) and is never rounded
// while it is computed. These helpers are the one place where an amount is taken
// to the currency's two decimals: to show it, to keep a rounded share, or to
// compare two amounts.
//
//   Money::format(2.675)          -> "2.68"
//   Money::covers(29.995, 30.0)   -> true   (29.995 rounds to 30.00)
namespace Money {

inline constexpr int kDecimals = 2;

// The amount in whole cents, halves away from zero: 2.675 -> 2.68, -0.005 -> -0.01.
// A double is often a hair off the decimal it stands for (1.005 is stored as
// 1.00499999...), so a fraction within a few units in the last place of a half
// cent counts as the half: 1.005 -> 1.01. Never gives minus zero (-0.004 -> 0).
// Infinities and NaN come back unchanged.
double round(double amount);

// The rounded amount with two decimals, "." as the decimal mark, no grouping
// and no currency: "12.50", "-0.01", "0.00". NaN and infinities are written as
// "nan", "inf" and "-inf", never as an amount.
QString format(double amount);

// The two amounts are the same number of cents. NaN equals nothing.
bool equal(double a, double b);

// `paid` reaches `due`, counted in cents: 29.995 covers 30.00, 29.99 does not.
// NaN covers nothing and is covered by nothing.
bool covers(double paid, double due);

} // namespace Money

} // namespace velmora::orders
