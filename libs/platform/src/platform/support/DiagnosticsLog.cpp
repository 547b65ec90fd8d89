/*
 * Collects problem entries in memory, newest first, and keeps the newest part of them in the
 * secure store as one compact JSON array. An added entry goes through `setEntries`, which
 * announces the change, and restarts a timer whose end writes the list; `flush` does that write
 * early. `load` takes the stored array back through `DiagEntry::fromJson` and replaces the list in
 * memory. Storage errors end as warnings on the Qt log, not in this log, so a failing store cannot
 * feed entries back into it.
 */
#include "platform/support/DiagnosticsLog.h"
#include "platform/storage/SecureStoreKeys.h"
#include "platform/storage/SecureStoreKeys.h"

#include "platform/api/ApiException.h"
#include "platform/async/Detached.h"
#include "platform/storage/AppSecureStorage.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace velmora::platform {

namespace {

QDateTime parseTime(const QString &text)
{
    // A text without an offset, as `toJson` writes it, is taken as local time.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (time.isValid())
        return time;
    // More than three digits of a second: keep the milliseconds.
    static const QRegularExpression longFraction(QStringLiteral("^(.*\\.\\d{3})\\d+(.*)$"));
    // Reached only when Qt refuses the text: "10:20:30.123456Z" becomes "10:20:30.123Z", cut
    // rather than rounded, with the zone kept.
    const auto match = longFraction.match(text);
    if (match.hasMatch())
        time = QDateTime::fromString(match.captured(1) + match.captured(2), Qt::ISODateWithMs);
    return time;
}
} // namespace

QJsonObject DiagEntry::toJson() const
{
    QJsonObject json{
            {QStringLiteral("t"), time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))},
            {QStringLiteral("l"), level},
            {QStringLiteral("c"), category},
            {QStringLiteral("m"), message},
    };
    if (details)
        json.insert(QStringLiteral("d"), *details);
    return json;
}

DiagEntry DiagEntry::fromJson(const QJsonObject &json)
{
    DiagEntry entry;
    const QDateTime time = parseTime(json.value(QStringLiteral("t")).toVariant().toString());
    // An unreadable time does not cost the entry: it gets the moment of loading.
    entry.time = time.isValid() ? time.toLocalTime() : QDateTime::currentDateTime();
    // Numbers and booleans are accepted as text, so a stored 5 reads as "5"; the default covers
    // only a missing or null field.
    const auto text = [&](const char *key, const QString &otherwise) {
        const QJsonValue value = json.value(QLatin1String(key));
        return value.isUndefined() || value.isNull() ? otherwise : value.toVariant().toString();
    };
    entry.level = text("l", QStringLiteral("info"));
    entry.category = text("c", QStringLiteral("system"));
    entry.message = text("m", QString());
    const QJsonValue details = json.value(QStringLiteral("d"));
    if (details.isString())
        entry.details = details.toString();
    else if (!details.isUndefined() && !details.isNull())
        throw DataFormatError("diagnostics entry: \"d\" is not text");
    return entry;
}

namespace {
DiagnosticsLog::ProgramAccess g_programLogAccess = nullptr;
}

DiagnosticsLog &DiagnosticsLog::instance()
{
    // `setProgramAccess` must have run before the first call.
    if (!g_programLogAccess)
        qFatal("DiagnosticsLog: the program has not said where its problem log is");
    return g_programLogAccess();
}

void DiagnosticsLog::setProgramAccess(ProgramAccess access)
{
    g_programLogAccess = access;
}

DiagnosticsLog::DiagnosticsLog(AppSecureStorage &storage, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(3000);
    // A timer's slot cannot await, so the save runs detached.
    connect(&m_saveTimer, &QTimer::timeout, this,
            [this] { startDetached(save(), "diagnostics save"); });
}

void DiagnosticsLog::add(const QString &category, const QString &level, const QString &message,
                         const std::optional<QString> &details)
{
    DiagEntry entry{m_clock(), level, category, message.trimmed(),
                    details ? std::optional<QString>(details->trimmed()) : std::nullopt};
    QList<DiagEntry> next;
    next.reserve(std::min<qsizetype>(m_entries.size() + 1, kMaxEntries));
    next.append(std::move(entry));
    // With 400 entries held, the new one and the 399 newest stay and the oldest drops out.
    for (const DiagEntry &old : m_entries) {
        if (next.size() >= kMaxEntries)
            break;
        next.append(old);
    }
    setEntries(std::move(next));
    m_saveTimer.start(); // restarts a pending one: one write per burst
}

void DiagnosticsLog::setEntries(QList<DiagEntry> entries)
{
    m_entries = std::move(entries);
    emit changed();
}

QCoro::Task<> DiagnosticsLog::save()
{
    QJsonArray array;
    // The list is newest first, so stopping at 200 leaves out the oldest. The array is complete
    // before the write suspends, so entries added meanwhile wait for their own save.
    for (qsizetype i = 0; i < m_entries.size() && i < kMaxStored; ++i)
        array.append(m_entries.at(i).toJson());
    try {
        co_await m_storage.write(
                SecureStoreKeys::kServiceModeErrorLog,
                QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    } catch (const std::exception &error) {
        qWarning() << "Diagnostics log: saving failed:" << error.what();
    }
}

QCoro::Task<> DiagnosticsLog::flush()
{
    if (!m_saveTimer.isActive())
        co_return;
    // Stopped first, so the timer does not write the same entries again.
    m_saveTimer.stop();
    co_await save();
}

QCoro::Task<> DiagnosticsLog::load()
{
    if (m_loaded)
        co_return;
    // Set before the first suspension, so a second call during the read does nothing. It stays set
    // after a failure too.
    m_loaded = true;
    try {
        const std::optional<QString> stored =
                co_await m_storage.read(SecureStoreKeys::kServiceModeErrorLog);
        if (!stored || stored->isEmpty())
            co_return;
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isArray())
            throw DataFormatError("stored diagnostics log is not a JSON array");
        // Filled apart from `m_entries`: one bad entry rejects the whole stored log and leaves the
        // list in memory as it was.
        QList<DiagEntry> loaded;
        for (const QJsonValue &value : document.array()) {
            if (!value.isObject())
                throw DataFormatError("stored diagnostics entry is not an object");
            loaded.append(DiagEntry::fromJson(value.toObject()));
        }
        setEntries(std::move(loaded));
    } catch (const std::exception &error) {
        // Left in the store; the next save replaces it.
        qWarning() << "Diagnostics log: the stored log cannot be read:" << error.what();
    }
}

QCoro::Task<> DiagnosticsLog::clear()
{
    // The list empties at once, even if the removal below fails.
    setEntries({});
    try {
        co_await m_storage.remove(SecureStoreKeys::kServiceModeErrorLog);
    } catch (const std::exception &error) {
        qWarning() << "Diagnostics log: clearing the stored log failed:" << error.what();
    }
}

} // namespace velmora::platform
