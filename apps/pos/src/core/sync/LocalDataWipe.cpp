/*
 * Empties the local store once nothing is left to send. One sync cycle runs first, then a single
 * transaction counts what is unsent and wipes only at zero, and the sync service drops what it
 * knew of the server last, after the wipe has committed.
 */
#include "core/sync/LocalDataWipe.h"

#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/sync/PendingServerWrites.h"
#include "core/sync/SyncService.h"
#include "platform/i18n/keys/set.h"

#include <QLoggingCategory>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcLocalWipe, "velmora.sync.wipe")

QCoro::Task<Result<>> wipeLocalData(SyncService &sync, AppDatabase &db)
{
    co_await sync.syncNow();
    // Taken from the sync service before the transaction and handed in by value, since these
    // writes are not counted from a table.
    const int unsentWrites = static_cast<int>(sync.pendingWrites().entries().size());
    int unsent = 0;
    try {
        unsent = co_await db.transaction([&db, unsentWrites](Session &s) {
            const SyncQueueTable &queue = db.syncQueue();
            // Parked rows count too: they wait for a manager's "send again",
            // and a wipe would drop those sales without a word.
            const int rows = queue.count(
                    s,
                    queue.col(QStringLiteral("status"))
                            .isIn({QStringLiteral("pending"), QStringLiteral("failed")}));
            // Loyalty points a paid cart still owes the server are unsent too.
            const LoyaltySettlementsTable &loyalty = db.loyaltySettlements();
            const int settlements = loyalty.count(
                    s, loyalty.col(QStringLiteral("status")).eq(QStringLiteral("pending")));
            // Any remainder leaves the tables untouched: 2 queue rows, 1 settlement and 0 server
            // writes return 3, the number the refusal names.
            if (rows + settlements + unsentWrites > 0)
                return rows + settlements + unsentWrites;
            db.wipeAll(s);
            return 0;
        });
    } catch (const std::exception &error) {
        qCWarning(lcLocalWipe) << "local data not wiped:" << error.what();
        co_return Failure{FailureKind::unexpected, t(tr::setWipeDbFailed)};
    }
    if (unsent > 0) {
        qCInfo(lcLocalWipe) << "local data not wiped:" << unsent << "changes not sent yet";
        co_return Failure{FailureKind::refused, t(tr::setWipeDbUnsent).arg(unsent)};
    }
    // Reached only after a committed wipe; both failures return earlier and keep the server state.
    sync.forgetServerState();
    co_return Result<>{};
}

} // namespace velmora::pos
