/*
 * Lists the queue entries that were refused too often to be pushed again, puts them back in the
 * queue, and guards a manager's request to send them again. Listing and requeueing pick their rows
 * by the same condition, so what is shown is what a requeue would take at that moment. Failures
 * while listing or sending again are logged and returned as values, whereas those of requeue()
 * reach its caller.
 */
#include "core/sync/ParkedEntries.h"

#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/sync/SyncService.h"
#include "platform/i18n/keys/st.h"

#include <QLoggingCategory>

using namespace velmora::platform;

namespace velmora::pos {

Q_DECLARE_LOGGING_CATEGORY(lcSync)

namespace ParkedEntries {

namespace {

// The rows that are parked: refused as often as the push allows.
Expr parkedRows(const SyncQueueTable &queue)
{
    // A failed entry with fewer refusals is not parked, so both conditions are needed.
    return queue.col(QStringLiteral("status")).eq(QStringLiteral("failed"))
            && queue.col(QStringLiteral("retry_count")).ge(SyncService::kMaxRefusals);
}

} // namespace

// No value means the read failed; an empty list means nothing is parked.
QCoro::Task<std::optional<QList<ParkedEntry>>> list(AppDatabase &db)
{
    const SyncQueueTable &queue = db.syncQueue();
    QList<SyncQueueEntity> rows;
    try {
        rows = co_await queue.select(Query{
                .where = parkedRows(queue),
                .orderBy = {queue.col(QStringLiteral("created_at")).asc(),
                            queue.col(QStringLiteral("id")).asc()},
        });
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "parked entries not read:" << error.what();
        co_return std::nullopt;
    }
    QList<ParkedEntry> entries;
    for (const SyncQueueEntity &row : rows)
        entries << ParkedEntry{row.id(),         row.clientId(),
                               row.entityType(), row.operation(),
                               row.createdAt(),  row.errorMessage().value_or(QString())};
    co_return entries;
}

// Status and refusal count change together in one transaction: a row made pending with its old
// count would be parked again at its next refusal.
QCoro::Task<int> requeue(AppDatabase &db)
{
    const SyncQueueTable &queue = db.syncQueue();
    co_return co_await db.transaction([queue](Session &s) {
        return queue.update(
                s, SyncQueueCompanion{.status = QStringLiteral("pending"), .retryCount = qint64(0)},
                parkedRows(queue));
    });
}

// A missing permission check counts as a refusal. The check runs once, before anything is sent.
QCoro::Task<Result<int>> sendAgainAsManager(SyncService &sync, std::function<bool()> mayManage)
{
    if (!mayManage || !mayManage())
        co_return Failure{FailureKind::refused, t(tr::stParkedNotAllowed)};
    try {
        // Awaited inside the try, so that an exception from the sending becomes a Failure here.
        co_return co_await sync.sendParkedAgain();
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "parked entries not sent again:" << error.what();
        co_return Failure{FailureKind::unexpected, t(tr::stParkedFailed)};
    }
}

// Changes when either the version or the address does.
QString runMark(const QString &programVersion, const QString &serverAddress)
{
    return programVersion + QLatin1Char(' ') + serverAddress;
}

} // namespace ParkedEntries

} // namespace velmora::pos
