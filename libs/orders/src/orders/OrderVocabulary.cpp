/*
 * Translates the order, line, table and payment enums to and from the exact words kept in records,
 * and turns stored words into display labels. Each switch from enum to word serves both
 * directions: the reading functions hand it to valueOfWord with the list of enum values instead of
 * keeping a second table. A label goes from word to enum to text key to translated text, and falls
 * back to the word when it is unknown or has no key. A new enum value therefore needs a place in
 * both its list and its switches.
 */
#include "orders/OrderVocabulary.h"

#include "platform/i18n/TranslationsProvider.h"
#include "orders/WordLookup.h"
#include "platform/i18n/keys/ops.h"
#include "platform/i18n/keys/table.h"

#include <algorithm>

using namespace velmora::platform;

namespace velmora::orders {

QString orderTypeWord(OrderType type)
{
    // Without a default case, a compiler that checks enum switches can point out a missing value.
    // The empty text below is reached only by a value outside the enumerators, such as one made by
    // a cast.
    switch (type) {
    case OrderType::dineIn: return QStringLiteral("DINE_IN");
    case OrderType::takeaway: return QStringLiteral("TAKEAWAY");
    case OrderType::delivery: return QStringLiteral("DELIVERY");
    case OrderType::express: return QStringLiteral("EXPRESS");
    }
    return {};
}

std::optional<OrderType> orderTypeFromWord(const QString &word)
{
    return valueOfWord(kAllOrderTypes, &orderTypeWord, word);
}

const char *orderTypeLabelKey(OrderType type)
{
    switch (type) {
    case OrderType::dineIn: return tr::opsTypeDineIn;
    case OrderType::takeaway: return tr::opsTypeTakeaway;
    case OrderType::delivery: return tr::opsDelivery;
    case OrderType::express: return tr::opsTypeExpress;
    }
    return nullptr;
}

bool isOpen(OrderStatus status)
{
    // Searches the same list that openStatusWords writes out, so this test and a query built from
    // those words agree on what is open.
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
    // The word is VOID, not VOIDED; orderStatusFromWord matches through this case, so changing it
    // would leave existing VOID records unrecognised.
    case OrderStatus::voided: return QStringLiteral("VOID");
    case OrderStatus::cancelled: return QStringLiteral("CANCELLED");
    }
    return {};
}

std::optional<OrderStatus> orderStatusFromWord(const QString &word)
{
    return valueOfWord(kAllOrderStatuses, &orderStatusWord, word);
}

const char *orderStatusLabelKey(OrderStatus status)
{
    switch (status) {
    case OrderStatus::open: return tr::opsStatusNew;
    case OrderStatus::preparing: return tr::opsStatusPreparing;
    case OrderStatus::ready: return tr::opsStatusReady;
    case OrderStatus::served: return tr::opsStatusServed;
    case OrderStatus::paid: return tr::opsStatusPaid;
    case OrderStatus::voided: return tr::opsStatusVoid;
    // With no key here, orderStatusLabel("CANCELLED") finds the enum value, gets null and returns
    // "CANCELLED" untranslated.
    case OrderStatus::cancelled: return nullptr;
    }
    return nullptr;
}

QString orderLineStatusWord(OrderLineStatus status)
{
    switch (status) {
    // NEW is also the status lineFromJson gives a server line that has none, so the two must
    // change together.
    case OrderLineStatus::unsent: return QStringLiteral("NEW");
    case OrderLineStatus::sent: return QStringLiteral("SENT");
    }
    return {};
}

std::optional<OrderLineStatus> orderLineStatusFromWord(const QString &word)
{
    return valueOfWord(kAllOrderLineStatuses, &orderLineStatusWord, word);
}

QString tableStatusWord(TableStatus status)
{
    switch (status) {
    case TableStatus::free: return QStringLiteral("FREE");
    case TableStatus::occupied: return QStringLiteral("OCCUPIED");
    case TableStatus::reserved: return QStringLiteral("RESERVED");
    case TableStatus::cleaning: return QStringLiteral("CLEANING");
    }
    return {};
}

std::optional<TableStatus> tableStatusFromWord(const QString &word)
{
    return valueOfWord(kAllTableStatuses, &tableStatusWord, word);
}

const char *tableStatusLabelKey(TableStatus status)
{
    switch (status) {
    case TableStatus::free: return tr::tableStatusFree;
    case TableStatus::occupied: return tr::tableStatusOccupied;
    case TableStatus::reserved: return tr::tableStatusReserved;
    case TableStatus::cleaning: return tr::tableStatusCleaning;
    }
    return nullptr;
}

namespace {

template<typename E>
QString labelOf(const std::optional<E> &value, const char *(*keyOf)(E), const QString &word)
{
    // An unknown word skips keyOf, so an empty optional is not dereferenced; it then shares the
    // null-key path with a value that has no label.
    const char *key = value ? keyOf(*value) : nullptr;
    return key ? t(key) : word;
}

} // namespace

QString orderStatusLabel(const QString &word)
{
    return labelOf(orderStatusFromWord(word), &orderStatusLabelKey, word);
}

QString orderTypeLabel(const QString &word)
{
    return labelOf(orderTypeFromWord(word), &orderTypeLabelKey, word);
}

QString tableStatusLabel(const QString &word)
{
    return labelOf(tableStatusFromWord(word), &tableStatusLabelKey, word);
}

QString paymentMethodCode(PaymentMethod method)
{
    // The codes cannot be derived from the enumerator names: kapitalPay becomes KAPITAL_PAY with
    // an underscore, but pashaBank becomes PASHABANK without one.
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

QVariantList openStatusWords()
{
    QVariantList words;
    for (const OrderStatus status : kOpenOrderStatuses)
        words << orderStatusWord(status);
    return words;
}

} // namespace velmora::orders
