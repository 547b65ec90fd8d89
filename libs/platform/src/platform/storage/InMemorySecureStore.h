#pragma once

#include "platform/storage/AppSecureStorage.h"

namespace velmora::platform {

// A secure-store backend that lives only in memory: for unit tests.
class InMemorySecureStore : public SecureStoreBackend
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<QMap<QString, QString>> readAll() override;
    QCoro::Task<> deleteAll() override;

private:
    QMap<QString, QString> m_values;
};

} // namespace velmora::platform
