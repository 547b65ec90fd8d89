/*
 * Works out what a payment costs from the typed texts and the order or cart amounts. The figures
 * build on each other: bill, then discount, then the bill after it, then the grand total with
 * tips, from which change and refusal follow. Nothing is cached, so a changed field shows in the
 * next call and no order of calls is needed. The keypad rule and the method labels are free
 * functions that touch none of these fields.
 */
#include "PaymentFigures.h"

#include "core/cart/CartDiscountInput.h"
#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "platform/i18n/keys/payment.h"

#include <algorithm>
#include <cmath>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

namespace PaymentText {

double number(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// "12,5" becomes 12.5, but "1,234.5" becomes "1.234.5", which is no number and gives 0.
double discountNumber(const QString &text)
{
    QString normalized = text.trimmed();
    normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    return number(normalized);
}

} // namespace PaymentText

// Taken from the lines before their discounts: with a subtotal of 100, a total of 80 and 10
// percent, the charge is 10, not 8.
double PaymentFigures::serviceCharge() const
{
    if (forOrder || serviceChargePercent <= 0)
        return 0;
    return cartSubtotal * (serviceChargePercent / 100.0);
}

// An overpaid order gives 0, and a negative delivery fee counts as 0. A cart total of 80 with a
// charge of 10 and a fee of 5 gives 95.
double PaymentFigures::bill() const
{
    if (forOrder)
        return std::max(0.0, orderTotal - orderPaid);
    return cartTotal + serviceCharge() + std::max(0.0, cartDeliveryFee);
}

// On a bill of 95, 10 percent gives 9.5, while 150 percent would give 142.5 and is capped at 95.
// Negative or unreadable text gives no discount.
double PaymentFigures::discount() const
{
    const double typed = PaymentText::discountNumber(discountText);
    const double base = bill();
    if (typed <= 0 || base <= 0)
        return 0;
    const double amount = discountInPercent ? typed * base / 100.0 : typed;
    return std::min(amount, base);
}

double PaymentFigures::tipTotal() const
{
    double sum = 0;
    for (const TipSplit &tip : tips)
        sum += tip.amount;
    return sum;
}

double PaymentFigures::billAfterDiscount() const
{
    return std::max(0.0, bill() - discount());
}

double PaymentFigures::grandTotal() const
{
    return billAfterDiscount() + tipTotal();
}

double PaymentFigures::change() const
{
    if (!isCash())
        return 0;
    return std::max(0.0, tenderedAmount() - grandTotal());
}

double PaymentFigures::paymentAmount() const
{
    return std::max(0.0, grandTotal() - tipTotal());
}

// Both sides are rounded first, so a tiny floating-point remainder cannot call for a manager. A
// discount exactly at the limit still passes.
bool PaymentFigures::discountNeedsManager() const
{
    return Money::round(discount())
            > Money::round(bill() * CartDiscountInput::kCashierDiscountLimit / 100.0);
}

// For a cash total of 20, a tendered 19.995 passes and 19.98 is refused. Other methods skip the
// tendered check. A bill discounted to 0 without tips stops at the first test.
std::optional<const char *> PaymentFigures::refusal() const
{
    const double total = grandTotal();
    if (total <= 0)
        return tr::paymentAmountTooSmall;
    if (isCash() && tenderedAmount() + 0.01 < total)
        return tr::paymentNotComplete;
    return std::nullopt;
}

QString applyKeypadKey(const QString &text, const QString &key)
{
    if (key == QStringLiteral("⌫"))
        return text.isEmpty() ? text : text.chopped(1);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (key == QStringLiteral(".")) {
        if (point >= 0)
            return text;
        return text.isEmpty() ? QStringLiteral("0.") : text + key;
    }
    if (key.size() != 1 || !key.front().isDigit())
        return text;
    // In "12.34" the point is at 2 and the size is 5, so two decimals are there and the digit is
    // dropped; "12.3" still takes one.
    if (point >= 0 && text.size() - point - 1 >= 2)
        return text;
    if (text == QStringLiteral("0"))
        return key;
    return text + key;
}

// Cash and card are translated at each call. They stay out of the static table below, which is
// filled once and would keep the language of its first use.
PaymentMethodLook paymentMethodLook(const QString &code)
{
    if (code == kCashMethod)
        return {t(tr::paymentCash), QStringLiteral("💵")};
    if (code == QStringLiteral("CARD"))
        return {t(tr::paymentCard), QStringLiteral("💳")};
    static const QList<std::pair<QString, PaymentMethodLook>> kFixed = {
            {kOnlineBankMethod, {QStringLiteral("PashaBank"), QStringLiteral("🏦")}},
            {QStringLiteral("AZSMART"), {QStringLiteral("AzSmart"), QStringLiteral("🏪")}},
            {QStringLiteral("M10"), {QStringLiteral("m10"), QStringLiteral("📱")}},
            {QStringLiteral("MILLION"), {QStringLiteral("Million"), QStringLiteral("💸")}},
            {QStringLiteral("BIRKART"), {QStringLiteral("BirKart"), QStringLiteral("🏦")}},
            {QStringLiteral("KAPITAL_PAY"),
             {QStringLiteral("Kapital Pay"), QString::fromUtf8("\U0001F17F\uFE0F")}},
            {QStringLiteral("APPLE_PAY"), {QStringLiteral("Apple Pay"), QStringLiteral("🍎")}},
            {QStringLiteral("GOOGLE_PAY"), {QStringLiteral("Google Pay"), QStringLiteral("G")}},
    };
    for (const auto &[fixedCode, look] : kFixed) {
        if (fixedCode == code)
            return look;
    }
    // An unlisted code is shown as it is, so a new method still gets a usable chip.
    return {code, QStringLiteral("💰")};
}

} // namespace velmora::pos
