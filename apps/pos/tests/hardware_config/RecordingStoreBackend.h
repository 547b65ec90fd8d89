#pragma once

#include "platform/storage/AppSecureStorage.h"

#include <QList>
#include <QMap>
#include <QString>

#include <stdexcept>

// A secure-store backend in memory that records the order of its writes and
// can be told to fail reading or writing.
class RecordingStoreBackend : public velmora::platform::SecureStoreBackend
{
public:
    QMap<QString, QString> values;
    QList<QString> writes; // keys in the order they were written
    bool failReads = false;
    QString failWriteOf; // the write of this key throws

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (failReads)
            throw std::runtime_error("store locked");
        const auto found = values.constFind(key);
        co_return found == values.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        if (key == failWriteOf)
            throw std::runtime_error("store locked");
        writes.append(key);
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        values.remove(key);
        co_return;
    }
    QCoro::Task<QMap<QString, QString>> readAll() override { co_return values; }
    QCoro::Task<> deleteAll() override
    {
        values.clear();
        co_return;
    }
};
