#pragma once

#include "core/async/AsyncGate.h"
#include "core/storage/InMemorySecureStore.h"

#include "TaskWait.h"

#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <stdexcept>
#include <utility>

// An in-memory secure store that records every write and can be told to fail
// on one key (or on every read), for tests of the callers' failure paths. It
// can also hold its answers to reads and removals back (a slow store) until
// the test lets them go.
class RecordingSecureStore : public InMemorySecureStore
{
public:
    QStringList writtenKeys;
    QString failWriteOfKey;
    QString failReadOfKey;
    bool failEveryRead = false;
    int heldCalls = 0; // reads and removals waiting right now

    // From now on reads and removals wait until releaseHeld().
    void holdAnswers() { m_hold = std::make_shared<AsyncGate>(); }
    void releaseHeld()
    {
        if (m_hold)
            std::exchange(m_hold, nullptr)->open();
    }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (failEveryRead || (!failReadOfKey.isEmpty() && key == failReadOfKey))
            throw std::runtime_error("secure store is locked");
        co_await heldBack();
        co_return co_await InMemorySecureStore::read(key);
    }

    QCoro::Task<> remove(QString key) override
    {
        co_await heldBack();
        co_await InMemorySecureStore::remove(key);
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

private:
    QCoro::Task<> heldBack()
    {
        const std::shared_ptr<AsyncGate> hold = m_hold;
        if (!hold)
            co_return;
        ++heldCalls;
        co_await hold->wait();
        --heldCalls;
    }

    std::shared_ptr<AsyncGate> m_hold;
};
