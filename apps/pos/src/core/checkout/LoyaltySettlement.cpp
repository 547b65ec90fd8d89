/*
 * Finds the order a customer has just paid, then sends the server the redeem of its points and
 * after that the award, each through one shared call routine. That routine either posts the
 * request now or keeps it as a pending server write, depending on whether the sync queue still
 * holds unsent entries of the order. Both requests share a single readiness check, made once per
 * settlement. A kept request that is refused during a later replay comes back through hooks set in
 * the constructor and ends in the same report methods as a direct refusal. Exceptions from the
 * store, the push and the requests become log entries or step values, so the caller gets a result
 * in those cases too.
 */
#include "core/checkout/LoyaltySettlement.h"

#include "core/api/ApiBase.h"
#include "core/api/ApiClient.h"
#include "core/api/ApiException.h"
#include "core/async/Detached.h"
#include "core/connectivity/NetworkMonitor.h"
#include "core/database/AppDatabase.h"
#include "core/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/PendingServerWrites.h"
#include "core/sync/SyncService.h"
#include "core/sync/SyncVocabulary.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcLoyalty, "velmora.checkout.loyalty")

namespace {

// These words serve twice: as the start of a kept write's key, "loyaltyRedeem:<order id>", and as
// the kind its refusal hook is registered under. The two uses must stay equal for a replayed
// refusal to find its report.
const QString kRedeemKind = QStringLiteral("loyaltyRedeem");
const QString kAwardKind = QStringLiteral("loyaltyAward");
const QString kAwardFailed = QStringLiteral("Bal hesablanmadı (offline və ya server xətası)");

// A refusal the server would give again. 401 (signed out), 408 and 429 (try
// later) are not refusals of the call itself.
bool isRefusal(const std::optional<int> &status)
{
    // An error without a status is no refusal, so the request is kept. For example 404 and 422 are
    // final, while 401, 429 and 503 lead to a later try.
    return status && *status >= 400 && *status < 500 && *status != 401 && *status != 408
            && *status != 429;
}

QString wholeNumber(double value)
{
    // Rounds halves away from zero, and the 'f' format avoids an exponent: 12.5 shows as "13".
    // Only the message is rounded; the request body carries 12.5.
    return QString::number(std::round(value), 'f', 0);
}

// A value of the answer as the server wrote it.
QString asSent(const QJsonValue &value)
{
    // Fifteen significant digits keep a usual amount free of binary noise: 12.5 gives "12.5" and
    // 100 gives "100". An absent, null, array or object value gives "?".
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: return QString::number(value.toDouble(), 'g', 15);
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return QStringLiteral("?");
    }
}

QString redeemRefusalMessage(const QString &orderId, double points)
{
    return QStringLiteral("Bal silinmədi: müştəri ") + wholeNumber(points)
            + QStringLiteral(" bal endirimi aldı, lakin balans serverdə azalmadı (sifariş ")
            + orderId.left(6) + QLatin1Char(')');
}

} // namespace

const QString LoyaltySettlement::kRedeemPath = QStringLiteral("/loyalty/redeem");
const QString LoyaltySettlement::kAwardPath = QStringLiteral("/loyalty/award-for-order/");

LoyaltySettlement::LoyaltySettlement(AppDatabase &db, ApiClient &api, SyncService &sync,
                                     NetworkMonitor &network, DiagnosticsLog &diagnostics,
                                     EventReporter &events)
    : m_db(db)
    , m_api(api)
    , m_sync(sync)
    , m_network(network)
    , m_diagnostics(diagnostics)
    , m_events(events)
{
    // A settlement refused when a later replay finally sent it is reported
    // the same way as one refused at once (the replay noted the refusal).
    m_sync.pendingWrites().setRefusalHook(
            kRedeemKind, [this](const PendingServerWrite &write, int status, const QString &) {
                // The hook has only the stored write to go by, so the points are read back from
                // the body that redeemBody made; the key "points" must match there. A body that
                // does not parse would report 0 points.
                const QJsonObject body = QJsonDocument::fromJson(write.body).object();
                reportRedeemRefused(write.id(), body.value(QStringLiteral("points")).toDouble(),
                                    QStringLiteral("HTTP %1").arg(status));
            });
    // An award has an empty body, so the status is all there is to report. Both hooks capture this
    // object, which therefore has to outlive the replays that may call them.
    m_sync.pendingWrites().setRefusalHook(
            kAwardKind, [this](const PendingServerWrite &, int status, const QString &) {
                reportAwardFailed(QStringLiteral("HTTP %1").arg(status));
            });
}

QByteArray LoyaltySettlement::redeemBody(const QString &customerId, const QString &orderId,
                                         double points)
{
    return QJsonDocument(QJsonObject{{"customerId", customerId},
                                     {"orderId", orderId},
                                     {"points", points}})
            .toJson(QJsonDocument::Compact);
}

bool LoyaltySettlement::readAward(const QJsonValue &answer, LoyaltySettled &into)
{
    // An answer that is not an object, or has no "data" object, counts as readable: the result is
    // true and the balance stays unset.
    const QJsonValue data = answer.toObject().value(QStringLiteral("data"));
    if (!data.isObject())
        return true;
    const QJsonObject award = data.toObject();
    const QJsonValue balance = award.value(QStringLiteral("newBalance"));
    // Only a missing balance passes as absent. A null one is present but not a number, so it falls
    // through to the false below.
    if (balance.isUndefined())
        return true;
    if (!balance.isDouble())
        return false;
    // Both fields are filled only after the balance has passed its check, so they are set together
    // or not at all. {"data":{"newBalance":120,"pointsAwarded":12}} gives 120 and "12".
    into.newBalance = balance.toDouble();
    into.pointsAwarded = asSent(award.value(QStringLiteral("pointsAwarded")));
    return true;
}

QCoro::Task<std::optional<QString>> LoyaltySettlement::paidOrderOf(QString customerId)
{
    const OrdersTable &orders = m_db.orders();
    // The paid cart carries no order id, so the customer's most recently opened PAID order stands
    // for it. The payment must therefore be stored before settle runs.
    const QList<OrderEntity> rows = co_await orders.select(Query{
            .where = orders.col(QStringLiteral("customer_id")).eq(customerId)
                    && orders.col(QStringLiteral("status")).eq(QStringLiteral("PAID")),
            // Opening times are whole seconds: the later insert wins a tie.
            .orderBy = {orders.col(QStringLiteral("opened_at")).desc(),
                        OrderTerm{StatementSql::quoted(orders.aliasedName())
                                          + QStringLiteral(".rowid"),
                                  true}},
            .limit = 1,
    });
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().id();
}

QCoro::Task<bool> LoyaltySettlement::orderKnownToServer(QString orderId)
{
    // The order's own entries carry its local id, or its server id once it was
    // pushed (the status change to paid among them), and its payments name it
    // in their body: a settlement sent before all of these reach the server is
    // refused as for an unpaid order.
    QVariantList ids{orderId};
    const std::optional<OrderEntity> order = co_await m_db.orders().getSingleOrNull(
            m_db.orders().col(QStringLiteral("id")).eq(orderId));
    if (order && order->serverId() && !order->serverId()->isEmpty())
        ids << *order->serverId();
    const SyncQueueTable &queue = m_db.syncQueue();
    // This is a text match on the payload, so it relies on JSON written without a space after the
    // colon. The closing quote keeps the id "ab1" from matching "ab12".
    Expr payments =
            queue.col(QStringLiteral("payload"))
                    .contains(QStringLiteral("\"orderId\":\"") + orderId + QLatin1Char('"'));
    if (ids.size() > 1)
        payments = payments
                || queue.col(QStringLiteral("payload"))
                           .contains(QStringLiteral("\"orderId\":\"") + ids.last().toString()
                                     + QLatin1Char('"'));
    // Every status but "processed" counts as unsent, failed entries included. Entries under the
    // order's ids count whatever their type; the payload match counts only for payments.
    const Expr unsent = queue.col(QStringLiteral("status")).ne(QStringLiteral("processed"))
            && (queue.col(QStringLiteral("client_id")).isIn(ids)
                || (queue.col(QStringLiteral("entity_type")).eq(syncEntityWord(SyncEntity::payment))
                    && payments));
    if (co_await queue.count(unsent) == 0)
        co_return true;
    if (!NetworkMonitor::anyConnection(co_await m_network.activeKinds()))
        co_return false;
    try {
        // Waits for the push under way, then sends what is still waiting.
        co_await m_sync.pushPending();
    } catch (const std::exception &error) {
        qCInfo(lcLoyalty) << "push before the settlement failed:" << error.what();
        co_return false;
    }
    // A push that returns without an error may still have left entries of this order waiting, so
    // the same count is taken again instead of trusting the return.
    co_return co_await queue.count(unsent) == 0;
}

void LoyaltySettlement::defer(const QString &key, const QString &path, const QByteArray &body,
                              const QString &orderId)
{
    // Nothing is returned or thrown when the write cannot be kept; the diagnostics entry with its
    // key is what tells of it.
    if (!m_sync.pendingWrites().add(PendingServerWrite{key, "POST", path, body, orderId}))
        m_diagnostics.add(QStringLiteral("loyalty"), QStringLiteral("error"),
                          QStringLiteral("Loyallıq hesablaşması saxlanmadı"), key);
}

// The texts are taken by value because the coroutine may outlive the caller's temporaries. The two
// pointers must stay valid until it finishes, which holds for locals of a caller that awaits it.
// The answer is written only for `sent`, the refusal text only for `refused`.
QCoro::Task<LoyaltySettled::Step> LoyaltySettlement::call(QString key, QString path,
                                                          QByteArray body, QString orderId,
                                                          bool readyToSend, QJsonValue *answer,
                                                          QString *refusal)
{
    if (!readyToSend) {
        defer(key, path, body, orderId);
        co_return LoyaltySettled::Step::deferred;
    }
    try {
        *answer = co_await m_api.postJsonText(path, body, ApiRequestOptions{.silent = true});
        co_return LoyaltySettled::Step::sent;
    } catch (const ApiException &error) {
        // A refusal returns here and is not kept, as a replay would meet it again. Other errors
        // leave the handler and reach the defer below.
        if (isRefusal(error.status())) {
            *refusal = QStringLiteral("HTTP %1 %2").arg(*error.status()).arg(error.message());
            co_return LoyaltySettled::Step::refused;
        }
        qCInfo(lcLoyalty) << key << "kept for a later push:" << error.what();
    } catch (const std::exception &error) {
        qCInfo(lcLoyalty) << key << "kept for a later push:" << error.what();
    }
    defer(key, path, body, orderId);
    co_return LoyaltySettled::Step::deferred;
}

void LoyaltySettlement::reportRedeemRefused(const QString &orderId, double points,
                                            const QString &details)
{
    const QString message = redeemRefusalMessage(orderId, points);
    m_diagnostics.add(QStringLiteral("loyalty"), QStringLiteral("error"), message, details);
    // The report runs on its own because this method is also called from a refusal hook, which is
    // a plain function and cannot await it.
    startDetached(m_events.paymentError(message, details), "loyalty redeem report");
}

void LoyaltySettlement::reportAwardFailed(const QString &details)
{
    m_diagnostics.add(QStringLiteral("loyalty"), QStringLiteral("warn"), kAwardFailed, details);
}

QCoro::Task<LoyaltySettled> LoyaltySettlement::settle(PaidCartLoyalty paid)
{
    LoyaltySettled settled;
    const bool redeem = paid.redeemedPoints > 0;
    const bool award = paid.flags.enabled && paid.flags.autoAward;
    // With loyalty switched off, a cart with 50 redeemed points still goes on, for the redeem
    // alone; one with 0 points stops here.
    if (paid.customerId.isEmpty() || (!paid.flags.enabled && !redeem))
        co_return settled;

    std::optional<QString> orderId;
    try {
        orderId = co_await paidOrderOf(paid.customerId);
    } catch (const std::exception &error) {
        reportAwardFailed(QString::fromUtf8(error.what()));
        co_return settled;
    }
    if (!orderId)
        co_return settled;
    // Set before the next check, so a payment with nothing to send still names its order while
    // both steps stay `skipped`.
    settled.orderId = orderId;
    if (!redeem && !award)
        co_return settled;

    const std::optional<QString> segment = apiPathSegment(*orderId);
    // Stays false when the queue cannot be read, which makes both calls below wait instead of
    // going out too early.
    bool ready = false;
    try {
        ready = co_await orderKnownToServer(*orderId);
    } catch (const std::exception &error) {
        qCInfo(lcLoyalty) << "queue not readable, the settlement waits:" << error.what();
    }

    if (redeem) {
        QJsonValue answer;
        QString refusal;
        settled.redeem = co_await call(kRedeemKind + QLatin1Char(':') + *orderId, kRedeemPath,
                                       redeemBody(paid.customerId, *orderId, paid.redeemedPoints),
                                       *orderId, ready, &answer, &refusal);
        if (settled.redeem == LoyaltySettled::Step::refused)
            reportRedeemRefused(*orderId, paid.redeemedPoints, refusal);
    }

    // The redeem has finished by now, but its outcome does not matter here: a refused redeem does
    // not hold back the award. The award needs the id as a path segment and stays `skipped`
    // without one, while the redeem carries the id in its body.
    if (award && segment) {
        QJsonValue answer;
        QString refusal;
        settled.award =
                co_await call(kAwardKind + QLatin1Char(':') + *orderId, kAwardPath + *segment,
                              QByteArray(), *orderId, ready, &answer, &refusal);
        if (settled.award == LoyaltySettled::Step::refused)
            reportAwardFailed(refusal);
        else if (settled.award == LoyaltySettled::Step::sent && !readAward(answer, settled))
            reportAwardFailed(
                    QStringLiteral("newBalance: ")
                    + QString::fromUtf8(
                            QJsonDocument(answer.toObject()).toJson(QJsonDocument::Compact)));
    }
    co_return settled;
}
