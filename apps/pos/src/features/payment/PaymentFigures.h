#pragma once

#include "orders/TipSplit.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora::pos {

// The payment dialog's figures, in manat, kept apart from its widgets so the
// rules can be checked headless. Nothing is rounded before it is shown.
namespace PaymentText {
// The text as a number; anything that is not a finite number is 0. A comma is
// not a decimal mark here.
double number(const QString &text);
// The discount field's reading: trimmed, every "," taken as the decimal point.
double discountNumber(const QString &text);
} // namespace PaymentText

inline const QString kCashMethod = QStringLiteral("CASH");
inline const QString kOnlineBankMethod = QStringLiteral("PASHABANK");

struct PaymentFigures
{
    // What is paid: an order's remainder, or the cart with the service charge
    // and the delivery fee (an order's total holds both already).
    bool forOrder = false;
    double orderTotal = 0;
    double orderPaid = 0;
    double cartTotal = 0;    // the lines after their own discounts
    double cartSubtotal = 0; // the lines before them
    double serviceChargePercent = 0;
    double cartDeliveryFee = 0; // charged once on top of the cart's lines

    QString discountText;
    bool discountInPercent = false;
    QList<velmora::orders::TipSplit> tips;
    QString tendered;
    QString method = kCashMethod;

    // The service charge the cart's order gets (0 for an existing order,
    // whose total holds it already).
    double serviceCharge() const;
    double bill() const;
    double discount() const;
    double tipTotal() const;
    // The bill less the discount, not below 0.
    double billAfterDiscount() const;
    double grandTotal() const;
    bool isCash() const { return method == kCashMethod; }
    double tenderedAmount() const { return PaymentText::number(tendered); }
    // The change to hand back while cash is chosen; 0 otherwise.
    double change() const;
    // What the payment record holds: the grand total without the tips.
    double paymentAmount() const;

    // Whether the discount is above the share of the bill anyone may give
    // (compared in cents); more needs a manager.
    bool discountNeedsManager() const;

    // The text key that stops a payment before anything is written (nothing
    // to pay, cash short by more than a cent), or none.
    std::optional<const char *> refusal() const;
};

// The tendered text after a keypad key ("0".."9", ".", "⌫"): at most one
// point and two decimals; a lone "0" gives way to the first digit.
QString applyKeypadKey(const QString &text, const QString &key);

// How the dialog shows a method: its label and symbol.
struct PaymentMethodLook
{
    QString label;
    QString emoji;
};
PaymentMethodLook paymentMethodLook(const QString &code);

} // namespace velmora::pos
