/*
 * Converts the order enums to their stored words and back. Each enum has one switch that holds its
 * words, and the reverse direction looks a word up through that same function and the enum's kAll
 * array, so the two directions cannot drift apart. A new enumerator therefore has to go into both
 * the switch and the array.
 */
#include "core/orders/OrderVocabulary.h"

#include "core/utils/WordLookup.h"

#include <algorithm>

QString orderTypeWord(OrderType type)
{
    switch (type) {
    case OrderType::dineIn: return QStringLiteral("DINE_IN");
    case OrderType::takeaway: return QStringLiteral("TAKEAWAY");
    case OrderType::delivery: return QStringLiteral("DELIVERY");
    case OrderType::express: return QStringLiteral("EXPRESS");
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

std::optional<OrderType> orderTypeFromWord(const QString &word)
{
    return valueOfWord(kAllOrderTypes, &orderTypeWord, word);
}

// True only for members of kOpenOrderStatuses: ready is found there, while paid runs to the end of
// the array and gives false.
bool isOpen(OrderStatus status)
{
    return std::find(kOpenOrderStatuses.begin(), kOpenOrderStatuses.end(), status)
            != kOpenOrderStatuses.end();
}

QString orderStatusWord(OrderStatus status)
{
    switch (status) {
    case OrderStatus::open: return QStringLiteral("OPEN");
    case OrderStatus::preparing: return QStringLiteral("PREPARING");
    case OrderStatus::ready: return QStringLiteral("READY");
    case OrderStatus::served: return QStringLiteral("SERVED");
    case OrderStatus::paid: return QStringLiteral("PAID");
    case OrderStatus::voided: return QStringLiteral("VOID");
    case OrderStatus::cancelled: return QStringLiteral("CANCELLED");
    }
    return {};
}

// Gives no value for an unknown word, so callers must test the result before using it.
std::optional<OrderStatus> orderStatusFromWord(const QString &word)
{
    return valueOfWord(kAllOrderStatuses, &orderStatusWord, word);
}

QString paymentMethodCode(PaymentMethod method)
{
    switch (method) {
    case PaymentMethod::cash: return QStringLiteral("CASH");
    case PaymentMethod::card: return QStringLiteral("CARD");
    case PaymentMethod::pashaBank: return QStringLiteral("PASHABANK");
    case PaymentMethod::azSmart: return QStringLiteral("AZSMART");
    case PaymentMethod::m10: return QStringLiteral("M10");
    case PaymentMethod::million: return QStringLiteral("MILLION");
    case PaymentMethod::birKart: return QStringLiteral("BIRKART");
    case PaymentMethod::kapitalPay: return QStringLiteral("KAPITAL_PAY");
    case PaymentMethod::applePay: return QStringLiteral("APPLE_PAY");
    case PaymentMethod::googlePay: return QStringLiteral("GOOGLE_PAY");
    }
    return {};
}

std::optional<PaymentMethod> paymentMethodFromCode(const QString &code)
{
    return valueOfWord(kAllPaymentMethods, &paymentMethodCode, code);
}
