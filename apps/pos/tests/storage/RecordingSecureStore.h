#pragma once

#include "core/storage/InMemorySecureStore.h"

#include "TaskWait.h"

#include <QStringList>

#include <QCoroTask>

#include <stdexcept>

// An in-memory secure store that records every write and can be told to fail
// on one key (or on every read), for tests of the callers' failure paths.
class RecordingSecureStore : public InMemorySecureStore {
public:
    QStringList writtenKeys;
    QString failWriteOfKey;
    QString failReadOfKey;
    bool failEveryRead = false;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (failEveryRead || (!failReadOfKey.isEmpty() && key == failReadOfKey))
            throw std::runtime_error("secure store is locked");
        co_return co_await InMemorySecureStore::read(key);
    }

    QCoro::Task<> write(QString key, QString value) override
    {
        if (!failWriteOfKey.isEmpty() && key == failWriteOfKey)
            throw std::runtime_error("secure store refused the write");
        writtenKeys.append(key);
        co_await InMemorySecureStore::write(key, value);
    }

    // Puts the store in place of AppSecureStorage's backend and returns it.
    static RecordingSecureStore &install()
    {
        auto store = std::make_unique<RecordingSecureStore>();
        RecordingSecureStore &ref = *store;
        AppSecureStorage::instance().setBackend(std::move(store));
        return ref;
    }
};
