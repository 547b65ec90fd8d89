/*
 * Stores text entries through QtKeychain jobs and turns job errors into exceptions. QtKeychain has
 * no call that lists a service's keys, so the key names are kept as a JSON array in an entry of
 * their own, which readAll and deleteAll walk through. m_index caches that list after the first
 * keyIndex call, and code that dereferences it must await keyIndex first. The entry helpers leave
 * the index alone; write, remove and deleteAll maintain it.
 */
#include "platform/storage/KeychainSecureStore.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>

#include <qt6keychain/keychain.h>

#include <stdexcept>

namespace velmora::platform {

namespace {
[[noreturn]] void fail(const char *operation, const QString &key, const QKeychain::Job &job)
{
    // The three texts are filled in by one arg call, so a percent sign inside a key is not taken
    // for a placeholder. The message names the key but not its value.
    throw std::runtime_error(QStringLiteral("secure store %1 of \"%2\" failed: %3")
                                     .arg(QLatin1String(operation), key, job.errorString())
                                     .toStdString());
}

template<typename JobType>
QCoro::Task<> run(JobType &job)
{
    // The jobs are local variables of the calling coroutines; a job that deleted itself on
    // finishing would be destroyed twice.
    job.setAutoDelete(false);
    job.setInsecureFallback(false); // never a plain file
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}
} // namespace

KeychainSecureStore::KeychainSecureStore(QString serviceName, QStringList keptInIndex)
    : m_service(std::move(serviceName))
    , m_keptInIndex(std::move(keptInIndex))
{
}

const QString &KeychainSecureStore::indexKey()
{
    static const QString key = QStringLiteral("__velmora_key_index");
    return key;
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::readEntry(QString key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    co_await run(job);
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job.error() != QKeychain::NoError)
        fail("read", key, job);
    co_return job.textData();
}

QCoro::Task<> KeychainSecureStore::writeEntry(QString key, QString value)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(value);
    co_await run(job);
    if (job.error() != QKeychain::NoError)
        fail("write", key, job);
}

QCoro::Task<> KeychainSecureStore::deleteEntry(QString key)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    co_await run(job);
    // Deleting an absent entry counts as success, so a removal can be repeated, as happens when a
    // batch is replayed.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        fail("delete", key, job);
}

QCoro::Task<QStringList> KeychainSecureStore::keyIndex()
{
    // Copies: QCoro moves from a non-const lvalue given to co_return.
    if (m_index)
        co_return QStringList(*m_index);
    QStringList keys;
    if (const auto stored = co_await readEntry(indexKey())) {
        const QJsonArray array = QJsonDocument::fromJson(stored->toUtf8()).array();
        for (const QJsonValue &value : array) {
            // Repeats and non-strings are dropped: ["a","a",5] loads as just a.
            if (value.isString() && !keys.contains(value.toString()))
                keys.append(value.toString());
        }
    }
    // Another operation may have loaded (and changed) the index meanwhile.
    if (!m_index)
        m_index = keys;
    co_return QStringList(*m_index);
}

QCoro::Task<> KeychainSecureStore::saveKeyIndex(QStringList keys)
{
    const QByteArray json =
            QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact);
    // Goes through writeEntry rather than write, which would add the index's own key to the index.
    co_await writeEntry(indexKey(), QString::fromUtf8(json));
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    co_return co_await readEntry(key);
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    // Awaited for its side effect of filling m_index; the returned copy is not needed.
    co_await keyIndex();
    // The index in memory changes before any await, so overlapping writes
    // never drop each other's keys.
    if (!m_index->contains(key)) {
        m_index->append(key);
        co_await saveKeyIndex(*m_index);
    }
    // The name is saved before the value. If this step fails, the index lists a key without an
    // entry, which readAll skips; the other order could leave an entry that deleteAll does not
    // know about.
    co_await writeEntry(key, value);
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    co_await deleteEntry(key);
    // These keys stay listed after deletion, so writing them again finds the name present and
    // saves no index.
    if (m_keptInIndex.contains(key))
        co_return;
    co_await keyIndex();
    if (m_index->removeAll(key) > 0)
        co_await saveKeyIndex(*m_index);
}

QCoro::Task<QMap<QString, QString>> KeychainSecureStore::readAll()
{
    QMap<QString, QString> all;
    const QStringList keys = co_await keyIndex();
    for (const QString &key : keys) {
        if (const auto value = co_await readEntry(key))
            all.insert(key, *value);
    }
    co_return all;
}

QCoro::Task<> KeychainSecureStore::deleteAll()
{
    const QStringList keys = co_await keyIndex();
    // Walks a copy, since m_index shrinks inside the loop. Names are taken out one by one instead
    // of clearing the list, so a key added during an await stays indexed, and one whose deletion
    // throws remains listed in memory.
    for (const QString &key : keys) {
        co_await deleteEntry(key);
        m_index->removeAll(key);
    }
    co_await saveKeyIndex(*m_index);
}

} // namespace velmora::platform
