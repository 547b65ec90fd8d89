/*
 * Passes secure key/value operations to a replaceable backend and mirrors single-key changes of
 * device settings into DeviceConfigBackup. Write and remove go to the backend first and reach the
 * backup only after that succeeded; reads use the backend alone. Each operation holds a Running
 * guard, so m_running stays above zero while one is suspended.
 */
#include "core/storage/AppSecureStorage.h"

#include "core/storage/DeviceConfigBackup.h"
#include "core/storage/InMemorySecureStore.h"
#include "core/storage/KeychainSecureStore.h"

// Counts an operation as under way for as long as its coroutine runs.
class AppSecureStorage::Running
{
public:
    explicit Running(AppSecureStorage &storage)
        : m_storage(storage)
    {
        ++m_storage.m_running;
    }
    // Also runs when an exception leaves the coroutine, so a failed operation is counted down too.
    ~Running() { --m_storage.m_running; }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

private:
    AppSecureStorage &m_storage;
};

// A null backend selects the keychain store.
AppSecureStorage::AppSecureStorage(std::unique_ptr<SecureStoreBackend> backend)
    : m_backend(backend ? std::move(backend) : std::make_unique<KeychainSecureStore>())
{
}

void AppSecureStorage::useInMemoryBackendForTests()
{
    instance().setBackend(std::make_unique<InMemorySecureStore>());
}

// The previous backend is destroyed here, so switch only while no operation is suspended in it.
void AppSecureStorage::setBackend(std::unique_ptr<SecureStoreBackend> backend)
{
    m_backend = std::move(backend);
}

QCoro::Task<std::optional<QString>> AppSecureStorage::read(QString key)
{
    const Running running(*this);
    co_return co_await m_backend->read(key);
}

QCoro::Task<> AppSecureStorage::write(QString key, QString value)
{
    const Running running(*this);
    co_await m_backend->write(key, value);
    // Only after the store took it: a failed write leaves the file untouched.
    if (DeviceConfigBackup::isDeviceKey(key)) {
        co_await DeviceConfigBackup::instance().put(key, std::optional<QString>(value));
    }
}

QCoro::Task<> AppSecureStorage::remove(QString key)
{
    const Running running(*this);
    co_await m_backend->remove(key);
    if (DeviceConfigBackup::isDeviceKey(key)) {
        // nullopt makes put() drop the key from the file instead of storing an empty text.
        QCoro::Task<> backup = DeviceConfigBackup::instance().put(key, std::nullopt);
        co_await backup;
    }
}

QCoro::Task<QMap<QString, QString>> AppSecureStorage::readAll()
{
    const Running running(*this);
    co_return co_await m_backend->readAll();
}

QCoro::Task<> AppSecureStorage::deleteAll()
{
    const Running running(*this);
    co_await m_backend->deleteAll(); // the backup file stays as it is
}
