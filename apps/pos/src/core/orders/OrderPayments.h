#pragma once

#include "core/database/tables/Orders.h"
#include "core/loyalty/PaidCartLoyalty.h"
#include "orders/TipSplit.h"
#include "platform/result/Result.h"

#include <QCoroTask>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

class AppDatabase;
class SyncService;

// Money on a stored order: its payments with their sync entries, the order
// discount, the tip entry, and the refund of its payments on the server.
class OrderPayments
{
public:
    // Refunds go to `api`.
    OrderPayments(AppDatabase &db, SyncService &sync, velmora::platform::ApiClient &api);

    // Records a payment of `amount` with the method code on the order `orderId`
    // (its local id): the payment row, the order's paid amount (and "PAID" with
    // its table freed once the total less 0.01 is reached) and their sync
    // entries in one transaction. `paymentId` is chosen by the caller and kept
    // across retries: when a payment with that id is stored already, nothing
    // is written again. The payment that makes the order paid (not a later
    // one on a paid order) also stores, in that transaction, the loyalty
    // calls `loyalty` owes for it (LoyaltySettlement::recordIn).
    QCoro::Task<velmora::platform::Result<>>
    addPayment(QString paymentId, QString method, QString orderId, std::optional<QString> reference,
               double amount, std::optional<PaidCartLoyalty> loyalty);
    // Lowers the order's total by `amount` (a negative amount counts as 0) and
    // raises its discount by what the total could absorb. Gives the order as stored.
    QCoro::Task<velmora::platform::Result<OrderEntity>> applyOrderDiscount(QString orderId,
                                                                           double amount);
    // Refunds the payments on the server one at a time, each with an
    // "Idempotency-Key" made from `idempotencyKey` (one per refund action, so
    // a request repeated after a lost answer is not a second refund). Each
    // payment the server refunded leaves this terminal at once, so a refund
    // repeated after a failure part-way sends only the rest. Then, in one
    // transaction, the order goes back to "SERVED" with nothing paid, the
    // reason is noted (its entry queued), its table is occupied again. The
    // return to "SERVED" is not queued: the server reopens the order itself
    // when its payments are refunded.
    // Refused, with nothing sent or changed, while a payment's own entry has
    // not reached the server; any refusal of the server (a payment it does
    // not know, one refunded already) or a missing answer stops it with the
    // local order unchanged. Gives the order as stored.
    QCoro::Task<velmora::platform::Result<OrderEntity>> refundOrderPayments(QString orderId,
                                                                            QStringList paymentIds,
                                                                            QString reason,
                                                                            QString idempotencyKey);
    // Queues the tip shares of a payment as one "tip" "create" entry under
    // `clientId` (kept across retries: an entry with that id is not queued
    // twice) and adds their sum to the order's tip amount in the same transaction.
    QCoro::Task<velmora::platform::Result<>> queueTips(QString clientId, OrderEntity order,
                                                       QList<velmora::orders::TipSplit> splits);

private:
    AppDatabase &m_db;
    SyncService &m_sync;
    velmora::platform::ApiClient &m_api;
};

} // namespace velmora::pos
