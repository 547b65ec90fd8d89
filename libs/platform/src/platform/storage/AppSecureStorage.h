#pragma once

#include "platform/async/SerialGate.h"

#include <QList>
#include <QMap>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::platform {

class DeviceConfigBackup;

// One change of a batch: the key's new value, or none to delete the key.
struct SecureWrite
{
    QString key;
    std::optional<QString> value;

    bool operator==(const SecureWrite &) const = default;
};

// The key-value backend under AppSecureStorage: the operating system's secure
// store in the program, an in-memory map in unit tests.
class SecureStoreBackend
{
public:
    virtual ~SecureStoreBackend() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
    virtual QCoro::Task<QMap<QString, QString>> readAll() = 0;
    virtual QCoro::Task<> deleteAll() = 0;
};

// The one doorway to the secure key-value store (the operating system's, through
// QtKeychain; nothing else in the terminal touches it). Keys and values are
// text; an absent key reads as no value. Writing or deleting a device key also
// updates the device-config backup file (DeviceConfigBackup), when the store
// has one. Failures of the store reach the caller as exceptions.
//
// The store's service name keeps each program's keys apart in the operating
// system's store: the terminal's is kTerminalServiceName, the kitchen
// display's "velmora_kds".
class AppSecureStorage
{
public:
    // The name the terminal's keys have always been stored under.
    static inline const QString kTerminalServiceName = QStringLiteral("velmora_pos");

    // Over `backend`; none: the operating system's store under `serviceName`.
    // Device keys are mirrored into `backup` when there is one.
    AppSecureStorage(QString serviceName, std::unique_ptr<SecureStoreBackend> backend,
                     DeviceConfigBackup *backup);

    const QString &serviceName() const { return m_serviceName; }

    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<> write(QString key, QString value);
    QCoro::Task<> remove(QString key); // "delete" of the store
    QCoro::Task<QMap<QString, QString>> readAll();
    QCoro::Task<> deleteAll();

    // Stores `batch` all or nothing. When the journal cannot be stored the
    // exception reaches the caller and nothing changed. Once it is stored,
    // `committed` runs (the caller's moment to show the new values) and the
    // batch counts as saved: the result is true when every key was written and
    // the journal removed, false when a key was refused and the journal stays
    // for the next start to finish. Batches run one at a time.
    QCoro::Task<bool> writeBatch(QList<SecureWrite> batch, std::function<void()> committed = {});

    // The key the journal of an unfinished batch is kept under.
    static const QString &batchJournalKey();
    // The journal's text of a batch, and the batch a journal text holds (none
    // when it is no journal).
    static QString journalText(const QList<SecureWrite> &batch);
    static std::optional<QList<SecureWrite>> journalBatch(const QString &text);

    // Tests replace the operating-system store with an in-memory one.
    void setBackend(std::unique_ptr<SecureStoreBackend> backend);

    // The program's own store: before its first operation (whichever service
    // asks first) it refills from the backup file the device keys it lacks, so
    // no service starts from a blank key the backup holds.
    void refillFromBackupBeforeFirstUse() { m_refillFromBackup = true; }

    // True while an operation has started and not yet ended; the owner of the
    // services waits for none to be left before it destroys the store.
    bool isBusy() const { return m_running > 0; }

private:
    class Running;

    // Once, before anything else: finishes a journal left by an earlier run,
    // then (when asked to) refills from the backup file the device keys the
    // store lacks.
    QCoro::Task<> finishLeftoverBatch();
    // Writes the batch's keys, mirrors it into the backup file and removes
    // the journal; false (journal kept) when the store refused one of them.
    QCoro::Task<bool> applyJournalled(QList<SecureWrite> batch);

    QString m_serviceName;
    std::unique_ptr<SecureStoreBackend> m_backend;
    DeviceConfigBackup *m_backup = nullptr;
    int m_running = 0;
    bool m_leftoverChecked = false;
    bool m_refillFromBackup = false;
    SerialGate m_leftoverCheck;
    SerialGate m_batches;
    // What the stored journal still holds when a key of it was refused; a
    // later batch carries it along, since there is one journal.
    QList<SecureWrite> m_unfinished;
};

} // namespace velmora::platform
