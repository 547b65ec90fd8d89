#pragma once

#include <QString>

#include <array>
#include <optional>

// The words that describe an order in the local store, on the server and in the
// sync entries. Code decides on the enums; the words are converted only where a
// record is read or written (database rows, server JSON, sync payloads).
//
// Reading a word is an exact, case-sensitive match: anything else ("dine_in",
// " PAID", "") gives no value, never a guess. Such words are not errors: the
// store and the server keep whatever word their source wrote, so a record keeps
// its text, and a screen or printout shows an unknown word as it is.

// How an order is served. The terminal offers dine-in, take-away and delivery;
// express orders only arrive from elsewhere. Dine-in is the only type with a table.
enum class OrderType { dineIn, takeaway, delivery, express };

inline constexpr std::array<OrderType, 4> kAllOrderTypes = {
        OrderType::dineIn, OrderType::takeaway, OrderType::delivery, OrderType::express};

// "DINE_IN", "TAKEAWAY", "DELIVERY", "EXPRESS".
QString orderTypeWord(OrderType type);
std::optional<OrderType> orderTypeFromWord(const QString &word);

// Where an order stands. Paid and void are final; cancelled is final too: this
// terminal never writes it, but the kitchen display and the server use it.
enum class OrderStatus { open, preparing, ready, served, paid, voided, cancelled };

inline constexpr std::array<OrderStatus, 7> kAllOrderStatuses = {
        OrderStatus::open, OrderStatus::preparing, OrderStatus::ready,    OrderStatus::served,
        OrderStatus::paid, OrderStatus::voided,    OrderStatus::cancelled};

// The statuses of an order that is still open. Every query for open orders uses
// exactly these; an order with a word this program does not know is not open.
inline constexpr std::array<OrderStatus, 4> kOpenOrderStatuses = {
        OrderStatus::open, OrderStatus::preparing, OrderStatus::ready, OrderStatus::served};

bool isOpen(OrderStatus status);

// "OPEN", "PREPARING", "READY", "SERVED", "PAID", "VOID", "CANCELLED".
QString orderStatusWord(OrderStatus status);
std::optional<OrderStatus> orderStatusFromWord(const QString &word);

// How a payment was made. Payments from the server or from another terminal may
// carry a code outside this list; the payment row keeps it as it came.
enum class PaymentMethod {
    cash,
    card,
    pashaBank,
    azSmart,
    m10,
    million,
    birKart,
    kapitalPay,
    applePay,
    googlePay,
};

// In the order in which methods are listed everywhere.
inline constexpr std::array<PaymentMethod, 10> kAllPaymentMethods = {
        PaymentMethod::cash,     PaymentMethod::card,       PaymentMethod::pashaBank,
        PaymentMethod::azSmart,  PaymentMethod::m10,        PaymentMethod::million,
        PaymentMethod::birKart,  PaymentMethod::kapitalPay, PaymentMethod::applePay,
        PaymentMethod::googlePay};

// "CASH", "CARD", "PASHABANK", "AZSMART", "M10", "MILLION", "BIRKART",
// "KAPITAL_PAY", "APPLE_PAY", "GOOGLE_PAY".
QString paymentMethodCode(PaymentMethod method);
std::optional<PaymentMethod> paymentMethodFromCode(const QString &code);
