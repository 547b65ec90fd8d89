#include "platform/storage/InMemorySecureStore.h"

namespace velmora::platform {

QCoro::Task<std::optional<QString>> InMemorySecureStore::read(QString key)
{
    const auto found = m_values.constFind(key);
    if (found == m_values.cend())
        co_return std::nullopt;
    co_return std::optional<QString>(*found);
}

QCoro::Task<> InMemorySecureStore::write(QString key, QString value)
{
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<> InMemorySecureStore::remove(QString key)
{
    m_values.remove(key);
    co_return;
}

QCoro::Task<QMap<QString, QString>> InMemorySecureStore::readAll()
{
    // A copy: QCoro moves from a non-const lvalue given to co_return, which
    // would empty the store.
    co_return QMap<QString, QString>(m_values);
}

QCoro::Task<> InMemorySecureStore::deleteAll()
{
    m_values.clear();
    co_return;
}

} // namespace velmora::platform
