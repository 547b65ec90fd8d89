#pragma once

#include "features/payment/PaymentDialogDeps.h"

#include <QString>

#include <optional>

namespace velmora::pos {

// What one dialog's payment has written so far. A press after a failure
// finishes that same payment: it reuses the order it created, applies only
// the discount not yet applied, starts no second bank payment after a
// success, and records the payment and the tip entry once (the payment id
// and the tip entry's client id are fixed for the dialog).
struct PaymentProgress
{
    QString paymentId;                  // a fresh UUID per dialog
    std::optional<QString> tipClientId; // fixed once the order is known
    std::optional<OrderEntity> order;   // as it stands after creation and discount
    bool orderCreated = false;
    double discountApplied = 0;
    std::optional<QString> bankReference;
    bool bankPaid = false;
    bool kitchenSent = false;
    bool paymentRecorded = false;
    bool tipsQueued = false;

    PaymentProgress();
};

// Steps 5 and 6: the order (created from the cart unless there is one) and
// the discount still to apply.
struct PrepareRequest
{
    std::optional<OrderEntity> order;
    CartState cart;
    QString staffId;
    QString staffName;
    QString tenantId;
    double serviceCharge = 0;
    double discountToApply = 0;
};

struct PrepareOutcome
{
    std::optional<OrderEntity> order;
    bool created = false;
    double discountApplied = 0;
    std::optional<QString> failure; // the text to show
};

QCoro::Task<PrepareOutcome> preparePaymentOrder(PaymentActions actions, PrepareRequest request);

// The kitchen send of a paid cart, the payment record, the tip entry and the
// finishing work, each skipped when an earlier press did it already.
struct RecordRequest
{
    OrderEntity order;
    // A cart's new order goes to the kitchen before its payment is recorded:
    // the kitchen send puts the order in preparation, the payment then closes it.
    bool sendToKitchen = false;
    QString paymentId;
    QString method;
    std::optional<QString> reference;
    double amount = 0;
    bool recordPayment = true;
    QString tipClientId;
    QList<velmora::orders::TipSplit> tips;
    bool queueTips = true;
    HardwareConfig hardware;
    bool networkUp = true;
    bool printReceipt = true;
    velmora::orders::RestaurantSettings settings;
};

struct RecordOutcome
{
    bool kitchenSent = false;
    bool paymentRecorded = false;
    bool tipsQueued = false;
    std::optional<QString> failure;
};

QCoro::Task<RecordOutcome> recordPayment(PaymentActions actions, RecordRequest request);

// "tip-", the order's local id, "-" and the time in milliseconds since 1970.
QString tipEntryClientId(const OrderEntity &order);
// The order's server id, else its local id.
QString serverOrderId(const OrderEntity &order);
// The order's number, else the first 6 characters of its local id.
QString orderNumberOf(const OrderEntity &order);

} // namespace velmora::pos
