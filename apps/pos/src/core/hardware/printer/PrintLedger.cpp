#include "PrintLedger.h"

#include "core/database/AppDatabase.h"

#include <QDateTime>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLedger, "velmora.printer.ledger")

namespace {

const QString kMark =
        QStringLiteral("INSERT OR IGNORE INTO printed_batches (key, printed_at) VALUES (?, ?)");
const QString kConfirm = QStringLiteral("UPDATE printed_batches SET printed_at = ? WHERE key = ?");
const QString kUnmark = QStringLiteral("DELETE FROM printed_batches WHERE key = ?");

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

QString PrintLedger::keyFor(const QString &scope, const QString &itemKey)
{
    return QStringLiteral("item|") + scope.trimmed().toLower() + QLatin1Char('|') + itemKey;
}

QCoro::Task<> PrintLedger::cleanUpOnce()
{
    if (m_cleanedUp)
        co_return;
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
    QSet<QString> unprinted;
    for (const QString &itemKey : distinct(itemKeys)) {
        if (co_await tryMark(keyFor(scope, itemKey)))
            unprinted.insert(itemKey);
    }
    co_return unprinted;
}

QCoro::Task<> PrintLedger::confirm(QString scope, QStringList itemKeys)
{
    for (const QString &itemKey : distinct(itemKeys)) {
        try {
            co_await m_database.customStatement(
                    kConfirm, {QDateTime::currentSecsSinceEpoch(), keyFor(scope, itemKey)});
        } catch (const std::exception &e) {
            qCWarning(lcLedger) << "print mark not confirmed:" << e.what();
        }
    }
}

QCoro::Task<> PrintLedger::unmark(QString scope, QStringList itemKeys)
{
    for (const QString &itemKey : distinct(itemKeys)) {
        try {
            co_await m_database.customStatement(kUnmark, {keyFor(scope, itemKey)});
        } catch (const std::exception &e) {
            qCWarning(lcLedger) << "print mark not removed:" << e.what();
        }
    }
}
