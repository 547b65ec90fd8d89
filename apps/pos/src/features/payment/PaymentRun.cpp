/*
 * Runs the writes of a payment as two coroutines: preparePaymentOrder settles the order and its
 * discount, then recordPayment sends, records, queues and finishes. Each stops at the first
 * failure and returns an outcome that still says which steps succeeded. The caller can therefore
 * keep that progress and ask only for the remaining steps next time. Requests are taken by value
 * because the coroutine must own them while it is suspended.
 */
#include "PaymentRun.h"

#include "platform/api/FriendlyErrors.h"

#include <QDateTime>
#include <QUuid>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

// The id is made once per progress object, so a repeated attempt with the same object carries the
// same payment id.
PaymentProgress::PaymentProgress()
    : paymentId(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

QCoro::Task<PrepareOutcome> preparePaymentOrder(PaymentActions actions, PrepareRequest request)
{
    PrepareOutcome outcome;
    outcome.order = request.order;
    try {
        if (!outcome.order) {
            // Runs only when the request brought no order. A retry that passes in the order
            // created earlier does not create a second one.
            const Result<OrderEntity> created = co_await actions.createOrder(
                    request.cart, request.staffId, request.tenantId, request.staffId,
                    request.staffName, request.serviceCharge);
            if (!created) {
                outcome.failure = created.failure().message;
                co_return outcome;
            }
            outcome.order = created.value();
            outcome.created = true;
        }
        // If the discount fails, the outcome still holds the order and the created flag from
        // above, so the caller can keep them. On success the returned order replaces the earlier
        // one, since it reflects the discount.
        if (request.discountToApply > 0) {
            const Result<OrderEntity> discounted = co_await actions.applyOrderDiscount(
                    outcome.order->id(), request.discountToApply);
            if (!discounted) {
                outcome.failure = discounted.failure().message;
                co_return outcome;
            }
            outcome.order = discounted.value();
            outcome.discountApplied = request.discountToApply;
        }
    } catch (const std::exception &error) {
        outcome.failure = friendlyMessageOf(error);
    }
    co_return outcome;
}

QCoro::Task<RecordOutcome> recordPayment(PaymentActions actions, RecordRequest request)
{
    RecordOutcome outcome;
    // A step that was not asked for starts out as done. The flags thus mean "nothing left to do
    // here", whether the step ran now or earlier.
    outcome.kitchenSent = !request.sendToKitchen;
    outcome.paymentRecorded = !request.recordPayment;
    outcome.tipsQueued = !request.queueTips;
    try {
        if (!outcome.kitchenSent) {
            // A ticket that did not print is the kitchen's problem, not the
            // payment's: it is logged, and the payment goes on.
            if (actions.sendToKitchen)
                co_await actions.sendToKitchen(request.order, request.settings);
            outcome.kitchenSent = true;
        }
        if (!outcome.paymentRecorded) {
            const Result<> paid = co_await actions.addPayment(request.paymentId, request.method,
                                                              request.order.id(), request.reference,
                                                              request.amount);
            if (!paid) {
                outcome.failure = paid.failure().message;
                co_return outcome;
            }
            outcome.paymentRecorded = true;
        }
        if (!outcome.tipsQueued) {
            if (!request.tips.isEmpty()) {
                const Result<> queued = co_await actions.queueTips(request.tipClientId,
                                                                   request.order, request.tips);
                if (!queued) {
                    outcome.failure = queued.failure().message;
                    co_return outcome;
                }
            }
            // Also set when there are no tips, so an empty list counts as finished rather than
            // pending.
            outcome.tipsQueued = true;
        }
        // Summed from the request even if the tip entry was queued by an earlier call, so the
        // finishing work gets the full tip total on a retry too.
        double tipTotal = 0;
        for (const TipSplit &tip : request.tips)
            tipTotal += tip.amount;
        // This step has no flag and runs on every call that gets this far. A failure here leaves
        // all three flags true with a failure text, so a retry built from them repeats only the
        // finishing work.
        const Result<> finished = co_await actions.finalizePayment(
                request.hardware, request.method == QStringLiteral("CASH"), request.networkUp,
                request.order, request.printReceipt, tipTotal, request.settings);
        if (!finished)
            outcome.failure = finished.failure().message;
    } catch (const std::exception &error) {
        outcome.failure = friendlyMessageOf(error);
    }
    co_return outcome;
}

// The time makes each call give a different id, so a caller that wants one entry across retries
// must keep the first result.
QString tipEntryClientId(const OrderEntity &order)
{
    return QStringLiteral("tip-") + order.id() + QLatin1Char('-')
            + QString::number(QDateTime::currentMSecsSinceEpoch());
}

QString serverOrderId(const OrderEntity &order)
{
    return order.serverId() && !order.serverId()->isEmpty() ? *order.serverId() : order.id();
}

QString orderNumberOf(const OrderEntity &order)
{
    return order.orderNumber() && !order.orderNumber()->isEmpty() ? *order.orderNumber()
                                                                  : order.id().left(6);
}

} // namespace velmora::pos
