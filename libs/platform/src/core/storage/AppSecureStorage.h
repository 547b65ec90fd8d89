#pragma once

#include <QMap>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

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
// updates the device-config backup file (DeviceConfigBackup). Failures of the
// store reach the caller as exceptions.
class AppSecureStorage
{
public:
    static AppSecureStorage &instance();
    // Over `backend`; none: the operating system's store.
    explicit AppSecureStorage(std::unique_ptr<SecureStoreBackend> backend = nullptr);

    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<> write(QString key, QString value);
    QCoro::Task<> remove(QString key); // "delete" of the store
    QCoro::Task<QMap<QString, QString>> readAll();
    QCoro::Task<> deleteAll();

    // Tests replace the operating system's store with an in-memory one.
    static void useInMemoryBackendForTests();
    void setBackend(std::unique_ptr<SecureStoreBackend> backend);

    // True while an operation has started and not yet ended; the owner of the
    // services waits for none to be left before it destroys the store.
    bool isBusy() const { return m_running > 0; }

private:
    class Running;

    std::unique_ptr<SecureStoreBackend> m_backend;
    int m_running = 0;
};
