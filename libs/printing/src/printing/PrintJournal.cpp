/*
 * Holds the recent print jobs in memory and mirrors them to one JSON array on disk. Recording,
 * resolving and clearing go through changed(), which recounts the failures, puts the whole list as
 * text into m_waiting and starts a write if none is running. When a worker finishes,
 * writeFinished() starts the next write, so two never overlap. load() puts the stored entries
 * behind those recorded meanwhile, and m_storedRead holds every write back until then. The worker
 * functions get copies of the path and the bytes, not the object's members.
 */
#include "PrintJournal.h"

#include "platform/storage/JsonMembers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroSignal>

#include <algorithm>
#include <chrono>

using namespace velmora::platform;

namespace velmora::printing {

Q_LOGGING_CATEGORY(lcJournal, "velmora.printer.journal")

namespace {

const QString kFileName = QStringLiteral("velmora_print_journal.json");

// The text carries no zone offset, so parseAt() reads it back as local time; the value passed in
// has to be local already.
QString atText(const QDateTime &at)
{
    // Milliseconds always; the clock has no finer digits to add.
    return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> parseAt(const QString &text)
{
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid()) {
        // Microseconds: Qt keeps milliseconds only.
        static const QRegularExpression micro(QStringLiteral("^(.*\\.\\d{3})\\d{3}$"));
        // "2024-05-01T12:30:45.123456" is cut to "2024-05-01T12:30:45.123". The six digits must
        // end the text, so one with a zone suffix does not match here.
        const QRegularExpressionMatch m = micro.match(text);
        if (m.hasMatch())
            at = QDateTime::fromString(m.captured(1), Qt::ISODateWithMs);
    }
    if (!at.isValid())
        return std::nullopt;
    // A text with "Z" or an offset is converted; one without is taken as local already.
    return at.toLocalTime();
}

// A missing file and an empty one both give empty bytes, which appendStored() passes over because
// they are no JSON array.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &content)
{
    // QSaveFile does not create missing folders, so its open would fail without this.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // The old file is replaced only by commit(). A failure is just logged; the next change writes
    // the whole list again.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        qCWarning(lcJournal) << "print journal not written:" << file.errorString();
}

} // namespace

std::optional<PrintJob> PrintJob::fromJson(const QJsonObject &json)
{
    const QJsonValue id = json.value(QStringLiteral("id"));
    const QJsonValue target = json.value(QStringLiteral("target"));
    const QJsonValue label = json.value(QStringLiteral("label"));
    const QJsonValue bytes = json.value(QStringLiteral("bytes"));
    const QJsonValue ok = json.value(QStringLiteral("ok"));
    const QJsonValue at = json.value(QStringLiteral("at"));
    const QJsonValue retriedFrom = json.value(QStringLiteral("retriedFrom"));
    const QJsonValue orderId = json.value(QStringLiteral("orderId"));
    const QJsonValue ledgerScope = json.value(QStringLiteral("ledgerScope"));
    const QJsonValue lineKeys = json.value(QStringLiteral("lineKeys"));
    if (!id.isString() || !target.isString() || !label.isString() || !bytes.isString()
        || !ok.isBool() || !at.isString())
        return std::nullopt;
    // An optional member may be absent, but a JSON null is not "undefined" and refuses the entry.
    if (!retriedFrom.isUndefined() && !retriedFrom.isString())
        return std::nullopt;
    if ((!orderId.isUndefined() && !orderId.isString())
        || (!ledgerScope.isUndefined() && !ledgerScope.isString())
        || (!lineKeys.isUndefined() && !lineKeys.isArray()))
        return std::nullopt;
    QStringList keys;
    // An absent lineKeys gives an empty array here, so the loop does not run.
    for (const QJsonValue &key : lineKeys.toArray()) {
        if (!key.isString())
            return std::nullopt;
        keys.append(key.toString());
    }
    // Strict decoding: the default would skip illegal characters and yield other bytes than were
    // sent. An empty text decodes to empty bytes and is accepted, as stored for an oversized
    // print.
    const auto decoded = QByteArray::fromBase64Encoding(bytes.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const std::optional<QDateTime> when = parseAt(at.toString());
    if (!when)
        return std::nullopt;
    PrintJob job;
    job.id = id.toString();
    job.target = target.toString();
    job.label = label.toString();
    job.bytes = *decoded;
    job.ok = ok.toBool();
    job.at = *when;
    if (retriedFrom.isString())
        job.retriedFrom = retriedFrom.toString();
    if (orderId.isString())
        job.orderId = orderId.toString();
    if (ledgerScope.isString())
        job.ledgerScope = ledgerScope.toString();
    // An empty array stays a present but empty list, distinct from an absent member.
    if (lineKeys.isArray())
        job.lineKeys = keys;
    return job;
}

QByteArray PrintJob::toJsonText() const
{
    QList<QPair<QString, QJsonValue>> members{
            {QStringLiteral("id"), id},
            {QStringLiteral("target"), target},
            {QStringLiteral("label"), label},
            {QStringLiteral("bytes"), QString::fromLatin1(bytes.toBase64())},
            {QStringLiteral("ok"), ok},
            {QStringLiteral("at"), atText(at)},
    };
    // Absent optionals are left out, not written as null, which fromJson() would refuse.
    if (retriedFrom)
        members.append({QStringLiteral("retriedFrom"), *retriedFrom});
    if (orderId)
        members.append({QStringLiteral("orderId"), *orderId});
    if (ledgerScope)
        members.append({QStringLiteral("ledgerScope"), *ledgerScope});
    if (lineKeys)
        members.append({QStringLiteral("lineKeys"), QJsonArray::fromStringList(*lineKeys)});
    return jsonObjectTextInOrder(members);
}

std::optional<PrintTicketLines> PrintJob::ticketLines() const
{
    if (!orderId || !ledgerScope || !lineKeys)
        return std::nullopt;
    return PrintTicketLines{*orderId, *ledgerScope, *lineKeys};
}

PrintJournal::PrintJournal(QString filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    // The signal comes through the event loop, so the chain of writes advances only while that
    // runs.
    connect(&m_writer, &QFutureWatcher<void>::finished, this, &PrintJournal::writeFinished);
}

PrintJournal::~PrintJournal()
{
    // Must come before the wait, so that no finished signal starts another worker on an object
    // being destroyed.
    m_writer.disconnect(this);
    // Without the wait, an older state could be committed after the one written below.
    m_writer.waitForFinished();
    if (m_waiting && !m_storedRead) {
        // Going away before the stored entries were read: keep them behind
        // what was recorded.
        appendStored(readFile(filePath()));
        m_storedRead = true;
        m_waiting = serialized();
    }
    if (m_waiting)
        writeFile(filePath(), *m_waiting);
}

QString PrintJournal::filePath() const
{
    if (!m_filePath.isEmpty())
        return m_filePath;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).filePath(kFileName);
}

void PrintJournal::record(const QByteArray &bytes, const QString &label, bool ok,
                          const QString &target, const std::optional<PrintTicketLines> &ticket)
{
    // The sequence number keeps ids apart when two prints fall in the same microsecond, as in
    // "1700000000000000-1" and "1700000000000000-2".
    ++m_sequence;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    PrintJob job;
    job.id = QString::number(micros) + QLatin1Char('-') + QString::number(m_sequence);
    job.target = target;
    job.label = label.trimmed().isEmpty() ? QStringLiteral("Çap") : label.trimmed();
    // 16384 bytes are kept, 16385 are stored as none; the entry itself stays, with its label and
    // result.
    job.bytes = bytes.size() <= kMaxBytes ? bytes : QByteArray();
    job.ok = ok;
    job.at = QDateTime::currentDateTime();
    if (ticket) {
        job.orderId = ticket->orderId;
        job.ledgerScope = ticket->ledgerScope;
        job.lineKeys = ticket->lineKeys;
    }
    // Newest goes first, so the cut below drops the oldest entry.
    m_jobs.prepend(job);
    if (m_jobs.size() > kMaxJobs)
        m_jobs.resize(kMaxJobs);
    changed();
}

QCoro::Task<> PrintJournal::load()
{
    if (m_loaded)
        co_return;
    // Set before the read is awaited, so a second call returns at once, possibly before the
    // entries are there; m_storedRead tells when they are.
    m_loaded = true;
    const QString path = filePath();
    const QByteArray content = co_await QtConcurrent::run([path]() { return readFile(path); });
    appendStored(content);
    // Must precede changed(), which starts no write without it, and jobsChanged, after which
    // flush() checks it.
    m_storedRead = true;
    if (m_waiting)
        changed(); // what was recorded meanwhile, now with the stored entries behind it
    else
        emit jobsChanged();
}

void PrintJournal::appendStored(const QByteArray &content)
{
    const QJsonDocument document = QJsonDocument::fromJson(content);
    if (!document.isArray())
        return;
    int skipped = 0;
    for (const QJsonValue &element : document.array()) {
        const std::optional<PrintJob> job =
                element.isObject() ? PrintJob::fromJson(element.toObject()) : std::nullopt;
        if (job)
            m_jobs.append(*job);
        else
            ++skipped;
    }
    if (skipped > 0)
        qCWarning(lcJournal) << skipped << "unreadable print journal entries skipped";
    // With 3 entries recorded before the read and 40 stored, the newest 37 stored ones remain.
    if (m_jobs.size() > kMaxJobs)
        m_jobs.resize(kMaxJobs);
    // Counted after the cut, which may have dropped failed entries.
    const int before = m_failedCount;
    m_failedCount = int(
            std::count_if(m_jobs.cbegin(), m_jobs.cend(), [](const PrintJob &j) { return !j.ok; }));
    if (before != m_failedCount)
        emit failedCountChanged(m_failedCount);
}

void PrintJournal::resolve(const QString &jobId)
{
    for (PrintJob &job : m_jobs) {
        if (job.id == jobId) {
            job.ok = true;
            // The loop ends right after this, because a handler of the signals may alter the list
            // being walked.
            changed();
            return;
        }
    }
}

void PrintJournal::clear()
{
    m_jobs.clear();
    changed();
}

QList<PrintJob> PrintJournal::failed() const
{
    QList<PrintJob> out;
    for (const PrintJob &job : m_jobs)
        if (!job.ok)
            out.append(job);
    return out;
}

void PrintJournal::changed()
{
    const int before = m_failedCount;
    m_failedCount = int(
            std::count_if(m_jobs.cbegin(), m_jobs.cend(), [](const PrintJob &j) { return !j.ok; }));
    // Replaces a state still waiting: three prints recorded during one write lead to one further
    // write holding all three.
    m_waiting = serialized();
    if (!m_writing && m_storedRead)
        startWrite();
    // Emitted last, so handlers already see the new count and list.
    emit jobsChanged();
    if (before != m_failedCount)
        emit failedCountChanged(m_failedCount);
}

// Joined by hand because QJsonObject would sort the members by key. An empty list gives "[]",
// which is written too.
QByteArray PrintJournal::serialized() const
{
    QByteArray content("[");
    for (qsizetype i = 0; i < m_jobs.size(); ++i) {
        if (i > 0)
            content += ',';
        content += m_jobs.at(i).toJsonText();
    }
    content += ']';
    return content;
}

void PrintJournal::startWrite()
{
    if (!m_waiting || !m_storedRead)
        return;
    const QByteArray content = std::move(*m_waiting);
    // A moved-from optional still holds a value; without the reset the chain of writes would never
    // end.
    m_waiting.reset();
    m_writing = true;
    m_writer.setFuture(
            QtConcurrent::run([path = filePath(), content] { writeFile(path, content); }));
}

void PrintJournal::writeFinished()
{
    m_writing = false;
    ++m_writesDone;
    startWrite();
}

QCoro::Task<> PrintJournal::flush()
{
    if (!m_storedRead)
        co_await load(); // at once when a load is already under way
    // jobsChanged also comes from a print recorded during the read, so the flag is checked again
    // each time.
    while (!m_storedRead)
        co_await qCoro(this, &PrintJournal::jobsChanged);
    while (m_writing || m_waiting) {
        if (!m_writing)
            startWrite();
        // writeFinished() was connected earlier, in the constructor, so the flags are up to date
        // when this wait ends.
        co_await qCoro(&m_writer, &QFutureWatcher<void>::finished);
    }
}

} // namespace velmora::printing
