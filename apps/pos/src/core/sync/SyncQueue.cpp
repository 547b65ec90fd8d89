// The outgoing queue of SyncService: adding entries, the immediate push, and
// one batch sent to the server with its answer written back.
#include "core/sync/SyncService.h"

#include "core/api/ApiClient.h"
#include "core/async/Detached.h"
#include "core/async/SerialGate.h"
#include "core/connectivity/NetworkMonitor.h"
#include "core/database/AppDatabase.h"
#include "core/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/ParkedEntries.h"
#include "core/sync/ProcessedEntries.h"
#include "core/sync/SyncPush.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSync)

namespace {
const QString kParkedMessage = QStringLiteral("Sinxron qeydi serverdə 15 dəfə rədd edildi");
const QString kRefusedMessage = QStringLiteral("Server sinxron qeydini qəbul etmədi");
const QString kUnreadablePayload = QStringLiteral("the stored payload is not a JSON object");
} // namespace

QCoro::Task<> SyncService::enqueue(QString clientId, SyncEntity entity, SyncOperation operation,
                                   SyncJson payload)
{
    co_await m_db.transaction([this, clientId, entity, operation, payload](Session &s) {
        enqueueIn(s, clientId, entity, operation, payload);
    });
    co_await entriesQueued();
}

qint64 SyncService::enqueueIn(Session &session, const QString &clientId, SyncEntity entity,
                              SyncOperation operation, const SyncJson &payload) const
{
    return m_db.syncQueue().insert(session,
                                   SyncQueueCompanion::insert(clientId, syncEntityWord(entity),
                                                              syncOperationWord(operation),
                                                              QString::fromUtf8(payload.bytes())));
}

QCoro::Task<> SyncService::entriesQueued()
{
    try {
        if (co_await online())
            startDetached(pushNow(), "sync push");
        else
            co_await emitStatusOfTheMoment();
    } catch (const std::exception &error) {
        // The entries are stored; the next cycle sends them.
        qCWarning(lcSync) << "after queueing:" << error.what();
    }
}

QCoro::Task<int> SyncService::sendParkedAgain()
{
    const int requeued = co_await ParkedEntries::requeue(m_db);
    qCInfo(lcSync) << requeued << "parked entries sent again by hand";
    co_await entriesQueued();
    co_return requeued;
}

QCoro::Task<> SyncService::pushNow()
{
    if (m_disposed)
        co_return;
    // Entries queued while an immediate push runs go with one more right
    // after it, not with the next cycle (15 s later).
    if (m_pushing->isBusy()) {
        m_pushAgain = true;
        co_return;
    }
    const auto turn = co_await m_pushing->enter();
    QPointer<SyncService> self(this);
    do {
        m_pushAgain = false;
        co_await pushOnce();
    } while (self && !m_disposed && m_pushAgain);
}

QCoro::Task<> SyncService::pushOnce()
{
    try {
        if (!co_await signedIn())
            co_return;
        if (!co_await online()) {
            if (mayHandOver())
                co_await m_lan.syncViaLan();
            co_return;
        }
        bool unreachable = false;
        try {
            co_await pushBatch();
        } catch (const ApiException &error) {
            if (!SyncPush::isUnreachable(error) || !mayHandOver())
                throw;
            unreachable = true;
        }
        if (unreachable)
            co_await m_lan.syncViaLan();
        co_await emitStatusOfTheMoment();
    } catch (const std::exception &error) {
        // The entries stay as they were and go out with a later push.
        qCWarning(lcSync) << "immediate push failed:" << error.what();
    }
}

QCoro::Task<int> SyncService::pushPending()
{
    const auto turn = co_await m_pushing->enter();
    co_return (co_await pushBatch()).sent;
}

QCoro::Task<SyncService::PushedBatch> SyncService::pushBatch()
{
    PushInFlight::Scope flight(m_inFlight);
    QList<SyncQueueEntity> batch = co_await sendableBatch();
    if (batch.isEmpty()) {
        flight.holds(batch);
        co_return PushedBatch{};
    }
    const QString deviceId = co_await getDeviceId();
    const qsizetype selected = batch.size();
    const bool oneWrite = SyncPush::body(deviceId, batch.first(1)).size() <= kOneWritePushBytes;
    batch = batch.first(
            SyncPush::rowsWithin(deviceId, batch, oneWrite ? kOneWritePushBytes : kMaxPushBytes));
    flight.holds(batch);
    co_await sendSplittingRefusals(deviceId, batch);
    co_return PushedBatch{int(batch.size()), selected == kBatchSize || batch.size() < selected};
}

// The halves go out one after the other, each settled (split further, parked)
// before the next is sent, so the server still sees the entries in queue
// order, less the refused ones. A failure worth repeating ends the push there:
// nothing behind it overtakes it. So does an answer that is not the server's
// word about the entries (a captive portal's page answered 200, an empty or
// cut body, JSON of another shape): it parks nothing.
QCoro::Task<> SyncService::sendSplittingRefusals(QString deviceId, QList<SyncQueueEntity> rows)
{
    std::optional<QJsonValue> answer;
    QString refusal;
    try {
        answer = co_await m_api.postJsonText(QStringLiteral("/sync/push"),
                                             SyncPush::body(deviceId, rows),
                                             ApiRequestOptions{.silent = true});
    } catch (const ApiException &error) {
        if (!SyncPush::isWholeRefusal(error))
            throw;
        refusal = SyncPush::refusalReason(error);
    }
    if (answer) {
        SyncPush::Answer read = SyncPush::readAnswer(*answer, rows);
        // An entry the answer left out waits for the next cycle, as a refused one does.
        if (read.outcomes.size() < rows.size())
            m_refusedInPush = true;
        co_await applyAnswer(std::move(read));
        co_return;
    }
    m_refusedInPush = true;
    qCWarning(lcSync) << "push of" << rows.size() << "entries refused as a whole:" << refusal;
    if (rows.size() == 1) {
        co_await parkRefused(rows.first(), refusal);
        co_return;
    }
    const qsizetype half = rows.size() / 2;
    co_await sendSplittingRefusals(deviceId, rows.first(half));
    co_await sendSplittingRefusals(deviceId, rows.sliced(half));
}

QCoro::Task<> SyncService::parkRefused(SyncQueueEntity row, QString reason)
{
    const SyncQueueTable &queue = m_db.syncQueue();
    co_await m_db.transaction([queue, row, reason](Session &s) {
        queue.update(s,
                     SyncQueueCompanion{.status = QStringLiteral("failed"),
                                        .retryCount = qint64(kMaxRefusals),
                                        .errorMessage = reason},
                     queue.col(QStringLiteral("id")).eq(row.id()));
    });
    reportParked(kRefusedMessage, row, reason);
}

QCoro::Task<QList<SyncQueueEntity>> SyncService::sendableBatch()
{
    QList<SyncQueueEntity> batch = co_await m_db.getPendingSyncItems();
    QList<SyncQueueEntity> unreadable;
    for (qsizetype i = batch.size() - 1; i >= 0; --i) {
        if (!SyncPush::isObjectText(batch.at(i).payload()))
            unreadable.prepend(batch.takeAt(i));
    }
    if (unreadable.isEmpty())
        co_return batch;
    // Such an entry would fail every push, and every entry behind it would
    // wait forever: it is parked at once, never sent.
    const SyncQueueTable &queue = m_db.syncQueue();
    co_await m_db.transaction([queue, unreadable](Session &s) {
        for (const SyncQueueEntity &row : unreadable)
            queue.update(s,
                         SyncQueueCompanion{.status = QStringLiteral("failed"),
                                            .retryCount = qint64(kMaxRefusals),
                                            .errorMessage = kUnreadablePayload},
                         queue.col(QStringLiteral("id")).eq(row.id()));
    });
    for (const SyncQueueEntity &row : unreadable) {
        const QString details = row.entityType() + QLatin1Char(' ') + row.clientId();
        qCWarning(lcSync) << "entry not sent," << kUnreadablePayload << details;
        m_diagnostics.add(QStringLiteral("sync"), QStringLiteral("error"),
                          QStringLiteral("A queued change cannot be read and is not sent"),
                          details);
    }
    co_return batch;
}

QCoro::Task<> SyncService::applyAnswer(SyncPush::Answer read)
{
    const QList<SyncPush::Outcome> outcomes = read.outcomes;
    const QDateTime at = now();
    if (!outcomes.isEmpty()) {
        // One answer, one transaction: after a crash it is there whole or not at all.
        const SyncQueueTable &queue = m_db.syncQueue();
        const OrdersTable &orders = m_db.orders();
        // The removal reads the whole history: once a day is enough to keep it bounded.
        const bool removeExpired =
                !m_expiredRemovedAt || m_expiredRemovedAt->secsTo(at) >= 24 * 60 * 60;
        const AppDatabase &db = m_db;
        const int removed = co_await m_db.transaction([&db, queue, orders, outcomes, at,
                                                       removeExpired](Session &s) {
            const QString order = syncEntityWord(SyncEntity::order);
            for (const SyncPush::Outcome &outcome : outcomes) {
                const Expr thisRow = queue.col(QStringLiteral("id")).eq(outcome.row.id());
                if (!outcome.accepted) {
                    queue.update(s,
                                 SyncQueueCompanion{.status = QStringLiteral("failed"),
                                                    .retryCount = outcome.row.retryCount() + 1,
                                                    .errorMessage = outcome.error},
                                 thisRow);
                    continue;
                }
                queue.update(s,
                             SyncQueueCompanion{.status = QStringLiteral("processed"),
                                                .processedAt = at},
                             thisRow);
                if (outcome.row.entityType() == order && outcome.serverId)
                    orders.update(s,
                                  OrdersCompanion{.serverId = *outcome.serverId,
                                                  .isSynced = true,
                                                  .syncedAt = at},
                                  orders.col(QStringLiteral("id")).eq(outcome.row.clientId()));
            }
            return removeExpired ? ProcessedEntries::removeExpired(s, db, at) : 0;
        });
        if (removeExpired) {
            m_expiredRemovedAt = at;
            if (removed > 0)
                qCInfo(lcSync) << removed << "processed entries past keeping removed";
        }
    }
    for (const SyncPush::Outcome &outcome : outcomes) {
        if (!outcome.accepted)
            m_refusedInPush = true;
        if (!outcome.accepted && outcome.row.retryCount() + 1 == kMaxRefusals)
            reportParked(kParkedMessage, outcome.row, outcome.error);
    }
    if (read.malformed)
        throw DataFormatError(read.malformed->toStdString());
}

void SyncService::reportParked(const QString &message, const SyncQueueEntity &row,
                               const std::optional<QString> &error)
{
    const QString details =
            QStringLiteral("%1 %2: %3")
                    .arg(row.entityType(), row.clientId(), error.value_or(QString()));
    qCWarning(lcSync) << "entry parked:" << message << details;
    m_diagnostics.add(QStringLiteral("sync"), QStringLiteral("error"), message, details);
    startDetached(m_events.syncError(message, details), "sync error report");
}
