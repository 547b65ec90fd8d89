/*
 * Keeps a JSON copy of the device keys and can copy them back into a store that lacks them. The
 * writing tasks take a place on a chain of gates, wait for the task before them, change m_cache
 * and rewrite the whole file from it. The cache is loaded from the file on first use and must be
 * loaded before writeFile runs. Restoring reads the file directly instead and reaches the store
 * only through the two operations it is given.
 */
#include "platform/storage/DeviceConfigBackup.h"
#include "platform/storage/SecureStoreKeys.h"

#include "platform/storage/JsonMembers.h"
#include "platform/utils/JsonText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

#include <coroutine>
#include <exception>
#include <vector>

namespace velmora::platform {

Q_LOGGING_CATEGORY(lcDeviceBackup, "velmora.storage.backup")

DeviceConfigBackup::DeviceConfigBackup(QString fileName)
    : m_fileName(std::move(fileName))
    , m_tail(std::make_shared<Gate>())
{
    // The first task has no predecessor, so the gate it will wait for starts open; otherwise the
    // chain would never begin to move.
    m_tail->open();
}

bool DeviceConfigBackup::isDeviceKey(const QString &key)
{
    static const QStringList exact = {
            SecureStoreKeys::kPrinterHost,
            SecureStoreKeys::kPrinterPort,
            SecureStoreKeys::kPrinterPaperWidth,
            SecureStoreKeys::kDrawerType,
            SecureStoreKeys::kDeviceId,
            SecureStoreKeys::kDeviceName,
            SecureStoreKeys::kDeviceSetupComplete,
            SecureStoreKeys::kBrandSlug,
            SecureStoreKeys::kLoginBackgroundUrl,
    };
    // A key qualifies by one of two prefixes or by an exact match. This test guards both
    // directions, into the file and back out of it, so a key added here is both mirrored and
    // restored.
    return key.startsWith(SecureStoreKeys::kHardwarePrefix)
            || key.startsWith(SecureStoreKeys::kSettingsPrefix) || exact.contains(key);
}

QString DeviceConfigBackup::filePath()
{
    // Worked out once and then kept, so later calls use the same path until resetForTests clears
    // it.
    if (!m_filePath) {
        m_filePath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                + QLatin1Char('/') + fileName();
    }
    return *m_filePath;
}

void DeviceConfigBackup::resetForTests()
{
    m_filePath.reset();
    m_cache.reset();
}

QList<QPair<QString, QString>> DeviceConfigBackup::readEntries()
{
    QList<QPair<QString, QString>> entries;
    QFile file(filePath());
    if (file.exists()) {
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll().trimmed();
            if (!text.isEmpty()) {
                // Parsed with a helper that keeps the written order, which a QJsonObject would
                // lose by sorting the names.
                if (const auto members = jsonObjectMembersInOrder(text)) {
                    for (const auto &[key, value] : *members)
                        entries.append({key, jsonValueText(value)});
                } else {
                    qCWarning(lcDeviceBackup)
                            << "backup file is damaged; starting from an empty one";
                }
            }
        } else {
            qCWarning(lcDeviceBackup) << "cannot read the backup file:" << file.errorString();
        }
    }
    return entries;
}

const QMap<QString, QString> &DeviceConfigBackup::load()
{
    // After the first load the file is not read again here: changes go to the cache first and from
    // there to the file.
    if (m_cache)
        return *m_cache;
    QMap<QString, QString> values;
    for (const auto &[key, value] : readEntries())
        values.insert(key, value);
    m_cache = values;
    return *m_cache;
}

void DeviceConfigBackup::writeFile()
{
    QJsonObject object;
    for (auto it = m_cache->cbegin(); it != m_cache->cend(); ++it)
        object.insert(it.key(), it.value());

    const QString path = filePath();
    // QSaveFile does not create missing folders, so the documents folder is made first if it is
    // absent.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Written to a temporary file and renamed over the old one, so a crash in
    // the middle never leaves half a file behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcDeviceBackup) << "cannot write the backup file:" << file.errorString();
        return;
    }
    // Owner-only, also when an older file was readable by others: QSaveFile
    // takes over the old file's mode, so it is set on every write, before
    // anything is written. A file system without modes still gets the backup.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        qCWarning(lcDeviceBackup) << "cannot make the backup file owner-only:"
                                  << file.errorString();
    // A failed write skips commit, and an uncommitted QSaveFile discards its temporary file, so
    // the previous backup stays in place.
    if (file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) < 0 || !file.commit()) {
        // The cache keeps the new value; the next successful write carries it.
        qCWarning(lcDeviceBackup) << "cannot write the backup file:" << file.errorString();
    }
}

// Swaps the tail without awaiting anything, so two callers cannot receive the same predecessor. If
// A and then B queue, B's previous is A's mine, and B runs once A's gate opens.
DeviceConfigBackup::Link DeviceConfigBackup::enqueue()
{
    Link link{std::move(m_tail), std::make_shared<Gate>()};
    m_tail = link.mine;
    return link;
}

QCoro::Task<> DeviceConfigBackup::put(QString key, std::optional<QString> value)
{
    if (!isDeviceKey(key))
        co_return;
    // QCoro tasks start running when called, so the place in the chain is taken at the call and
    // the order of calls is the order of writes.
    const Link link = enqueue();
    co_await link.previous->wait();
    // Opens this task's gate when the scope is left, also through an exception, so the tasks
    // behind it are not stuck.
    const AsyncGateOpener opener(link.mine);

    load();
    if (value)
        m_cache->insert(key, *value);
    else
        m_cache->remove(key);
    writeFile();
}

QCoro::Task<> DeviceConfigBackup::putAll(QList<QPair<QString, std::optional<QString>>> changes)
{
    const Link link = enqueue();
    co_await link.previous->wait();
    const AsyncGateOpener opener(link.mine);

    load();
    bool changed = false;
    for (const auto &[key, value] : changes) {
        if (!isDeviceKey(key))
            continue;
        if (value)
            m_cache->insert(key, *value);
        else
            m_cache->remove(key);
        // Set for a device key even when its value is the same as before; only a batch without
        // device keys skips the rewrite.
        changed = true;
    }
    if (changed)
        writeFile();
}

QCoro::Task<> DeviceConfigBackup::backupAll(QMap<QString, QString> all)
{
    const Link link = enqueue();
    co_await link.previous->wait();
    const AsyncGateOpener opener(link.mine);

    load();
    bool changed = false;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (!isDeviceKey(it.key()))
            continue;
        const auto held = m_cache->constFind(it.key());
        // The end check must come first, since an absent key has no value to compare. Entries the
        // file holds but the given map lacks are left alone: with X=1 and Y=2 in the file and only
        // X=1 passed in, nothing is written and Y stays.
        if (held == m_cache->cend() || *held != it.value()) {
            m_cache->insert(it.key(), it.value());
            changed = true;
        }
    }
    if (changed)
        writeFile();
}

// Queues an empty task: its turn comes only after the earlier ones have opened their gates.
QCoro::Task<> DeviceConfigBackup::flush()
{
    const Link link = enqueue();
    co_await link.previous->wait();
    const AsyncGateOpener opener(link.mine);
}

QCoro::Task<int> DeviceConfigBackup::restore(ReadOperation read, WriteOperation write)
{
    int written = 0;
    try {
        // In the order of the file: a later key may depend on an earlier one
        // having come back.
        const QList<QPair<QString, QString>> entries = readEntries();
        for (const auto &[key, value] : entries) {
            // The file is plain JSON in the documents folder: only device keys
            // may come back from it, never a token, a role or a PIN.
            if (!isDeviceKey(key))
                continue;
            const std::optional<QString> current = co_await read(key);
            // An empty value counts as missing and is overwritten; any other value in the store
            // wins over the file.
            if (current && !current->isEmpty())
                continue;
            co_await write(key, value);
            // Counted after the write succeeded. If the second of three missing keys is refused,
            // the result is 1 and the third is not tried.
            ++written;
        }
    } catch (const std::exception &error) {
        qCWarning(lcDeviceBackup) << "restore stopped after" << written << "keys:" << error.what();
    } catch (...) {
        qCWarning(lcDeviceBackup) << "restore stopped after" << written << "keys";
    }
    co_return written;
}

} // namespace velmora::platform
