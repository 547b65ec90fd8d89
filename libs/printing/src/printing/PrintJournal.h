#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFutureWatcher>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace velmora::printing {

// The order lines a kitchen ticket printed, under the duplicate-print
// guard's scope (its station title), so that a failed ticket printed later
// can be confirmed as the send itself would have.
struct PrintTicketLines
{
    QString orderId;
    QString ledgerScope;
    QStringList lineKeys;

    bool operator==(const PrintTicketLines &) const = default;
};

// One print that went through the print dispatch.
struct PrintJob
{
    QString id; // microseconds since 1970 at recording, "-", sequence number of this run
    QString target;
    QString label;
    QByteArray bytes; // exactly what was sent; empty when it was longer than kMaxBytes
    bool ok = false;
    QDateTime at; // local time
    std::optional<QString> retriedFrom;
    // Only for a kitchen ticket sent under the duplicate-print guard.
    std::optional<QString> orderId;
    std::optional<QString> ledgerScope;
    std::optional<QStringList> lineKeys;

    bool operator==(const PrintJob &) const = default;

    // The ticket's lines when all three members are there.
    std::optional<PrintTicketLines> ticketLines() const;

    // None when a field is missing, of the wrong type, or unreadable.
    static std::optional<PrintJob> fromJson(const QJsonObject &json);
    // The stored object's members in their order in the file.
    QByteArray toJsonText() const;
};

// The last prints of the terminal, newest first, kept in memory and in
// "velmora_print_journal.json" in the documents folder, so that the print
// centre can show, reprint and retry them after a restart.
//
// Every change rewrites the file from a worker thread. Rewrites run one at a
// time and coalesce: while one runs, only the newest state waits, so the last
// write is always the newest state. Each goes through QSaveFile: a rewrite
// killed half-way leaves the complete old file.
class PrintJournal : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxJobs = 40;
    static constexpr qsizetype kMaxBytes = 16384;

    // Another file (tests); empty: the documents folder.
    explicit PrintJournal(QString filePath = {}, QObject *parent = nullptr);
    // Waits for the rewrite under way and writes the state still waiting.
    ~PrintJournal() override;

    QString filePath() const;

    void record(const QByteArray &bytes, const QString &label, bool ok, const QString &target,
                const std::optional<PrintTicketLines> &ticket = std::nullopt);
    // Reads the file once per run; entries recorded before stay in front.
    QCoro::Task<> load();
    // Marks that entry as succeeded; an unknown id changes nothing.
    void resolve(const QString &jobId);
    void clear();

    QList<PrintJob> jobs() const { return m_jobs; }
    QList<PrintJob> failed() const;
    int failedCount() const { return m_failedCount; }

    // Ends when no rewrite is running or waiting.
    QCoro::Task<> flush();
    // How many rewrites have finished (tests).
    int writesDone() const { return m_writesDone; }

signals:
    void failedCountChanged(int count);
    void jobsChanged();

private:
    void changed();
    void startWrite();
    void writeFinished();

    QString m_filePath;
    QList<PrintJob> m_jobs;
    bool m_loaded = false;
    // Until the stored entries are read, nothing is written: a print recorded
    // before would otherwise replace the file and lose its history.
    bool m_storedRead = false;
    int m_sequence = 0;
    int m_failedCount = 0;

    QFutureWatcher<void> m_writer;
    bool m_writing = false;
    std::optional<QByteArray> m_waiting; // the newest state not written yet

    void appendStored(const QByteArray &content);
    QByteArray serialized() const;
    int m_writesDone = 0;
};

} // namespace velmora::printing
