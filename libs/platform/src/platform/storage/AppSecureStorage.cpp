/*
 * Puts a crash-tolerant batch write and an optional backup mirror on top of a plain key-value
 * backend. Reads, writes, removals and batches first await finishLeftoverBatch, which replays a
 * journal found in the store and may refill missing device keys, and only then reach m_backend. A
 * batch is stored as one journal entry before its keys are touched, so an interruption leaves
 * enough behind to repeat it. m_unfinished carries a refused batch over to the next one, and
 * m_running counts the operations under way for isBusy.
 */
#include "platform/storage/AppSecureStorage.h"

#include "platform/storage/DeviceConfigBackup.h"
#include "platform/storage/KeychainSecureStore.h"
#include "platform/storage/SecureStoreKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>

#include <exception>

namespace velmora::platform {

Q_LOGGING_CATEGORY(lcSecureStorage, "velmora.storage.secure")

// Counts an operation as under way for as long as its coroutine runs.
class AppSecureStorage::Running
{
public:
    explicit Running(AppSecureStorage &storage)
        : m_storage(storage)
    {
        // The object lives in the operation's coroutine frame, so the count also drops when an
        // exception ends the operation.
        ++m_storage.m_running;
    }
    ~Running() { --m_storage.m_running; }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

private:
    AppSecureStorage &m_storage;
};

// The default backend is built from m_serviceName because the parameter has already been moved
// from; this relies on m_serviceName being declared before m_backend. The journal key is passed as
// one to keep in the key index, since each batch writes and removes it and would otherwise rewrite
// the index both times.
AppSecureStorage::AppSecureStorage(QString serviceName, std::unique_ptr<SecureStoreBackend> backend,
                                   DeviceConfigBackup *backup)
    : m_serviceName(std::move(serviceName))
    , m_backend(backend ? std::move(backend)
                        : std::make_unique<KeychainSecureStore>(m_serviceName,
                                                                QStringList{batchJournalKey()}))
    , m_backup(backup)
{
}

void AppSecureStorage::setBackend(std::unique_ptr<SecureStoreBackend> backend)
{
    m_backend = std::move(backend);
}

const QString &AppSecureStorage::batchJournalKey()
{
    return SecureStoreKeys::kBatchJournal;
}

// Setting a to "1" and deleting b gives
// {"writes":[{"key":"a","value":"1"},{"key":"b","value":null}]}. The explicit null marks a
// deletion, and the array keeps the order of the batch.
QString AppSecureStorage::journalText(const QList<SecureWrite> &batch)
{
    QJsonArray writes;
    for (const SecureWrite &write : batch) {
        QJsonObject entry{{QStringLiteral("key"), write.key}};
        entry.insert(QStringLiteral("value"),
                     write.value ? QJsonValue(*write.value) : QJsonValue(QJsonValue::Null));
        writes.append(entry);
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("writes"), writes}})
                                     .toJson(QJsonDocument::Compact));
}

std::optional<QList<SecureWrite>> AppSecureStorage::journalBatch(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    const QJsonValue writes = document.object().value(QStringLiteral("writes"));
    if (!document.isObject() || !writes.isArray())
        return std::nullopt;
    QList<SecureWrite> batch;
    for (const QJsonValue &entry : writes.toArray()) {
        const QJsonValue key = entry.toObject().value(QStringLiteral("key"));
        const QJsonValue value = entry.toObject().value(QStringLiteral("value"));
        // A missing value is undefined rather than null, so it is rejected instead of being taken
        // for a deletion. One bad entry rejects the whole text, so a journal is never applied in
        // part because of its format.
        if (!key.isString() || !(value.isString() || value.isNull()))
            return std::nullopt;
        batch.append({key.toString(),
                      value.isNull() ? std::nullopt : std::optional<QString>(value.toString())});
    }
    return batch;
}

QCoro::Task<> AppSecureStorage::finishLeftoverBatch()
{
    // Tested twice: here to skip the gate once the work is done, and again after the gate for
    // operations that queued while another one did the work.
    if (m_leftoverChecked)
        co_return;
    const auto turn = co_await m_leftoverCheck.enter();
    if (m_leftoverChecked)
        co_return;
    // A store that cannot be read now is asked again by the next operation;
    // until this is done every other operation waits at the gate above.
    const std::optional<QString> journal = co_await m_backend->read(batchJournalKey());
    if (journal) {
        const std::optional<QList<SecureWrite>> batch = journalBatch(*journal);
        if (!batch) {
            qCWarning(lcSecureStorage) << "an unreadable batch journal was dropped";
            co_await m_backend->remove(batchJournalKey());
        } else {
            qCInfo(lcSecureStorage) << "finishing a batch of" << batch->size()
                                    << "keys an earlier run left unfinished";
            // The result can be ignored: when a key is refused, applyJournalled keeps the batch in
            // m_unfinished and the journal stays in the store.
            co_await applyJournalled(*batch);
        }
    }
    // A store emptied under the device (a new keyring, a reinstalled system)
    // is refilled from the backup file before anything reads it, so no service
    // starts from a blank key that the backup holds.
    if (m_backup && m_refillFromBackup) {
        // Both callbacks go straight to m_backend. This object's own read and write would await
        // finishLeftoverBatch and wait for the turn that is held here.
        const int restored = co_await m_backup->restore(
                [this](QString key) { return m_backend->read(std::move(key)); },
                [this](QString key, QString value) {
                    return m_backend->write(std::move(key), std::move(value));
                });
        if (restored > 0)
            qCInfo(lcSecureStorage) << restored << "device keys were restored from the backup";
    }
    // Reached only when nothing above threw, so a failed journal read or removal leaves the flag
    // false and the next operation tries again.
    m_leftoverChecked = true;
}

// Needs the journal to hold this same batch already, because a refusal halfway is repaired by
// writing all of it again. Repeating is harmless: each entry sets a fixed value or deletes a key,
// whatever the store held before.
QCoro::Task<bool> AppSecureStorage::applyJournalled(QList<SecureWrite> batch)
{
    try {
        for (const SecureWrite &write : batch) {
            if (write.value)
                co_await m_backend->write(write.key, *write.value);
            else
                co_await m_backend->remove(write.key);
        }
    } catch (const std::exception &e) {
        // The journal holds the batch: the next start writes it again.
        qCWarning(lcSecureStorage) << "a key of a stored batch was refused; the next start"
                                   << "finishes the batch:" << e.what();
        // The whole batch is kept, including keys already written, so that it matches the stored
        // journal.
        m_unfinished = batch;
        co_return false;
    }
    // The backup follows only after the store accepted every key, so a refused batch does not
    // reach the file yet.
    if (m_backup) {
        QList<QPair<QString, std::optional<QString>>> changes;
        for (const SecureWrite &write : batch)
            changes.append({write.key, write.value});
        co_await m_backup->putAll(changes);
    }
    m_unfinished.clear();
    try {
        co_await m_backend->remove(batchJournalKey());
    } catch (const std::exception &e) {
        // Every key holds its new value: finishing the journal again changes nothing.
        qCWarning(lcSecureStorage) << "the finished batch journal was not removed:" << e.what();
    }
    co_return true;
}

QCoro::Task<bool> AppSecureStorage::writeBatch(QList<SecureWrite> batch,
                                               std::function<void()> committed)
{
    const Running running(*this);
    co_await finishLeftoverBatch();
    // Held until the batch has been applied; a second batch would otherwise overwrite the single
    // journal while the first still depends on it.
    const auto turn = co_await m_batches.enter();
    // There is one journal: what an unfinished batch still holds goes along,
    // before this batch so that this batch's values win.
    QSet<QString> keys;
    for (const SecureWrite &write : batch)
        keys.insert(write.key);
    QList<SecureWrite> journalled;
    // With a=1 and b=2 left unfinished and a new batch b=3, the journal becomes a=1, b=3: the old
    // b is skipped because the new batch names that key.
    for (const SecureWrite &write : std::as_const(m_unfinished)) {
        if (!keys.contains(write.key))
            journalled.append(write);
    }
    journalled.append(batch);
    // The point of commitment. If this throws, committed is not called, no key of the batch has
    // been written and m_unfinished is unchanged.
    co_await m_backend->write(batchJournalKey(), journalText(journalled));
    if (committed)
        committed();
    co_return co_await applyJournalled(journalled);
}

QCoro::Task<std::optional<QString>> AppSecureStorage::read(QString key)
{
    const Running running(*this);
    co_await finishLeftoverBatch();
    co_return co_await m_backend->read(key);
}

QCoro::Task<> AppSecureStorage::write(QString key, QString value)
{
    const Running running(*this);
    co_await finishLeftoverBatch();
    co_await m_backend->write(key, value);
    // Only after the store took it: a failed write leaves the file untouched.
    if (m_backup && DeviceConfigBackup::isDeviceKey(key)) {
        co_await m_backup->put(key, std::optional<QString>(value));
    }
}

QCoro::Task<> AppSecureStorage::remove(QString key)
{
    const Running running(*this);
    co_await finishLeftoverBatch();
    co_await m_backend->remove(key);
    if (m_backup && DeviceConfigBackup::isDeviceKey(key)) {
        QCoro::Task<> backup = m_backup->put(key, std::nullopt);
        co_await backup;
    }
}

QCoro::Task<QMap<QString, QString>> AppSecureStorage::readAll()
{
    const Running running(*this);
    co_await finishLeftoverBatch();
    QMap<QString, QString> all = co_await m_backend->readAll();
    // The journal is internal bookkeeping, so callers that list or copy the store do not see it as
    // a key.
    all.remove(batchJournalKey());
    co_return all;
}

QCoro::Task<> AppSecureStorage::deleteAll()
{
    const Running running(*this);
    co_await m_backend->deleteAll(); // the backup file stays as it is
    // The journal was deleted with everything else; carrying its batch into a later one would
    // bring deleted keys back.
    m_unfinished.clear();
}

} // namespace velmora::platform
