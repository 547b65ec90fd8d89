#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/support/DiagnosticsLog.h"

#include "FakeBackend.h"
#include "HttpRoute.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/ProgramServices.h"

#include <QCoroTask>

#include <functional>

using namespace velmora::platform;

// Redirects of the back end's answers: none is followed, whatever the status
// and wherever it points; the call fails before a byte goes to the new address.
namespace {

// The configured server and a second one on another port. Plain http to any
// other host name, and the CONNECT of https through a proxy, reach the second
// one too (HttpRoute), so whatever left for another origin would be recorded.
class ApiRedirectTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        client = std::make_unique<ApiClient>(
                origin.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage());
        storeTokens();
    }

    static void storeTokens()
    {
        for (const auto &[key, value] :
             {std::pair{"access_token", "tok"}, std::pair{"refresh_token", "r-tok"},
              std::pair{"tenant_id", "t-1"}})
            QCoro::waitFor(programSecureStorage().write(QString::fromLatin1(key),
                                                        QString::fromLatin1(value)));
    }

    FakeBackend origin;
    FakeBackend elsewhere;
    HttpRoute route{elsewhere.port()};
    std::unique_ptr<ApiClient> client;
};

// One kind of call: what goes out, and how it ended.
struct RedirectedCall
{
    const char *name;
    QByteArray method;
    QString path;
    std::function<QCoro::Task<QJsonValue>(ApiClient &)> run;
    QByteArray body;   // as sent; empty: none
    bool carriesToken; // Authorization and X-Tenant-Id go with it
};

QList<RedirectedCall> redirectedCalls()
{
    const QJsonObject pin{{"pin", "2468"}};
    const QJsonObject password{{"email", "owner@deniz.az"}, {"password", "s3cret"}};
    const QByteArray push = R"({"deviceId":"dev-1","items":[{"entityType":"order"}]})";
    return {
            {"PIN sign-in", "POST", "/auth/login",
             [pin](ApiClient &api) { return api.post("/auth/login", pin); },
             QJsonDocument(pin).toJson(QJsonDocument::Compact), false},
            {"password sign-in", "POST", "/auth/login",
             [password](ApiClient &api) { return api.post("/auth/login", password); },
             QJsonDocument(password).toJson(QJsonDocument::Compact), false},
            {"token refresh", "POST", "/auth/refresh",
             [](ApiClient &api) -> QCoro::Task<QJsonValue> {
                 const std::optional<QString> token = co_await api.sharedRefresh("r-tok");
                 if (!token)
                     throw ApiException(ApiErrorKind::unknown, "refresh failed", "POST", {});
                 co_return QJsonValue(*token);
             },
             R"({"refreshToken":"r-tok"})", false},
            {"data read",
             "GET",
             "/orders",
             [](ApiClient &api) { return api.get("/orders", {}, {.silent = true}); },
             {},
             true},
            {"sync push", "POST", "/sync/push",
             [push](ApiClient &api) { return api.postJsonText("/sync/push", push); }, push, true},
    };
}

TEST_F(ApiRedirectTest, NoRedirectIsFollowedSoNothingReachesAnotherOrigin)
{
    const QByteArray here = QByteArray::number(origin.port());
    const QByteArray there = QByteArray::number(elsewhere.port());
    const struct
    {
        const char *name;
        QByteArray location;
    } targets[] = {
            {"same origin", "http://127.0.0.1:" + here + "/api/v1/moved"},
            {"same origin, relative", "/api/v1/moved"},
            {"another https host", "https://elsewhere.example.test/api/v1/moved"},
            {"plain http elsewhere", "http://elsewhere.example.test:" + there + "/api/v1/moved"},
            {"another loopback origin", "http://127.0.0.1:" + there + "/api/v1/moved"},
            {"this machine by another name", "http://localhost:" + here + "/api/v1/moved"},
    };
    // Where a followed redirect would end: new tokens for the refresh.
    origin.onJson(
            "*", "/api/v1/moved", 200,
            QJsonObject{{"data", QJsonObject{{"accessToken", "new"}, {"refreshToken", "r-new"}}}});

    for (const int status : {301, 302, 303, 307, 308}) {
        for (const auto &target : targets) {
            for (const RedirectedCall &call : redirectedCalls()) {
                SCOPED_TRACE(QStringLiteral("%1 to %2, %3")
                                     .arg(status)
                                     .arg(QString::fromLatin1(target.name),
                                          QString::fromLatin1(call.name))
                                     .toStdString());
                storeTokens();
                origin.clearRequests();
                elsewhere.clearRequests();
                origin.on(call.method, "/api/v1" + call.path,
                          FakeResponse::redirect(status, target.location));

                std::optional<ApiException> failure;
                try {
                    waitOrThrow(call.run(*client));
                } catch (const ApiException &error) {
                    failure = error;
                }

                EXPECT_TRUE(elsewhere.requests().isEmpty()) << "a request reached another origin";
                EXPECT_TRUE(origin.requestsTo("/api/v1/moved").isEmpty());
                // The request itself went out once, as it was.
                const QList<RecordedRequest> sent = origin.requestsTo("/api/v1" + call.path);
                EXPECT_EQ(sent.size(), 1);
                EXPECT_EQ(sent.value(0).body, call.body);
                EXPECT_TRUE(failure);
                if (!failure)
                    continue;
                if (call.path == "/auth/refresh") {
                    // The refresh ends without tokens; the stored ones stay.
                    EXPECT_EQ(QCoro::waitFor(programSecureStorage().read("refresh_token")),
                              "r-tok");
                    continue;
                }
                EXPECT_EQ(failure->kind(), ApiErrorKind::redirectRefused);
                EXPECT_FALSE(failure->status().has_value());
                EXPECT_EQ(failure->friendlyMessage().value_or(QString()),
                          "🔒 Server sorğunu başqa ünvana yönləndirdi. Yönləndirməyə əməl "
                          "olunmadı, ora heç nə göndərilmədi. Server ünvanını yoxlayın.");
                EXPECT_EQ(serverAddressOf(failure->url()), origin.baseUrl().toString());
                EXPECT_EQ(sent.value(0).header("Authorization").isEmpty(), !call.carriesToken);
            }
        }
    }
}

TEST_F(ApiRedirectTest, ARefusedRedirectIsNotedInTheDiagnosticsLog)
{
    const QString there = elsewhere.baseUrl().toString();
    origin.on("GET", "/api/v1/orders", FakeResponse::redirect(307, there.toUtf8() + "/steal"));
    const std::exception_ptr failure = waitForFailure(client->get("/orders"));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(elsewhere.requests().isEmpty());

    bool noted = false;
    for (const DiagEntry &entry : DiagnosticsLog::instance().entries()) {
        const QString details = entry.details.value_or(QString());
        noted = noted
                || (entry.category == "network" && entry.level == "error"
                    && details.contains(origin.baseUrl().toString()) && details.contains(there));
    }
    EXPECT_TRUE(noted);
}

} // namespace
