#pragma once

#include <QString>
#include <QVariantList>

#include <array>
#include <optional>

namespace velmora::orders {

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
// The text key of the type's label ("ops.typeDineIn", ...).
const char *orderTypeLabelKey(OrderType type);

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
// The words of kOpenOrderStatuses, for a query's IN list.
QVariantList openStatusWords();
// The text key of the status's label ("ops.statusNew", ...); none for
// cancelled, which this terminal only shows as its word.
const char *orderStatusLabelKey(OrderStatus status);

// Where a line of an order stands: not yet sent to the kitchen, or its ticket
// printed (or its category goes to the cashier only). A line marked sent keeps
// the time of its first send.
enum class OrderLineStatus { unsent, sent };

inline constexpr std::array<OrderLineStatus, 2> kAllOrderLineStatuses = {OrderLineStatus::unsent,
                                                                         OrderLineStatus::sent};

// "NEW", "SENT".
QString orderLineStatusWord(OrderLineStatus status);
std::optional<OrderLineStatus> orderLineStatusFromWord(const QString &word);

// How a dining table stands. Free and occupied follow the orders at the table;
// reserved and cleaning are only set by hand (or by the server).
enum class TableStatus { free, occupied, reserved, cleaning };

inline constexpr std::array<TableStatus, 4> kAllTableStatuses = {
        TableStatus::free, TableStatus::occupied, TableStatus::reserved, TableStatus::cleaning};

// "FREE", "OCCUPIED", "RESERVED", "CLEANING".
QString tableStatusWord(TableStatus status);
std::optional<TableStatus> tableStatusFromWord(const QString &word);
// The text key of the status's label ("table.statusFree", ...).
const char *tableStatusLabelKey(TableStatus status);

// The label of a stored word in the language chosen now; a word outside the
// vocabulary is shown as it is.
QString orderStatusLabel(const QString &word);
QString orderTypeLabel(const QString &word);
QString tableStatusLabel(const QString &word);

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

} // namespace velmora::orders
