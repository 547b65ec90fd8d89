/*
 * Remembers in the printed_batches table which lines went to which station, so that a repeated
 * print request leaves them out. The insert itself is the claim: its row count tells whether this
 * caller got the line, with no lookup before it. filterUnprinted claims a ticket's lines in one
 * transaction, and after the print the caller hands the claimed ones to confirm or unmark. Old
 * rows are removed at most once per object, by whichever claiming call comes first. Database
 * exceptions are logged here and not passed on.
 */
#include "PrintLedger.h"

#include "core/database/AppDatabase.h"

#include <QDateTime>
#include <QLoggingCategory>

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcLedger, "velmora.printer.ledger")

namespace {

// Adds one row for a new key and none for a key already present, so the affected-row count answers
// "was it new?".
const QString kMark =
        QStringLiteral("INSERT OR IGNORE INTO printed_batches (key, printed_at) VALUES (?, ?)");
// Touches existing rows only: confirming a key that has no claim adds nothing.
const QString kConfirm = QStringLiteral("UPDATE printed_batches SET printed_at = ? WHERE key = ?");
// Deletes the row whatever its time, confirmed ones included, so unmark must get only the lines
// claimed for the failed print.
const QString kUnmark = QStringLiteral("DELETE FROM printed_batches WHERE key = ?");
const QString kCleanUp = QStringLiteral("DELETE FROM printed_batches WHERE printed_at < ?");

// A claim's time: far older than a day, so a claim nobody confirmed goes at
// the next run's cleanup.
constexpr qint64 kClaimTime = 0;

QStringList distinct(const QStringList &keys)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &key : keys) {
        if (!seen.contains(key)) {
            seen.insert(key);
            out.append(key);
        }
    }
    return out;
}

} // namespace

PrintLedger::PrintLedger(AppDatabase &database)
    : m_database(database)
{
}

// Scope " Kitchen " and item key "A7" give "item|kitchen|A7"; the item key keeps its case and
// blanks.
QString PrintLedger::keyFor(const QString &scope, const QString &itemKey)
{
    return QStringLiteral("item|") + scope.trimmed().toLower() + QLatin1Char('|') + itemKey;
}

QCoro::Task<> PrintLedger::cleanUpOnce()
{
    if (m_cleanedUp)
        co_return;
    // Raised before the first wait, so a second caller does not start another cleanup. Claims
    // carry time 0 and are always below the cutoff, so a later cleanup would delete this run's
    // open claims too.
    m_cleanedUp = true;
    try {
        const PrintedBatchesTable &batches = m_database.printedBatches();
        const QDateTime cutoff =
                QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - kKeepSeconds);
        co_await batches.deleteWhere(batches.col(QStringLiteral("printed_at")).lt(cutoff));
    } catch (const std::exception &e) {
        qCWarning(lcLedger) << "old print marks not removed:" << e.what();
    }
}

QCoro::Task<bool> PrintLedger::tryMark(QString key)
{
    co_await cleanUpOnce();
    try {
        const int added = co_await m_database.customInsert(kMark, {key, kClaimTime},
                                                           {QStringLiteral("printed_batches")});
        co_return added > 0;
    } catch (const std::exception &e) {
        qCWarning(lcLedger) << "print mark unreadable, printing anyway:" << e.what();
        co_return true;
    }
}

QCoro::Task<QSet<QString>> PrintLedger::filterUnprinted(QString scope, QStringList itemKeys)
{
    // Every claim of one ticket in one commit: the claims must be durable
    // before the ticket prints, and each commit waits for the disk.
    const QStringList keys = distinct(itemKeys);
    const bool cleanUp = !m_cleanedUp;
    m_cleanedUp = true;
    const qint64 cutoff = QDateTime::currentSecsSinceEpoch() - kKeepSeconds;
    try {
        co_return co_await m_database.transaction([keys, scope, cleanUp, cutoff](Session &s) {
            if (cleanUp) {
                // Caught separately, so a failed cleanup does not keep the lines from being
                // claimed.
                try {
                    s.write(kCleanUp, {cutoff});
                } catch (const std::exception &e) {
                    qCWarning(lcLedger) << "old print marks not removed:" << e.what();
                }
            }
            QSet<QString> unprinted;
            for (const QString &itemKey : keys) {
                if (s.write(kMark, {keyFor(scope, itemKey), kClaimTime}) > 0)
                    unprinted.insert(itemKey);
            }
            if (!unprinted.isEmpty())
                s.markUpdated(QStringLiteral("printed_batches"));
            return unprinted;
        });
    } catch (const std::exception &e) {
        qCWarning(lcLedger) << "print marks unreadable, printing anyway:" << e.what();
    }
    // Reached only after a failed transaction: every distinct key counts as unprinted.
    co_return QSet<QString>(keys.cbegin(), keys.cend());
}

// If this write fails, the claims keep time 0: they still block the lines now, but the next run's
// cleanup removes them.
QCoro::Task<> PrintLedger::confirm(QString scope, QStringList itemKeys)
{
    const QStringList keys = distinct(itemKeys);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    try {
        co_await m_database.transaction([keys, scope, now](Session &s) {
            for (const QString &itemKey : keys)
                s.write(kConfirm, {now, keyFor(scope, itemKey)});
        });
    } catch (const std::exception &e) {
        qCWarning(lcLedger) << "print marks not confirmed:" << e.what();
    }
}

QCoro::Task<> PrintLedger::unmark(QString scope, QStringList itemKeys)
{
    const QStringList keys = distinct(itemKeys);
    try {
        co_await m_database.transaction([keys, scope](Session &s) {
            for (const QString &itemKey : keys)
                s.write(kUnmark, {keyFor(scope, itemKey)});
        });
    } catch (const std::exception &e) {
        qCWarning(lcLedger) << "print marks not removed:" << e.what();
    }
}

} // namespace velmora::pos
