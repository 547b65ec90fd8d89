#pragma once

#include "platform/storage/AppSecureStorage.h"

#include <QStringList>

namespace velmora::platform {

// The operating system's secure store through QtKeychain: Windows Credential
// Manager, the macOS Keychain, the Secret Service on Linux. It never falls
// back to a plain file: without a secure store every operation fails.
//
// The platform stores cannot list their entries, so the names of the keys the
// terminal wrote are kept in one more entry of the same store (an index). A key
// joins the index before its value is written and leaves it after its value is
// deleted, so the index never misses a stored key.
//
// Keys that come and go with every save (the batch journal) stay in the index
// once written: deleting them then rewrites no index, and writing them again
// needs none either. The index may so name an absent key, which `readAll`
// skips as it skips any key deleted from outside.
class KeychainSecureStore : public SecureStoreBackend
{
public:
    explicit KeychainSecureStore(QString serviceName = QStringLiteral("velmora_pos"),
                                 QStringList keptInIndex = {});

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<QMap<QString, QString>> readAll() override;
    QCoro::Task<> deleteAll() override;

    static const QString &indexKey();

private:
    QCoro::Task<std::optional<QString>> readEntry(QString key);
    QCoro::Task<> writeEntry(QString key, QString value);
    QCoro::Task<> deleteEntry(QString key);
    QCoro::Task<QStringList> keyIndex();
    QCoro::Task<> saveKeyIndex(QStringList keys);

    QString m_service;
    QStringList m_keptInIndex;
    std::optional<QStringList> m_index; // loaded on first use
};

} // namespace velmora::platform
