#include "platform/api/ApiClient.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/InMemorySecureStore.h"
#include "platform/storage/SecureStoreKeys.h"

#include "DemoBackendProcess.h"
#include "TaskWait.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace velmora::platform;

// At a staff change two holders of the refresh token can meet: the realtime
// socket's connect renews the new member's tokens at sign-in while the
// reconnect that the sign-out's disconnect scheduled still runs, each with the
// refresh token it read. A refresh token that another renewal or the new sign-in
// has already replaced is refused by the server; that refusal must not take the
// stored pair with it, or the selling screen's first reads (the restaurant's
// features and sales channels) leave without a token and are answered 401.
// Against the demo back end as a process, counting those answers in its log.
namespace {

struct Tokens
{
    QString access;
    QString refresh;
};

// A PIN sign-in at the demo restaurant, stored as the sign-in service stores it.
Tokens signIn(DemoBackendProcess &demo, AppSecureStorage &storage, const QString &pin)
{
    const DemoBackendProcess::Reply reply = demo.request(
            "POST", QStringLiteral("/auth/login"),
            QJsonObject{{QStringLiteral("pin"), pin},
                        {QStringLiteral("tenantSlug"), QStringLiteral("velmora-demo")}});
    EXPECT_EQ(reply.status, 200) << "sign-in " << pin.toStdString();
    const QJsonObject data = reply.body.toObject().value(QStringLiteral("data")).toObject();
    const QJsonObject tokens = data.value(QStringLiteral("tokens")).toObject();
    const Tokens pair{tokens.value(QStringLiteral("accessToken")).toString(),
                      tokens.value(QStringLiteral("refreshToken")).toString()};
    waitOrThrow(storage.write(SecureStoreKeys::kTenantId,
                              data.value(QStringLiteral("tenant"))
                                      .toObject()
                                      .value(QStringLiteral("id"))
                                      .toString()));
    waitOrThrow(storage.write(SecureStoreKeys::kAccessToken, pair.access));
    waitOrThrow(storage.write(SecureStoreKeys::kRefreshToken, pair.refresh));
    return pair;
}

// The demo back end's answers of `status` to GET `path` so far.
int answersOf(DemoBackendProcess &demo, const QString &path, int status)
{
    // "GET /api/v1/menu/sales-channels 401 Missing, expired or revoked access token"
    const QRegularExpression line(QStringLiteral("^\\[demo-backend\\] GET /api/v1%1 %2\\b")
                                          .arg(QRegularExpression::escape(path))
                                          .arg(status),
                                  QRegularExpression::MultilineOption);
    int count = 0;
    for (auto match = line.globalMatch(QString::fromUtf8(demo.output())); match.hasNext();
         match.next())
        ++count;
    return count;
}

struct StaffChangeCase
{
    const char *name;
    // Leaves a refresh token that is no longer the stored one to `stale`.
    std::function<void(DemoBackendProcess &, AppSecureStorage &, ApiClient &, QString &stale)>
            setUp;
};

const StaffChangeCase kCases[] = {
        {"the reconnect spends the token the connect at sign-in already renewed",
         [](DemoBackendProcess &demo, AppSecureStorage &storage, ApiClient &api, QString &stale) {
             stale = signIn(demo, storage, QStringLiteral("3333")).refresh;
             ASSERT_TRUE(waitOrThrow(api.sharedRefresh(stale)).has_value());
         }},
        {"the previous member's token arrives after the next one signed in",
         [](DemoBackendProcess &demo, AppSecureStorage &storage, ApiClient &, QString &stale) {
             const Tokens owner = signIn(demo, storage, QStringLiteral("1111"));
             ASSERT_EQ(demo.request("POST", QStringLiteral("/auth/logout"), QJsonObject{},
                                    owner.access)
                               .status,
                       200);
             stale = owner.refresh;
             signIn(demo, storage, QStringLiteral("3333"));
         }},
};

TEST(StaffChangeE2E, AStaleRefreshTokenLeavesTheNewSessionsReadsAnswered)
{
    for (const StaffChangeCase &c : kCases) {
        SCOPED_TRACE(c.name);
        DemoBackendProcess demo;
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        AppSecureStorage storage(QStringLiteral("velmora_staff_change_test"),
                                 std::make_unique<InMemorySecureStore>(), nullptr);
        ApiClient api(demo.baseUrl(), storage);
        QString stale;
        ASSERT_NO_FATAL_FAILURE(c.setUp(demo, storage, api, stale));

        // The second holder of the old refresh token asks for a renewal.
        const std::optional<QString> renewed = waitOrThrow(api.sharedRefresh(stale));
        EXPECT_EQ(renewed, waitOrThrow(storage.read(SecureStoreKeys::kAccessToken)));

        for (const QString &path :
             {QStringLiteral("/tenants/me/features"), QStringLiteral("/menu/sales-channels")}) {
            EXPECT_NO_THROW(waitOrThrow(api.get(path))) << path.toStdString();
            EXPECT_EQ(answersOf(demo, path, 401), 0) << path.toStdString();
            EXPECT_EQ(answersOf(demo, path, 200), 1) << path.toStdString();
        }
    }
}

} // namespace
