#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

namespace velmora::pos {

class AppDatabase;

// The guard against printing an order line twice for the same station, kept
// in the local store (printed_batches) across runs: "item|" + scope (trimmed,
// lower case) + "|" + the line's key.
//
// Marking is a claim: the row is inserted with printed_at 0, and whoever got
// the line confirms it after the print succeeded (the row then lives a day) or
// unmarks it after a failure. A claim left by a run that ended between mark and
// print is older than a day, so the next run's cleanup removes it and the line
// prints again instead of never. A store that fails lets the line print
// (fail-open): printing twice is better than not at all.
class PrintLedger
{
public:
    static constexpr qint64 kKeepSeconds = 86400;

    explicit PrintLedger(AppDatabase &database);

    static QString keyFor(const QString &scope, const QString &itemKey);

    // True when the key was not in the ledger and is now (as a claim).
    QCoro::Task<bool> tryMark(QString key);
    // The item keys not printed for the scope yet, each now claimed; the
    // caller confirms or unmarks them once the print is over.
    QCoro::Task<QSet<QString>> filterUnprinted(QString scope, QStringList itemKeys);
    // The print succeeded: the marks hold for a day from now.
    QCoro::Task<> confirm(QString scope, QStringList itemKeys);
    // The print failed: the lines may print again.
    QCoro::Task<> unmark(QString scope, QStringList itemKeys);

private:
    QCoro::Task<> cleanUpOnce();

    AppDatabase &m_database;
    bool m_cleanedUp = false;
};

} // namespace velmora::pos
