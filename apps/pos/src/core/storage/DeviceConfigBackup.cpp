/*
 * Keeps a JSON file of device settings and can fill a store from it again. The file is read once
 * into m_cache; each change goes to the cache first, and then the whole cache is written out. put
 * and backupAll form a queue: each takes a Link, waits for the gate of the one before it and
 * leaves its own gate for the next, so their changes do not interleave. restore works outside that
 * queue on a copy of the cache.
 */
#include "core/storage/DeviceConfigBackup.h"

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

Q_LOGGING_CATEGORY(lcDeviceBackup, "velmora.storage.backup")

DeviceConfigBackup::DeviceConfigBackup()
    : m_tail(std::make_shared<Gate>())
{
    // The first caller in the queue has nobody before it, so this gate starts open; closed, it
    // would keep that caller waiting forever.
    m_tail->open();
}

DeviceConfigBackup &DeviceConfigBackup::instance()
{
    static DeviceConfigBackup backup;
    return backup;
}

// The one filter for what enters the file and what comes back from it. The two prefixes admit
// whole families of keys, while the listed names must match completely: "settings_x" passes,
// "printer_host2" does not. Case matters in both.
bool DeviceConfigBackup::isDeviceKey(const QString &key)
{
    static const QStringList exact = {
        QStringLiteral("printer_host"),          QStringLiteral("printer_port"),
        QStringLiteral("printer_paper_width"),   QStringLiteral("drawer_type"),
        QStringLiteral("device_id"),             QStringLiteral("device_name"),
        QStringLiteral("device_setup_complete"), QStringLiteral("brand_slug"),
        QStringLiteral("login_background_url"),
    };
    return key.startsWith(QLatin1String("hardware.")) || key.startsWith(QLatin1String("settings_"))
        || exact.contains(key);
}

QString DeviceConfigBackup::filePath()
{
    if (!m_filePath) {
        m_filePath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
            + QLatin1Char('/') + fileName();
    }
    return *m_filePath;
}

// Path and cache go together: a cache kept from the old path would be written into the new file.
// The queue is left as it is.
void DeviceConfigBackup::resetForTests()
{
    m_filePath.reset();
    m_cache.reset();
}

namespace {
// The cache holds text only, so a number read from the file is written back as a string: 9100
// becomes "9100". JSON null turns into the word "null", not into an empty text.
QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return value.toVariant().toString(); // 9100 -> "9100", 0.5 -> "0.5"
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined:
        break;
    }
    return QString();
}
} // namespace

// Reads the file on the first call only. A missing, blank, unreadable or damaged file gives an
// empty cache, which is kept like any other, so the file is not tried again until resetForTests().
const QMap<QString, QString> &DeviceConfigBackup::load()
{
    if (m_cache)
        return *m_cache;
    QMap<QString, QString> values;
    QFile file(filePath());
    if (file.exists()) {
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll().trimmed();
            if (!text.isEmpty()) {
                QJsonParseError error{};
                const QJsonDocument document = QJsonDocument::fromJson(text, &error);
                if (error.error == QJsonParseError::NoError && document.isObject()) {
                    const QJsonObject object = document.object();
                    for (auto it = object.begin(); it != object.end(); ++it)
                        values.insert(it.key(), textOf(it.value()));
                } else {
                    qCWarning(lcDeviceBackup) << "backup file is damaged; starting from an empty one";
                }
            }
        } else {
            qCWarning(lcDeviceBackup) << "cannot read the backup file:" << file.errorString();
        }
    }
    m_cache = values;
    return *m_cache;
}

// Needs a filled m_cache, so callers run load() first. A failure is logged and not passed on to
// them.
void DeviceConfigBackup::writeFile()
{
    QJsonObject object;
    for (auto it = m_cache->cbegin(); it != m_cache->cend(); ++it)
        object.insert(it.key(), it.value());

    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Written to a temporary file and renamed over the old one, so a crash in
    // the middle never leaves half a file behind.
    QSaveFile file(path);
    // commit() comes last in the chain: when opening or writing fails it is skipped, and QSaveFile
    // then discards the temporary file and leaves the old one in place.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) < 0 || !file.commit()) {
        // The cache keeps the new value; the next successful write carries it.
        qCWarning(lcDeviceBackup) << "cannot write the backup file:" << file.errorString();
    }
}

// Hands out the current tail as the gate to wait for and makes a new gate the tail. With calls A
// and B, A waits for the gate opened in the constructor and B waits for A's gate.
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
    // The place in the queue is taken before the first wait, so changes are applied in the order
    // of the calls.
    const Link link = enqueue();
    co_await link.previous->wait();
    const AsyncGateOpener opener(link.mine);

    load();
    if (value)
        m_cache->insert(key, *value);
    else
        m_cache->remove(key);
    writeFile();
}

QCoro::Task<> DeviceConfigBackup::backupAll(QMap<QString, QString> all)
{
    const Link link = enqueue();
    co_await link.previous->wait();
    const AsyncGateOpener opener(link.mine);

    load();
    bool changed = false;
    // Only adds or updates: a device key held in the cache but absent from `all` stays. The file
    // is written at most once, after the loop, and not at all when every value already matches.
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (!isDeviceKey(it.key()))
            continue;
        const auto held = m_cache->constFind(it.key());
        if (held == m_cache->cend() || *held != it.value()) {
            m_cache->insert(it.key(), it.value());
            changed = true;
        }
    }
    if (changed)
        writeFile();
}

QCoro::Task<int> DeviceConfigBackup::restore(ReadOperation read, WriteOperation write)
{
    int written = 0;
    try {
        const QMap<QString, QString> entries = load(); // a copy: writes below change the cache
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            // The file is plain JSON in the documents folder: only device keys
            // may come back from it, never a token, a role or a PIN.
            if (!isDeviceKey(it.key()))
                continue;
            const std::optional<QString> current = co_await read(it.key());
            // A value already in the store wins over the file; an empty one counts as missing and
            // is replaced.
            if (current && !current->isEmpty())
                continue;
            co_await write(it.key(), it.value());
            ++written;
        }
    } catch (const std::exception &error) {
        // An exception ends the loop, but the entries written before it stay and are counted: a
        // failure at the third write returns 2.
        qCWarning(lcDeviceBackup) << "restore stopped after" << written << "keys:" << error.what();
    } catch (...) {
        qCWarning(lcDeviceBackup) << "restore stopped after" << written << "keys";
    }
    co_return written;
}
