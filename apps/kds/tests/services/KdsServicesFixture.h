/*
 * Runs the display's real services against a fake HTTP back end and a key store held in memory, so
 * a test can set up either side and then read back what the services did. SetUp builds the
 * services from the fixture's own fields: the back end's address, the clock and the start-up
 * limit. The helpers turn coroutine calls into blocking ones. Teardown waits for detached tasks
 * before it destroys the services, because those own the store the tasks may still be reading.
 */
#pragma once

#include "core/api/ApiClient.h"
#include "core/api/ApiException.h"
#include "core/app/KdsServices.h"
#include "core/storage/AppSecureStorage.h"
#include "core/async/Detached.h"
#include "core/storage/InMemorySecureStore.h"

#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>

#include <QCoroTimer>

#include <memory>

// An in-memory secure store that can be slow, or refuse to write one key.
class ScriptedSecureStore : public SecureStoreBackend
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Counted before the first suspension, so a test can see a slow read in progress. The
        // guard lives in the coroutine frame and lowers the count on a normal return and on a
        // throw alike.
        ++readsUnderWay;
        const auto done = qScopeGuard([this] { --readsUnderWay; });
        if (readDelayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(readDelayMs));
        // Checked after the delay, so a read can be both slow and failing.
        if (key == failingRead)
            throw std::runtime_error("store refused the read");
        co_return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        if (key == failingWrite)
            throw std::runtime_error("store refused the write");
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

    QMap<QString, QString> values;
    int readDelayMs = 0;
    int readsUnderWay = 0;
    QString failingRead;
    QString failingWrite;
};

// The display's services over a FakeBackend and an in-memory secure store.
class KdsServicesTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        kds::KdsServices::Options options;
        options.apiBase = backend.baseUrl().toString() + QStringLiteral("/api/v1");
        auto secureStore = std::make_unique<ScriptedSecureStore>();
        // The raw pointer has to be taken before the move below, which leaves the local unique_ptr
        // null.
        secrets = secureStore.get();
        options.secureStore = std::move(secureStore);
        // Captures the fixture rather than a copy of the time, so assigning now in a test moves
        // the services' clock at once.
        options.clock = [this] { return now; };
        options.bootstrapLimit = bootstrapLimit;
        services = std::make_unique<kds::KdsServices>(std::move(options));
    }
    void TearDown() override
    {
        // Reads still running (a slow store) use the store the services own.
        (void)QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 10000);
        services.reset();
        TempHomeTest::TearDown();
    }

    void store(const QString &key, const QString &value)
    {
        waitOrThrow(services->secureStorage().write(key, value));
    }
    std::optional<QString> stored(const QString &key)
    {
        return waitOrThrow(services->secureStorage().read(key));
    }
    ApiClient &api() { return services->apiClient(); }

    static QString path(const QString &relative) { return QStringLiteral("/api/v1") + relative; }

    // Runs a task that is expected to fail and hands back its ApiException. Other exception types
    // pass through to the caller. If the task succeeds, the test is marked failed and a
    // placeholder error of kind unknown is returned.
    template<typename T>
    ApiException failureOf(QCoro::Task<T> task)
    {
        try {
            waitOrThrow(std::move(task));
        } catch (const ApiException &error) {
            return error;
        }
        ADD_FAILURE() << "the call succeeded";
        return ApiException(ApiErrorKind::unknown, {}, {}, {});
    }

    static QJsonObject tokens(const QString &access, const QString &refresh)
    {
        return {{"data", QJsonObject{{"accessToken", access}, {"refreshToken", refresh}}}};
    }

    QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);
    // Copied into the options during SetUp, so a different limit has to be set before SetUp runs.
    std::chrono::milliseconds bootstrapLimit{4000};
    FakeBackend backend;
    ScriptedSecureStore *secrets = nullptr; // owned by the services
    std::unique_ptr<kds::KdsServices> services;
};
