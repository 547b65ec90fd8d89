/*
 * Settles the points of a paid order with the server: takes off the redeemed ones and asks for the
 * award. `recordIn` stores each call as a pending row with its own idempotency key, and
 * `sendPending` passes the pending rows to `send`, which marks them sent or refused or leaves them
 * pending. `settle` does this for a customer's latest paid order and tells what became of each
 * call; a finished sync cycle sends what is left. Rows wait while their order has unsent queue
 * entries. `m_settling` and `m_answers` carry replies from `send` back to `settle`.
 */
#include "core/loyalty/LoyaltySettlement.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/async/Detached.h"
#include "platform/connectivity/NetworkMonitor.h"
#include "core/database/AppDatabase.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/OrderQueueEntries.h"
#include "core/sync/PendingServerWrites.h"
#include "core/sync/SyncService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUuid>

#include <cmath>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcLoyalty, "velmora.checkout.loyalty")

namespace {

// The kinds of the kept writes an earlier release left in the pending server
// writes: still replayed there, and their refusals reported the same way.
const QString kRedeemKind = QStringLiteral("loyaltyRedeem");
const QString kAwardKind = QStringLiteral("loyaltyAward");

// The first two texts are a row's kind and the start of its id, the other three its status. They
// are stored in the database, so changing one would leave rows already there unmatched.
const QString kRedeemCall = QStringLiteral("redeem");
const QString kAwardCall = QStringLiteral("award");
const QString kCallPending = QStringLiteral("pending");
const QString kCallSent = QStringLiteral("sent");
const QString kCallRefused = QStringLiteral("refused");
const QString kAwardFailed = QStringLiteral("Bal hesablanmadı (offline və ya server xətası)");

// A refusal the server would give again. 401 (signed out), 408 and 429 (try
// later) are not refusals of the call itself.
bool isRefusal(const std::optional<int> &status)
{
    // So 400, 404 and 422 are refusals, while 500 or no status at all is not. `send` closes a
    // refused row for good and keeps the others pending, so a wrong answer here either loses a
    // call or repeats it without end.
    return status && *status >= 400 && *status < 500 && *status != 401 && *status != 408
            && *status != 429;
}

QString wholeNumber(double value)
{
    return QString::number(std::round(value), 'f', 0);
}

// A value of the answer as the server wrote it.
QString asSent(const QJsonValue &value)
{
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
    , m_sending([this] { return sendPendingOnce(); })
{
    m_sync.pendingWrites().setRefusalHook(
            kRedeemKind, [this](const PendingServerWrite &write, int status, const QString &) {
                // The points are read back from the stored request body; one that does not parse
                // gives 0 in the message.
                const QJsonObject body = QJsonDocument::fromJson(write.body).object();
                reportRedeemRefused(write.id(), body.value(QStringLiteral("points")).toDouble(),
                                    QStringLiteral("HTTP %1").arg(status));
            });
    m_sync.pendingWrites().setRefusalHook(
            kAwardKind, [this](const PendingServerWrite &, int status, const QString &) {
                reportAwardFailed(QStringLiteral("HTTP %1").arg(status));
            });
    // A cycle that reached the server has pushed the entries the pending
    // settlements wait for; the first one after a restart sends what the
    // terminal owed when it stopped.
    QObject::connect(&m_sync, &SyncStatusSource::statusChanged, &m_listener,
                     [this](const SyncProgress &progress) {
                         // An idle status without a `lastSyncAt` does not count as such a cycle
                         // and sends nothing.
                         if (progress.status == SyncStatus::idle && progress.lastSyncAt)
                             startDetached(sendPending(), "loyalty settlement");
                     });
}

// Writes through the caller's `session`, so the rows are kept or rolled back together with the
// rest of that transaction. Returns true only when rows were added.
bool LoyaltySettlement::recordIn(Session &session, const AppDatabase &db, const QString &orderId,
                                 const PaidCartLoyalty &paid)
{
    // The two calls are decided apart. Points already given as a discount must be taken off even
    // when the programme is switched off, while an award needs both flags.
    const bool redeem = paid.redeemedPoints > 0;
    // The order's id is one segment of the award's path, or no award is sent.
    const bool award =
            paid.flags.enabled && paid.flags.autoAward && apiPathSegment(orderId).has_value();
    if (paid.customerId.isEmpty() || (!redeem && !award))
        return false;
    // An order that has rows gets no more, so `settle` can call this again for an order already
    // recorded without a second redeem under a new key.
    const LoyaltySettlementsTable &rows = db.loyaltySettlements();
    if (rows.count(session, rows.col(QStringLiteral("order_id")).eq(orderId)) > 0)
        return false;
    // One key per settlement; each call names its kind after it.
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    for (const QString &kind : {kRedeemCall, kAwardCall}) {
        if ((kind == kRedeemCall && !redeem) || (kind == kAwardCall && !award))
            continue;
        // The id joins kind and order, as in "redeem:" and the order's id, and `settle` builds it
        // again to find the answer. The two keys share one UUID but end in the kind, so redeem and
        // award do not pass for the same call. An award row stores 0 points, since its request
        // sends none.
        rows.insert(session,
                    LoyaltySettlementsCompanion::insert(
                            kind + QLatin1Char(':') + orderId, kind, orderId, paid.customerId,
                            key + QLatin1Char('-') + kind,
                            {.points = kind == kRedeemCall ? paid.redeemedPoints : 0.0}));
    }
    return true;
}

QByteArray LoyaltySettlement::redeemBody(const QString &customerId, const QString &orderId,
                                         double points)
{
    return QJsonDocument(QJsonObject{{"customerId", customerId},
                                     {"orderId", orderId},
                                     {"points", points}})
            .toJson(QJsonDocument::Compact);
}

// False only for a "newBalance" that is there but is not a number, null included. A reply without
// an award object or without a balance is accepted and leaves `into` as it was.
bool LoyaltySettlement::readAward(const QJsonValue &answer, LoyaltySettled &into)
{
    const QJsonValue data = answer.toObject().value(QStringLiteral("data"));
    if (!data.isObject())
        return true;
    const QJsonObject award = data.toObject();
    const QJsonValue balance = award.value(QStringLiteral("newBalance"));
    if (balance.isUndefined())
        return true;
    if (!balance.isDouble())
        return false;
    into.newBalance = balance.toDouble();
    into.pointsAwarded = asSent(award.value(QStringLiteral("pointsAwarded")));
    return true;
}

// Looks in the terminal's own database for the customer's PAID order with the latest opening time;
// `settle` takes that as the order to settle.
QCoro::Task<std::optional<QString>> LoyaltySettlement::paidOrderOf(QString customerId)
{
    const OrdersTable &orders = m_db.orders();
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

QCoro::Task<bool> LoyaltySettlement::waitsForQueue(QString orderId)
{
    // A settlement sent before the order's entries, its payments and its line
    // changes reach the server is refused as for an unpaid order, or counted
    // on the wrong amount.
    co_return co_await orderHasUnsentQueueEntries(m_db, orderId);
}

QCoro::Task<bool> LoyaltySettlement::orderKnownToServer(QString orderId)
{
    // No unsent entries is taken to mean that the server has the order, so the network is not
    // looked at.
    if (!co_await waitsForQueue(orderId))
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
    // Looked up again, because a push that did not throw may still have left entries of this order
    // waiting.
    co_return !co_await waitsForQueue(orderId);
}

// Both `settle` and the sync listener send through here. Failures are logged and not passed on:
// rows not yet sent stay pending, and the listener's detached start has no caller to handle an
// exception.
QCoro::Task<> LoyaltySettlement::sendPending()
{
    try {
        co_await m_sending.run();
    } catch (const std::exception &error) {
        qCWarning(lcLoyalty) << "pending loyalty settlements not sent:" << error.what();
    }
}

QCoro::Task<> LoyaltySettlement::sendPendingOnce()
{
    const LoyaltySettlementsTable &table = m_db.loyaltySettlements();
    // Oldest first, and by rowid when the creation times are equal. `recordIn` inserts the redeem
    // before the award, so the redeem of an order is also sent first.
    const QList<LoyaltySettlementRow> pending = co_await table.select(Query{
            .where = table.col(QStringLiteral("status")).eq(kCallPending),
            .orderBy = {table.col(QStringLiteral("created_at")).asc(),
                        OrderTerm{StatementSql::quoted(table.aliasedName())
                                          + QStringLiteral(".rowid"),
                                  false}},
    });
    if (pending.isEmpty())
        co_return;
    if (!NetworkMonitor::anyConnection(co_await m_network.activeKinds()))
        co_return;
    for (const LoyaltySettlementRow &row : pending) {
        // Passes over only this order's rows; those of other orders may be ready to go.
        if (co_await waitsForQueue(row.orderId()))
            continue;
        // False means a failure that is no refusal, such as a lost connection. The pass ends
        // there, and the remaining rows stay pending for the next one.
        if (!co_await send(row))
            co_return;
    }
}

// Sends one row and stores the outcome. True lets the pass go on to the next row, also after a
// refusal or when the outcome could not be stored; false means the row stays pending and the pass
// should stop. The row is taken by value so that it lives through the suspensions.
QCoro::Task<bool> LoyaltySettlement::send(LoyaltySettlementRow row)
{
    const bool redeem = row.kind() == kRedeemCall;
    const std::optional<QString> segment = apiPathSegment(row.orderId());
    if (!redeem && !segment) // not stored so; a row from elsewhere is left alone
        co_return true;
    // The key comes from the row and is the same on each attempt, so a repeat after a lost reply
    // can be recognised as the same call and not take or award the points twice.
    const ApiRequestOptions options{.silent = true, .idempotencyKey = row.idempotencyKey()};
    QString outcome = kCallSent;
    QString refusal;
    try {
        QJsonValue answer;
        if (redeem)
            answer = co_await m_api.postJsonText(
                    kRedeemPath, redeemBody(row.customerId(), row.orderId(), row.points()),
                    options);
        else
            answer = co_await m_api.postJsonText(kAwardPath + *segment, QByteArray(), options);
        // Kept only while `settle` waits for this order. Answers to rows sent by a sync cycle have
        // no one to take them out, and `m_answers` would grow with each of them.
        if (m_settling.contains(row.orderId()))
            m_answers.insert(row.id(), answer);
    } catch (const ApiException &error) {
        if (!isRefusal(error.status())) {
            qCInfo(lcLoyalty) << row.id() << "kept for a later cycle:" << error.what();
            co_return false;
        }
        outcome = kCallRefused;
        // The status can be read here, since `isRefusal` is true only when there is one.
        refusal = QStringLiteral("HTTP %1 %2").arg(*error.status()).arg(error.message());
    } catch (const std::exception &error) {
        qCInfo(lcLoyalty) << row.id() << "kept for a later cycle:" << error.what();
        co_return false;
    }
    // In a try of its own, because the server has already answered: a failed write must not be
    // taken for a failed send and end the pass.
    try {
        const LoyaltySettlementsTable &table = m_db.loyaltySettlements();
        co_await table.update(LoyaltySettlementsCompanion{.status = outcome},
                              table.col(QStringLiteral("id")).eq(row.id()));
    } catch (const std::exception &error) {
        // Sent again later under the same key: the server answers as before.
        qCWarning(lcLoyalty) << row.id() << "sent, but not noted:" << error.what();
    }
    if (outcome == kCallRefused) {
        if (redeem)
            reportRedeemRefused(row.orderId(), row.points(), refusal);
        else
            reportAwardFailed(refusal);
    }
    co_return true;
}

// Goes to the diagnostics log as an error and also out as a payment error event, because the
// customer had the discount while the balance stayed the same. The event is started detached, so
// sending it does not hold up the settlement.
void LoyaltySettlement::reportRedeemRefused(const QString &orderId, double points,
                                            const QString &details)
{
    const QString message = redeemRefusalMessage(orderId, points);
    m_diagnostics.add(QStringLiteral("loyalty"), QStringLiteral("error"), message, details);
    startDetached(m_events.paymentError(message, details), "loyalty redeem report");
}

// A missed award goes only to the diagnostics log, as a warning, and no event is sent.
void LoyaltySettlement::reportAwardFailed(const QString &details)
{
    m_diagnostics.add(QStringLiteral("loyalty"), QStringLiteral("warn"), kAwardFailed, details);
}

namespace {

// Reads the outcome of one call from the order's rows. No row of that kind means the call was not
// due and gives skipped; a row neither sent nor refused, as a pending one, gives deferred.
// `recordIn` stores at most one row of a kind for an order, so the first match decides.
LoyaltySettled::Step settlementStep(const QList<LoyaltySettlementRow> &rows, const QString &kind)
{
    for (const LoyaltySettlementRow &row : rows) {
        if (row.kind() != kind)
            continue;
        if (row.status() == kCallSent)
            return LoyaltySettled::Step::sent;
        if (row.status() == kCallRefused)
            return LoyaltySettled::Step::refused;
        return LoyaltySettled::Step::deferred;
    }
    return LoyaltySettled::Step::skipped;
}

} // namespace

// Stores the settlement if that has not been done, tries to send it at once, and tells how far
// each call got. Database and queue failures are caught and logged on the way, so the caller gets
// a result with the steps known so far, and rows still pending go out with a later cycle.
QCoro::Task<LoyaltySettled> LoyaltySettlement::settle(PaidCartLoyalty paid)
{
    LoyaltySettled settled;
    const bool redeem = paid.redeemedPoints > 0;
    if (paid.customerId.isEmpty() || (!paid.flags.enabled && !redeem))
        co_return settled;

    const LoyaltySettlementsTable &table = m_db.loyaltySettlements();
    QList<LoyaltySettlementRow> rows;
    try {
        const std::optional<QString> orderId = co_await paidOrderOf(paid.customerId);
        if (!orderId)
            co_return settled;
        // Set before the rows are stored, so the result names the order even when storing them
        // fails below.
        settled.orderId = orderId;
        // Stored with the payment; a payment recorded without it stores it now.
        co_await m_db.transaction(
                [this, orderId, paid](Session &s) { return recordIn(s, m_db, *orderId, paid); });
        // Read from the table whatever `recordIn` returned, since it returns false for an order
        // whose rows were stored earlier.
        rows = co_await table.select(
                Query{.where = table.col(QStringLiteral("order_id")).eq(*orderId)});
    } catch (const std::exception &error) {
        m_diagnostics.add(QStringLiteral("loyalty"), QStringLiteral("error"),
                          QStringLiteral("Loyallıq hesablaşması saxlanmadı"),
                          QString::fromUtf8(error.what()));
        co_return settled;
    }
    // No rows means that neither a redeem nor an award was due for this order.
    if (rows.isEmpty())
        co_return settled;

    // Stays false when the queue cannot be read; nothing is sent then, and the steps follow from
    // the rows as they stand.
    bool ready = false;
    try {
        ready = co_await orderKnownToServer(*settled.orderId);
    } catch (const std::exception &error) {
        qCInfo(lcLoyalty) << "queue not readable, the settlement waits:" << error.what();
    }
    if (ready) {
        // The order must be in the set before `sendPending` starts, or `send` drops the answer.
        // `sendPending` catches what derives from `std::exception`, so such a failure does not
        // skip the removal.
        m_settling.insert(*settled.orderId);
        co_await sendPending();
        m_settling.remove(*settled.orderId);
        try {
            // `send` changes the status in the database and not in `rows`, so they are read again.
            // If that fails the earlier rows are used, and a call that was sent may still be told
            // as deferred.
            rows = co_await table.select(
                    Query{.where = table.col(QStringLiteral("order_id")).eq(*settled.orderId)});
        } catch (const std::exception &error) {
            qCWarning(lcLoyalty) << "settlement not read back:" << error.what();
        }
    }
    settled.redeem = settlementStep(rows, kRedeemCall);
    settled.award = settlementStep(rows, kAwardCall);
    const QString awardId = kAwardCall + QLatin1Char(':') + *settled.orderId;
    // Taken out and not only read, so the map keeps nothing of this order; the redeem's answer is
    // dropped unread.
    const std::optional<QJsonValue> answer =
            m_answers.contains(awardId) ? std::optional(m_answers.take(awardId)) : std::nullopt;
    m_answers.remove(kRedeemCall + QLatin1Char(':') + *settled.orderId);
    // An award that a sync cycle sent earlier has no answer here: it counts as sent, with no
    // balance or points in the result. A balance that is not a number is reported, but the step
    // remains sent.
    if (settled.award == LoyaltySettled::Step::sent && answer && !readAward(*answer, settled))
        reportAwardFailed(
                QStringLiteral("newBalance: ")
                + QString::fromUtf8(
                        QJsonDocument(answer->toObject()).toJson(QJsonDocument::Compact)));
    co_return settled;
}

} // namespace velmora::pos
