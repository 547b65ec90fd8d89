#pragma once

#include "FakeBackend.h"
#include "EventWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/auth/AuthService.h"
#include "core/auth/StaffCredentialsCache.h"
#include "platform/storage/AppSecureStorage.h"
#include "fixtures/ProgramServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCoroTask>

#include <memory>
#include <ostream>

// Readable failure messages for the session record (beside its type, where GoogleTest looks
// for a printer).
namespace velmora::pos {
inline void PrintTo(const AuthState &state, std::ostream *out)
{
    auto text = [](const std::optional<QString> &value) {
        return value ? ("\"" + value->toStdString() + "\"") : std::string("absent");
    };
    *out << "{status " << static_cast<int>(state.status) << ", tenant " << text(state.tenantId)
         << "/" << text(state.tenantName) << ", user " << text(state.userId) << "/"
         << text(state.userName) << ", role " << text(state.role) << ", stage "
         << static_cast<int>(state.setupStage) << ", brand " << text(state.cachedBrandSlug) << "/"
         << text(state.cachedTenantName) << ", grants " << state.canFreeTableGrant
         << state.canAcceptPaymentGrant << "}";
}
} // namespace velmora::pos

// How a step ended, for expectations that print what came instead: the
// failure's kind (none for a success) and its text ("" for a success).
inline std::optional<velmora::platform::FailureKind>
failureKind(const velmora::platform::Result<> &result)
{
    return result.ok() ? std::nullopt
                       : std::optional<velmora::platform::FailureKind>(result.failure().kind);
}
inline QString failureText(const velmora::platform::Result<> &result)
{
    return result.ok() ? QString() : result.failure().message;
}

// A fake back end, an in-memory secure store and a client, staff cache and sign-in
// service of their own for each test.
class AuthFixture : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        api = std::make_unique<velmora::platform::ApiClient>(
                backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage());
        cache = std::make_unique<velmora::pos::StaffCredentialsCache>(*api, programSecureStorage());
        service = std::make_unique<velmora::pos::AuthService>(*api, programSecureStorage(), *cache);
    }

    void TearDown() override
    {
        // Background refreshes started by a sign-in must end before the objects go.
        settle([this] { return !cache->isBusy(); });
        service.reset();
        cache.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Runs the event loop until `done` holds or `ms` have passed.
    template<typename Predicate>
    static bool settle(Predicate done, int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            processOrAwaitEvents(20);
        return done();
    }

    static void pump(int ms)
    {
        settle([] { return false; }, ms);
    }

    static QString apiPath(const QString &path) { return QStringLiteral("/api/v1") + path; }

    static std::optional<QString> stored(const QString &key)
    {
        return QCoro::waitFor(programSecureStorage().read(key));
    }

    static void store(const QString &key, const QString &value)
    {
        QCoro::waitFor(programSecureStorage().write(key, value));
    }

    static QJsonObject user(const QString &id, const QString &name, const QString &role)
    {
        return QJsonObject{
                {"id", id}, {"email", id + "@velmora.test"}, {"fullName", name}, {"role", role}};
    }

    // A sign-in answer as the back end sends it.
    static QJsonObject signInAnswer(const QJsonObject &userObject,
                                    const QString &tenantId = QStringLiteral("t1"),
                                    const QString &tenantName = QStringLiteral("Nərgiz Restoran"))
    {
        return QJsonObject{
                {"data",
                 QJsonObject{{"tenant", QJsonObject{{"id", tenantId}, {"name", tenantName}}},
                             {"user", userObject},
                             {"tokens",
                              QJsonObject{{"accessToken", "access-1"},
                                          {"refreshToken", "refresh-1"}}}}}};
    }

    FakeBackend backend;
    std::unique_ptr<velmora::platform::ApiClient> api;
    std::unique_ptr<velmora::pos::StaffCredentialsCache> cache;
    std::unique_ptr<velmora::pos::AuthService> service;
};
