#pragma once

#include <QList>
#include "platform/async/AsyncGate.h"
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::platform {

// Mirrors the keys that describe the device itself (hardware, settings, the
// brand it is set up for, its id) into "velmora_device_config.json" in the
// documents folder, so a terminal whose secure store was lost (new user
// profile, reinstalled system) gets its configuration back at the next start.
// Secrets (tokens, PINs, staff data) are never device keys and never reach the
// file.
//
// The file is readable and writable by its owner only (0600).
//
// All writes of the file run one after another on a serial chain, in the
// order they were queued; a failed task never stops the ones after it.
class DeviceConfigBackup
{
public:
    using ReadOperation = std::function<QCoro::Task<std::optional<QString>>(QString)>;
    using WriteOperation = std::function<QCoro::Task<>(QString, QString)>;

    // The terminal's file name; another program keeps its own file.
    static inline const QString kTerminalFileName = QStringLiteral("velmora_device_config.json");

    explicit DeviceConfigBackup(QString fileName = kTerminalFileName);

    static bool isDeviceKey(const QString &key);
    const QString &fileName() const { return m_fileName; }

    // Sets (a value) or removes (none) a device key in the file; any other key
    // is ignored at once.
    QCoro::Task<> put(QString key, std::optional<QString> value);
    // The device keys of a batch of changes (a value, or none to remove), in
    // one rewrite of the file; other keys are ignored.
    QCoro::Task<> putAll(QList<QPair<QString, std::optional<QString>>> changes);
    // Brings the file up to date with the whole secure store; writes the file
    // only when a device key is new or differs.
    QCoro::Task<> backupAll(QMap<QString, QString> all);
    // Copies the file's device keys into the store where the store holds no
    // value or an empty one, in the order they stand in the file, and stops at
    // the first failure of the store; returns how many were written. Never fails.
    QCoro::Task<int> restore(ReadOperation read, WriteOperation write);
    // Ends when every write queued before it has run.
    QCoro::Task<> flush();

    // The file's path: the documents folder, then "/", then the file name.
    QString filePath();

    // Tests start each case with a new HOME: forget the path and the cache.
    void resetForTests();

private:
    // The file's members as text, in the file's order; nothing when the file is
    // absent, unreadable or damaged.
    QList<QPair<QString, QString>> readEntries();
    const QMap<QString, QString> &load();
    void writeFile();
    using Gate = AsyncGate;
    struct Link
    {
        std::shared_ptr<Gate> previous; // the task waits for this one to open
        std::shared_ptr<Gate> mine;     // opened when the task has run
    };
    // Queues a task on the serial chain.
    Link enqueue();

    QString m_fileName;
    std::optional<QString> m_filePath;
    std::optional<QMap<QString, QString>> m_cache;

    std::shared_ptr<Gate> m_tail; // opens when the last queued task has run
};

} // namespace velmora::platform
