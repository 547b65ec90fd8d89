/*
 * Records payments, order discounts, refunds and tips against an order in the local database and
 * tells the server about them. Payments, discounts and tips are written locally and queued for
 * sync in one transaction, and the sync service is told once that transaction has ended. Refunds
 * go the other way round: the server is asked first, payment by payment, and the local order
 * changes only after it has accepted them all. The payment's id links these paths, since it names
 * the local row, the queue entry and the refund request.
 */
#include "core/orders/OrderPayments.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/api/FriendlyErrors.h"
#include "core/loyalty/LoyaltySettlement.h"
#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "core/orders/OrderServiceSupport.h"
#include "orders/OrderVocabulary.h"
#include "core/sync/SyncService.h"
#include "platform/i18n/keys/orders.h"

#include <QJsonObject>
#include <QUuid>

#include <algorithm>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

namespace {

// What the outcome of a write transaction was.
enum class Written { nothing, queued };

// The "Idempotency-Key" of one payment's refund within a refund action: the
// same for a repeat of that request, another for each payment.
QString refundKeyFor(const QString &actionKey, const QString &paymentId)
{
    // A version 5 UUID is computed from its input, so the same action key and payment id give the
    // same key after a restart too, with nothing stored. The line break keeps the two parts apart:
    // "a" with "bc" and "ab" with "c" would otherwise run together into the same text.
    return QUuid::createUuidV5(QUuid(), actionKey + QLatin1Char('\n') + paymentId)
            .toString(QUuid::WithoutBraces);
}

} // namespace

OrderPayments::OrderPayments(AppDatabase &db, SyncService &sync, ApiClient &api)
    : m_db(db)
    , m_sync(sync)
    , m_api(api)
{
}

// Adds one payment, marks the order paid once the total is covered, and queues both facts. The
// parameters are taken by value because a coroutine can outlive the caller's arguments; the
// transaction lambda refers to the copies kept in the coroutine frame.
QCoro::Task<Result<>> OrderPayments::addPayment(QString paymentId, QString method, QString orderId,
                                                std::optional<QString> reference, double amount,
                                                std::optional<PaidCartLoyalty> loyalty)
{
    // The id is what makes a retry recognisable, both in the payments table and in the queue, so a
    // payment cannot go on without one.
    if (paymentId.isEmpty())
        co_return Failure{FailureKind::unexpected, QStringLiteral("payment without an id")};
    const std::optional<QString> givenReference = filled(reference);
    const QDateTime now = QDateTime::currentDateTime();
    try {
        const Written written = co_await m_db.transaction([&, this](Session &s) {
            const PaymentsTable &payments = m_db.payments();
            // A retry of a payment that was recorded: the first record stands.
            if (payments.getSingleOrNull(s, payments.col(QStringLiteral("id")).eq(paymentId)))
                return Written::nothing;
            // Read before the order is updated below: its paid amount does not yet include this
            // payment, and its status is the one from before it. Both the sum and the loyalty
            // check depend on that.
            const std::optional<OrderEntity> order = orderById(s, m_db, orderId);
            if (!order)
                throw OrderMissing();
            payments.insert(s,
                            PaymentsCompanion::insert(
                                    paymentId, orderId, method, amount,
                                    {.clientPaymentId = paymentId, .reference = givenReference}));

            // The new row is already inserted, so the sum includes it. With rows of 30 and a new
            // 20 the sum is 50; if the order already showed 80 as paid, the larger 80 + 20 = 100
            // is kept.
            double recorded = 0.0;
            for (const PaymentEntity &payment :
                 payments.select(s, Query{payments.col(QStringLiteral("order_id")).eq(orderId)}))
                recorded += payment.amount();
            // The server may know of payments this terminal holds no rows for.
            const double paid = std::max(recorded, order->paidAmount() + amount);
            // The amount is held against the total less 0.01, so a remainder left by splitting or
            // floating point does not keep the order open: a total of 50.00 is compared as 49.99.
            const bool settled = Money::covers(paid, order->totalAmount() - 0.01);

            // A part payment puts only the paid amount into the change; the status and the time of
            // payment are added when the order is settled.
            OrdersCompanion change{.paidAmount = paid};
            if (settled) {
                change.status = orderStatusWord(OrderStatus::paid);
                change.paidAt = now;
            }
            m_db.orders().update(s, change, orderIdIs(m_db, orderId));
            if (settled && hasTable(*order))
                freeTableUnlessInUse(s, m_db, *order->tableId(), orderId);

            // The entry is queued under the payment's own id, which is how refundOrderPayments
            // later finds out whether the payment has been processed.
            m_sync.enqueueIn(s, paymentId, SyncEntity::payment, SyncOperation::create,
                             SyncJson()
                                     .text(QStringLiteral("orderId"), statusClientId(*order))
                                     .text(QStringLiteral("method"), method)
                                     .amount(QStringLiteral("amount"), amount)
                                     .nullableText(QStringLiteral("reference"), givenReference)
                                     .null(QStringLiteral("notes")));
            // Queued after the payment entry, and under the order's id rather than the payment's.
            if (settled)
                m_sync.enqueueIn(s, statusClientId(*order), SyncEntity::orderStatus,
                                 SyncOperation::update,
                                 SyncJson().text(QStringLiteral("status"),
                                                 orderStatusWord(OrderStatus::paid)));
            // Only the payment that makes the order paid: one on an order paid
            // already (here or on another terminal) earns nothing more.
            if (settled && loyalty && order->status() != orderStatusWord(OrderStatus::paid))
                LoyaltySettlement::recordIn(s, m_db, orderId, *loyalty);
            return Written::queued;
        });
        if (written == Written::nothing) {
            qCInfo(lcOrders) << "payment" << paymentId << "of order" << orderId
                             << "is recorded already; nothing written again";
            co_return Result<>{};
        }
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "payment of order" << orderId << "not recorded:" << error.what();
        co_return orderFailureOf(error);
    }
    // Awaited outside the transaction, so the entries are already written when the sync service is
    // told of them.
    co_await m_sync.entriesQueued();
    co_return Result<>{};
}

// Adds to the discount the order already has and lowers its total by the same amount. A second
// call takes off a further amount, so a caller must not repeat one that succeeded.
QCoro::Task<Result<OrderEntity>> OrderPayments::applyOrderDiscount(QString orderId, double amount)
{
    // A negative amount counts as none (std::max keeps 0 for NaN too).
    const double asked = std::max(0.0, amount);
    try {
        co_await m_db.transaction([&, this](Session &s) {
            const std::optional<OrderEntity> order = orderById(s, m_db, orderId);
            if (!order)
                throw OrderMissing();
            // The discount grows only by what the total could absorb, so it
            // never exceeds the bill.
            const double absorbed = std::min(asked, std::max(0.0, order->totalAmount()));
            // With a total of 30, a discount of 5 and 50 asked, 30 is absorbed: the discount
            // becomes 35 and the total 0.
            const double discount = order->discountAmount() + absorbed;
            const double total = std::max(0.0, order->totalAmount() - absorbed);
            m_db.orders().update(s,
                                 OrdersCompanion{.discountAmount = discount, .totalAmount = total},
                                 orderIdIs(m_db, orderId));
            // The entry carries the resulting discount and total, not the amount added by this
            // call.
            m_sync.enqueueIn(s, orderId, SyncEntity::order, SyncOperation::update,
                             SyncJson()
                                     .amount(QStringLiteral("discountAmount"), discount)
                                     .amount(QStringLiteral("totalAmount"), total));
        });
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "discount of order" << orderId << "not applied:" << error.what();
        co_return orderFailureOf(error);
    }
    co_await m_sync.entriesQueued();
    // Gives the caller the order as it is now stored, not a copy patched in memory.
    co_return co_await readBackOrder(m_db, orderId);
}

// Works in three steps: check that the payments have reached the server, refund them there one by
// one while removing their local rows, then reopen the order locally. With no payment ids the
// first two steps have nothing to do and only the order changes.
QCoro::Task<Result<OrderEntity>> OrderPayments::refundOrderPayments(QString orderId,
                                                                    QStringList paymentIds,
                                                                    QString reason,
                                                                    QString idempotencyKey)
{
    const QString note = QStringLiteral("Ödəniş geri qaytarıldı (refund): ") + reason;
    try {
        // Before anything is sent: a payment the server has not received
        // cannot be refunded there, and refunding the rest would leave the
        // two sides apart.
        const std::optional<OrderEntity> order =
                co_await m_db.orders().getSingleOrNull(orderIdIs(m_db, orderId));
        if (!order)
            throw OrderMissing();
        if (!paymentIds.isEmpty()) {
            QVariantList ids;
            for (const QString &id : paymentIds)
                ids << id;
            const SyncQueueTable &queue = m_db.syncQueue();
            // Counts the payments' entries in any state but processed, so one still waiting and
            // one that failed both block the refund. A payment with no entry in the queue does not
            // block it.
            const int unsent = co_await queue.count(
                    queue.col(QStringLiteral("entity_type")).eq(syncEntityWord(SyncEntity::payment))
                    && queue.col(QStringLiteral("client_id")).isIn(ids)
                    && queue.col(QStringLiteral("status")).ne(QStringLiteral("processed")));
            if (unsent > 0) {
                qCInfo(lcOrders) << "refund of order" << orderId
                                 << "refused: a payment has not reached the server";
                co_return Failure{FailureKind::refused, t(tr::ordersRefundNotSynced)};
            }
        }
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "refund of order" << orderId << "not started:" << error.what();
        co_return orderFailureOf(error);
    }

    // Payments are refunded in the order given, and the first failure ends the whole call. Those
    // before it are then refunded and gone from the local table, while the order keeps its status
    // and paid amount because the last step is not reached.
    for (const QString &paymentId : paymentIds) {
        // The id becomes part of the request path, so one that cannot stand as a single segment is
        // turned down before a request is built.
        const std::optional<QString> segment = apiPathSegment(paymentId);
        if (!segment) {
            qCWarning(lcOrders) << "refund of order" << orderId
                                << "stopped: a payment id cannot name a path";
            co_return Failure{FailureKind::unexpected, QStringLiteral("invalid payment id")};
        }
        ApiRequestOptions options;
        // Without an action key the request gets no key from here; deriving one from an empty text
        // would give separate refund actions on a payment the same key.
        if (!idempotencyKey.isEmpty())
            options.idempotencyKey = refundKeyFor(idempotencyKey, paymentId);
        try {
            co_await m_api.post(QStringLiteral("/payments/") + *segment + QStringLiteral("/refund"),
                                QJsonObject{{QStringLiteral("reason"), reason}}, options);
        } catch (const ApiException &error) {
            qCWarning(lcOrders) << "refund of payment" << paymentId << "of order" << orderId
                                << "failed:" << error.what();
            // A conflict answer is reported as a payment refunded already, with its own message
            // instead of the general one.
            if (error.status() == 409)
                co_return Failure{FailureKind::refused, t(tr::ordersRefundedAlready)};
            co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
        } catch (const std::exception &error) {
            qCWarning(lcOrders) << "refund of payment" << paymentId << "of order" << orderId
                                << "failed:" << error.what();
            co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
        }
        // Given back: the payment no longer counts here, and is not offered
        // for a refund again.
        try {
            // addPayment sums these rows, so one left behind would count towards the order again.
            // The order id in the condition keeps a payment of another order from being deleted.
            co_await m_db.payments().deleteWhere(
                    m_db.payments().col(QStringLiteral("id")).eq(paymentId)
                    && m_db.payments().col(QStringLiteral("order_id")).eq(orderId));
        } catch (const std::exception &error) {
            qCWarning(lcOrders) << "refunded payment" << paymentId << "of order" << orderId
                                << "not removed here:" << error.what();
            co_return orderFailureOf(error);
        }
    }

    try {
        // The order is read again here, because the requests above took time and it may have
        // changed or gone since the first check.
        co_await m_db.transaction([&, this](Session &s) {
            const std::optional<OrderEntity> order = orderById(s, m_db, orderId);
            if (!order)
                throw OrderMissing();
            // The paid amount has to be cleared along with the rows, since addPayment adds to it:
            // with 50 left on an order of 50, a new payment of 10 would make 60 and settle it at
            // once.
            m_db.orders().update(s,
                                 OrdersCompanion{.status = orderStatusWord(OrderStatus::served),
                                                 .paidAmount = 0.0,
                                                 .paidAt = std::nullopt,
                                                 .isSynced = false},
                                 orderIdIs(m_db, orderId));
            // The note's fixed part ends in a space, which trimming removes when the reason is
            // empty.
            appendOrderNoteIn(s, m_db, m_sync, orderId, note.trimmed());
            // The order is open again, so its table is marked as taken.
            if (hasTable(*order))
                m_db.restaurantTables().update(
                        s,
                        RestaurantTablesCompanion{.status = tableStatusWord(TableStatus::occupied)},
                        m_db.restaurantTables().col(QStringLiteral("id")).eq(*order->tableId()));
        });
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "refunded order" << orderId << "not changed here:" << error.what();
        co_return orderFailureOf(error);
    }
    co_await m_sync.entriesQueued();
    co_return co_await readBackOrder(m_db, orderId);
}

// Queues the tips of an order as one entry holding all the shares, and adds their sum to the
// stored order. The caller must pass the same client id when it retries, as that id is the only
// thing a repeat is recognised by.
QCoro::Task<Result<>> OrderPayments::queueTips(QString clientId, OrderEntity order,
                                               QList<TipSplit> splits)
{
    // No shares is a success with nothing written, and is checked before the id, so an empty id
    // does no harm here.
    if (splits.isEmpty())
        co_return Result<>{};
    if (clientId.isEmpty())
        co_return Failure{FailureKind::unexpected, QStringLiteral("tip entry without an id")};
    SyncJson::List shares;
    double tips = 0;
    for (const TipSplit &split : splits) {
        // Shares of 3 and 2 add 5 to the order's tips, while the entry lists them separately by
        // recipient.
        tips += split.amount;
        shares.add(SyncJson()
                           .text(QStringLiteral("recipientId"), split.recipientId)
                           .amount(QStringLiteral("amount"), split.amount)
                           .text(QStringLiteral("paymentMethod"), split.paymentMethod));
    }
    try {
        const Written written = co_await m_db.transaction([&, this](Session &s) {
            const SyncQueueTable &queue = m_db.syncQueue();
            // Queued or sent before (any state): a retry adds no second tip.
            if (queue.count(
                        s,
                        queue.col(QStringLiteral("entity_type")).eq(syncEntityWord(SyncEntity::tip))
                                && queue.col(QStringLiteral("client_id")).eq(clientId))
                > 0)
                return Written::nothing;
            // The stored row may have learnt its server id since the caller read it.
            const std::optional<OrderEntity> stored = orderById(s, m_db, order.id());
            // Unlike a payment, a tip does not need the order's local row: without it the entry is
            // still queued, with the id taken from the caller's copy, and only the local tip
            // amount is skipped.
            m_sync.enqueueIn(s, clientId, SyncEntity::tip, SyncOperation::create,
                             SyncJson()
                                     .text(QStringLiteral("orderId"),
                                           statusClientId(stored ? *stored : order))
                                     .list(QStringLiteral("splits"), shares));
            // The order keeps its tips, as the server learns them from the entry.
            if (stored)
                m_db.orders().update(s, OrdersCompanion{.tipAmount = stored->tipAmount() + tips},
                                     orderIdIs(m_db, stored->id()));
            return Written::queued;
        });
        if (written == Written::nothing) {
            qCInfo(lcOrders) << "tip entry" << clientId << "is queued already";
            co_return Result<>{};
        }
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "tips of order" << order.id() << "not queued:" << error.what();
        co_return orderFailureOf(error);
    }
    co_await m_sync.entriesQueued();
    co_return Result<>{};
}

} // namespace velmora::pos
