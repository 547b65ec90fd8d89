/*
 * Checks how requests reach the server and how failures come back, with a real ApiClient talking
 * to a fake back end on this machine. The fixture plants tokens in the secure storage that the
 * client reads, a test makes calls and waits for them, and then it inspects the recorded requests,
 * the ApiException and the tokens left behind. Several tests replace a route's answer halfway
 * through, so the order of registering answers, calling and clearing requests matters. The plain
 * tests at the start cover the address and path helpers without any network.
 */
#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/settings/SettingsService.h"
#include "platform/storage/AppSecureStorage.h"

#include "FakeBackend.h"
#include "FakeRawPrinter.h"
#include "HttpRoute.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "common/TlsPreparation.h"

#include "platform/support/DiagnosticsLog.h"
#include "fixtures/ProgramServices.h"

#include <QUrlQuery>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>

#include <QCoroTask>

using namespace velmora::common;
using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Gives each test its own back end and client. Tests that need another address build a second
// ApiClient over the same secure storage.
class ApiClientTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        // The client reads the same storage that store() and stored() use, so tokens planted
        // before a call are the ones it sends, and what it saves or deletes can be read back
        // afterwards.
        client = std::make_unique<ApiClient>(
                backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage());
    }

    // Waits until the write has finished, so a call started on the next line already finds the
    // value.
    void store(const QString &key, const QString &value)
    {
        QCoro::waitFor(programSecureStorage().write(key, value));
    }
    // An absent key comes back as an empty optional, which is how the tests tell a deleted token
    // from one that was kept.
    std::optional<QString> stored(const QString &key)
    {
        return QCoro::waitFor(programSecureStorage().read(key));
    }

    // Runs the call and gives its failure; fails the test when it succeeds.
    ApiException failureOf(QCoro::Task<QJsonValue> task)
    {
        // Only ApiException is caught here. An exception of another type passes through to
        // GoogleTest, which reports it as a failure of the test.
        try {
            waitOrThrow(std::move(task));
        } catch (const ApiException &error) {
            return error;
        }
        // ADD_FAILURE marks the test as failed but does not leave the function, and the fatal
        // ASSERT macros cannot be used in one that returns a value. A placeholder of kind unknown
        // is therefore returned so the caller can carry on.
        ADD_FAILURE() << "the call succeeded";
        return ApiException(ApiErrorKind::unknown, {}, {}, {});
    }

    // Builds the answer of a successful refresh: the pair sits under "data", not at the top level.
    static QJsonObject tokens(const QString &access, const QString &refresh)
    {
        return {{"data", QJsonObject{{"accessToken", access}, {"refreshToken", refresh}}}};
    }

    // Declared before the client because members are destroyed in reverse order: the client goes
    // first, while the server it talks to still exists.
    FakeBackend backend;
    std::unique_ptr<ApiClient> client;
};

// Blanks and trailing slashes go first, then "/api/v1" is added unless the address already ends in
// "/api/v" and digits. So ".../api/v12///" becomes ".../api/v12", while ".../api/v" has no digit
// and gets the whole suffix. An address of nothing but blanks and slashes gives the fallback.
TEST(ApiBaseTest, NormalisesTheConfiguredAddress)
{
    const QString fallback = QStringLiteral("https://fallback.example/api/v1");
    const struct
    {
        const char *configured;
        const char *expected;
    } cases[] = {
            {"https://srv.example/", "https://srv.example/api/v1"},
            {"  https://srv.example  ", "https://srv.example/api/v1"},
            {"https://srv.example/api/v2/", "https://srv.example/api/v2"},
            {"https://srv.example/api/v12///", "https://srv.example/api/v12"},
            {"https://srv.example/api/v1", "https://srv.example/api/v1"},
            {"https://srv.example/api/v", "https://srv.example/api/v/api/v1"},
            {" /// ", "https://fallback.example/api/v1"},
            {"\t//\n", "https://fallback.example/api/v1"},
            {"", "https://fallback.example/api/v1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizeApiBase(QString::fromUtf8(c.configured), fallback),
                  QString::fromUtf8(c.expected))
                << c.configured;
}

// A percent sign is itself encoded, "50%" becoming "50%25", so decoding once gives the id back.
// "." and ".." have no usable encoding, because URL handling resolves them as steps in the path;
// "..." is an ordinary name and passes unchanged.
TEST(ApiBaseTest, IdsBecomeOnePathSegment)
{
    const std::pair<const char *, std::optional<QString>> cases[] = {
            {"ord-1", QStringLiteral("ord-1")},
            {"a/b", QStringLiteral("a%2Fb")},
            {"x?y#z", QStringLiteral("x%3Fy%23z")},
            {"50%", QStringLiteral("50%25")},
            {"a b", QStringLiteral("a%20b")},
            {"...", QStringLiteral("...")},
            {"", std::nullopt},
            {".", std::nullopt},
            {"..", std::nullopt},
    };
    for (const auto &[id, expected] : cases)
        EXPECT_EQ(apiPathSegment(QString::fromUtf8(id)), expected) << id;
}

// Plain http is accepted for localhost, 127.x.x.x and ::1 only, whatever the letter case. The
// whole host has to match: "127.0.0.1.evil.example" merely starts like a loopback address and is
// refused, as is an address without a scheme.
TEST(ApiBaseTest, RequestsGoOnlyOverHttpsOrToThisMachine)
{
    const std::pair<const char *, bool> cases[] = {
            {"https://srv.example/api/v1", true},
            {"HTTPS://srv.example/api/v1", true},
            {"http://127.0.0.1:8080/api/v1", true},
            {"http://127.8.9.10/api/v1", true},
            {"http://localhost/api/v1", true},
            {"http://LocalHost:3000/api/v1", true},
            {"http://[::1]:9/api/v1", true},
            {"http://srv.example/api/v1", false},
            {"http://192.168.1.10/api/v1", false},
            {"http://127.0.0.1.evil.example/api/v1", false},
            {"http://localhost.evil.example/api/v1", false},
            {"http://[::2]/api/v1", false},
            {"ftp://srv.example/api/v1", false},
            {"srv.example/api/v1", false},
    };
    for (const auto &[address, allowed] : cases)
        EXPECT_EQ(maySendTo(QUrl(QString::fromLatin1(address))), allowed) << address;

    // Only scheme, host and port remain. User name, password, path, query and fragment are
    // dropped, so the result can be shown in a message without them.
    EXPECT_EQ(serverAddressOf(QUrl("http://user:pw@pos.example.test:8080/api/v1/auth/login?x=1#f")),
              "http://pos.example.test:8080");
}

TEST_F(ApiClientTest, AddsTokenAndTenantExceptOnOpenPathsAndNoAuthRequests)
{
    store("access_token", "tok");
    store("tenant_id", "t-42");
    // The "*" lets one registration answer GET and POST alike, as the calls below use both.
    for (const char *path : {"/orders", "/menu", "/health/live", "/auth/login", "/auth/register"})
        backend.onJson("*", QStringLiteral("/api/v1") + path, 200, QJsonObject{{"ok", true}});

    QCoro::waitFor(client->get("/orders"));
    // "/menu" would normally carry the credentials like "/orders"; here the noAuth option alone
    // keeps them off. The three calls after it pass no option and go out bare because of their
    // paths.
    QCoro::waitFor(client->get("/menu", {}, ApiRequestOptions{.noAuth = true}));
    QCoro::waitFor(client->get("/health/live"));
    QCoro::waitFor(client->post("/auth/login", QJsonObject{{"pin", "1"}}));
    QCoro::waitFor(client->post("/auth/register", QJsonObject{}));

    const auto orders = backend.requestsTo("/api/v1/orders").value(0);
    EXPECT_EQ(orders.header("Authorization"), "Bearer tok");
    EXPECT_EQ(orders.header("X-Tenant-Id"), "t-42");
    EXPECT_EQ(orders.header("Content-Type"), "application/json");
    for (const char *bare :
         {"/api/v1/menu", "/api/v1/health/live", "/api/v1/auth/login", "/api/v1/auth/register"}) {
        const auto request = backend.requestsTo(bare).value(0);
        // value(0) gives a default-constructed request when none was recorded, and its headers
        // would be empty too. Comparing the path makes sure the two header checks look at a
        // request that really arrived.
        EXPECT_EQ(request.path, bare);
        EXPECT_TRUE(request.header("Authorization").isEmpty()) << bare;
        EXPECT_TRUE(request.header("X-Tenant-Id").isEmpty()) << bare;
    }
}

TEST_F(ApiClientTest, WithoutTenantOnlyTheTokenGoesOut)
{
    store("access_token", "tok");
    backend.onJson("GET", "/api/v1/orders", 200, QJsonArray{1, 2});
    const QJsonValue answer = QCoro::waitFor(client->get("/orders"));
    EXPECT_EQ(answer.toArray().size(), 2);
    const auto request = backend.requestsTo("/api/v1/orders").value(0);
    EXPECT_EQ(request.header("Authorization"), "Bearer tok");
    // Looks for the header itself rather than its value, so a tenant header sent with an empty
    // value would fail as well.
    EXPECT_FALSE(request.headers.contains("x-tenant-id"));
}

TEST_F(ApiClientTest, ConcurrentUnauthorisedCallsShareOneRefreshAndAreEachRepeated)
{
    store("access_token", "old");
    store("refresh_token", "r-old");
    store("tenant_id", "t-1");
    // The answer depends on the token: the old one gets 401, the new one gets the caller's own "n"
    // back. A call can therefore succeed only after being repeated with the renewed token.
    backend.on("GET", "/api/v1/orders", [](const RecordedRequest &r) {
        return r.header("Authorization") == "Bearer new"
                ? FakeResponse::json(200, QJsonObject{{"id", r.query.queryItemValue("n")}})
                : FakeResponse::json(401, QJsonObject{{"message", "expired"}});
    });
    // The 150 holds the refresh answer back, leaving time for the other calls to receive their 401
    // while the one refresh is still under way.
    backend.on("POST", "/api/v1/auth/refresh",
               FakeResponse::json(200, tokens("new", "r-new"), 150));

    // A QCoro task starts running when it is created, so all three calls are under way before the
    // first is waited for. Waiting inside this loop would make them run one after another and
    // leave nothing to share.
    std::vector<QCoro::Task<QJsonValue>> calls;
    for (int n = 0; n < 3; ++n)
        calls.push_back(client->get("/orders", QUrlQuery{{"n", QString::number(n)}}));
    // Each call must get the answer to its own query: the call with n=2 has to return "2", not a
    // result shared along with the refresh.
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(QCoro::waitFor(calls[n]).toObject().value("id").toString(), QString::number(n));

    EXPECT_EQ(backend.countOf("POST", "/api/v1/auth/refresh"), 1);
    EXPECT_EQ(backend.requestsTo("/api/v1/auth/refresh")
                      .value(0)
                      .json()
                      .value("refreshToken")
                      .toString(),
              "r-old");
    // Counts only requests with the new token, leaving out the first attempts that were refused.
    // Three calls must give exactly three repeats, each with the tenant header again.
    int repeated = 0;
    for (const auto &r : backend.requestsTo("/api/v1/orders"))
        if (r.header("Authorization") == "Bearer new") {
            ++repeated;
            EXPECT_EQ(r.header("X-Tenant-Id"), "t-1");
        }
    EXPECT_EQ(repeated, 3);
    EXPECT_EQ(stored("access_token"), "new");
    EXPECT_EQ(stored("refresh_token"), "r-new");

    // The slot is empty again: a later 401 starts a new refresh.
    backend.on("GET", "/api/v1/orders", FakeResponse::json(401, QJsonObject{}));
    // The route now refuses every token, so the repeat fails as well and so does the call. The
    // refresh count still rises from 1 to 2, which shows that a finished refresh is not reused.
    failureOf(client->get("/orders"));
    EXPECT_EQ(backend.countOf("POST", "/api/v1/auth/refresh"), 2);
}

TEST_F(ApiClientTest, RefusedRefreshDeletesBothTokensAndPassesTheFirstFailureOn)
{
    // The pair is stored anew in each pass because the pass before has deleted it.
    for (int refusal : {401, 403}) {
        store("access_token", "old");
        store("refresh_token", "r-old");
        backend.onJson("GET", "/api/v1/orders", 401, QJsonObject{{"message", "expired"}});
        backend.onJson("POST", "/api/v1/auth/refresh", refusal, QJsonObject{});
        const ApiException failure = failureOf(client->get("/orders"));
        // The status is 401 even when the refresh was refused with 403: the caller learns what
        // happened to its own request, not to the refresh made on its behalf.
        EXPECT_EQ(failure.status(), 401) << refusal;
        EXPECT_EQ(failure.friendlyMessage().value_or(QString()),
                  "🔐 İcazə müddətiniz bitib. Yenidən daxil olun.");
        EXPECT_FALSE(stored("access_token").has_value()) << refusal;
        EXPECT_FALSE(stored("refresh_token").has_value()) << refusal;
    }
}

TEST_F(ApiClientTest, RefreshThatFailsOtherwiseKeepsTheTokens)
{
    // The second answer has status 200 but lacks the refresh token. Such half a pair counts as a
    // failed refresh, and its "only-one" must not replace the stored access token.
    const FakeResponse failures[] = {
            FakeResponse::json(500, QJsonObject{}),
            FakeResponse::json(200,
                               QJsonObject{{"data", QJsonObject{{"accessToken", "only-one"}}}}),
    };
    for (const FakeResponse &refreshAnswer : failures) {
        store("access_token", "old");
        store("refresh_token", "r-old");
        backend.onJson("GET", "/api/v1/orders", 401, QJsonObject{});
        backend.on("POST", "/api/v1/auth/refresh", refreshAnswer);
        EXPECT_EQ(failureOf(client->get("/orders")).status(), 401);
        EXPECT_EQ(stored("access_token"), "old");
        EXPECT_EQ(stored("refresh_token"), "r-old");
    }
}

TEST_F(ApiClientTest, FailedRepeatPassesTheFirstFailureOn)
{
    store("access_token", "old");
    store("refresh_token", "r-old");
    // The refresh works, but the repeated request meets a 500. The caller must still get the first
    // answer, "expired" with 401, and not "boom".
    backend.on("GET", "/api/v1/orders", [](const RecordedRequest &r) {
        return r.header("Authorization") == "Bearer new"
                ? FakeResponse::json(500, QJsonObject{{"message", "boom"}})
                : FakeResponse::json(401, QJsonObject{{"message", "expired"}});
    });
    backend.onJson("POST", "/api/v1/auth/refresh", 200, tokens("new", "r-new"));
    const ApiException failure = failureOf(client->get("/orders"));
    EXPECT_EQ(failure.status(), 401);
    EXPECT_EQ(failure.body().toObject().value("message").toString(), "expired");
    // Two requests: the original and one repeat. A failed repeat is not tried again.
    EXPECT_EQ(backend.countOf("GET", "/api/v1/orders"), 2);
}

TEST_F(ApiClientTest, UnauthorisedWithoutRefreshTokenOrFromRefreshItselfIsNotRefreshed)
{
    store("access_token", "old");
    backend.onJson("GET", "/api/v1/orders", 401, QJsonObject{});
    // Nothing can be renewed without a stored refresh token, so the 401 comes straight back, still
    // with a message for the user.
    const ApiException noToken = failureOf(client->get("/orders"));
    EXPECT_EQ(noToken.status(), 401);
    EXPECT_TRUE(noToken.friendlyMessage().has_value());

    store("refresh_token", "r");
    backend.onJson("POST", "/api/v1/auth/refresh", 401, QJsonObject{});
    EXPECT_EQ(failureOf(client->post("/auth/refresh", QJsonObject{{"refreshToken", "x"}})).status(),
              401);
    // The one request counted is the test's own. A second would mean that the client had answered
    // a 401 from the refresh path with another refresh.
    EXPECT_EQ(backend.countOf("POST", "/api/v1/auth/refresh"), 1);
    // The refused token was "x", given by the caller, so the stored "r" has to survive.
    EXPECT_EQ(stored("refresh_token"), "r");
}

// Only the server's word that the session is over is a lost session: not a
// refresh that failed some other way, nor a sign-in refused.
TEST_F(ApiClientTest, ALostSessionIsAnnouncedOnlyWhenNoRenewalIsPossible)
{
    struct Case
    {
        const char *name;
        std::optional<QString> refreshToken;
        FakeResponse refreshAnswer;
        QString path;
        // How often sessionRefused must fire during the case's single call.
        int announced;
        // The next staff member's pair is stored while the refresh is on its way.
        bool newerPairMeanwhile = false;
    };
    const Case cases[] = {
            {"refresh refused", "r", FakeResponse::json(401, QJsonObject{}), "/orders", 1},
            {"refresh forbidden", "r", FakeResponse::json(403, QJsonObject{}), "/orders", 1},
            {"no refresh token", std::nullopt, FakeResponse::json(200, QJsonObject{}), "/orders",
             1},
            {"refresh server error", "r", FakeResponse::json(500, QJsonObject{}), "/orders", 0},
            {"renewed", "r", FakeResponse::json(200, tokens("new", "r-new")), "/orders", 0},
            {"a refused PIN", "r", FakeResponse::json(401, QJsonObject{}), "/auth/login", 0},
            {"refused while the next member signed in", "r", FakeResponse::json(401, QJsonObject{}),
             "/orders", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case left. A leftover refresh token would turn the "no refresh
        // token" case into an ordinary refresh.
        waitOrThrow(programSecureStorage().deleteAll());
        store("access_token", "old");
        if (c.refreshToken)
            store("refresh_token", *c.refreshToken);
        backend.on("*", "/api/v1" + c.path, [](const RecordedRequest &r) {
            return r.header("Authorization") == "Bearer new"
                    ? FakeResponse::json(200, QJsonObject{})
                    : FakeResponse::json(401, QJsonObject{});
        });
        // With newerPairMeanwhile the new pair is stored after the request carrying "r" has
        // arrived and before its refusal is returned. The client then holds a refusal for a token
        // that is no longer the stored one.
        backend.on("POST", "/api/v1/auth/refresh", [&](const RecordedRequest &) {
            if (c.newerPairMeanwhile) {
                store("access_token", "next");
                store("refresh_token", "r-next");
            }
            return c.refreshAnswer;
        });
        int announced = 0;
        const QMetaObject::Connection counted =
                QObject::connect(client.get(), &ApiClient::sessionRefused, [&] { ++announced; });
        // Some cases succeed and others fail; both outcomes are accepted here, as only the
        // announcements and the stored pair are checked.
        try {
            waitOrThrow(client->post(c.path, QJsonObject{}));
        } catch (const ApiException &) {
        }
        // The client outlives this pass of the loop but the counter does not, so the connection
        // that refers to it has to end here.
        QObject::disconnect(counted);
        EXPECT_EQ(announced, c.announced);
        // The refusal was for "r", so the next member's pair must not be deleted with it.
        if (c.newerPairMeanwhile)
            EXPECT_EQ(stored("refresh_token"), QStringLiteral("r-next"));
    }
}

TEST_F(ApiClientTest, RefusedSignInIsNeverRefreshedNorSentAgain)
{
    // A device set up by its owner holds tokens; a refused PIN or password must
    // still go out once and come back as the refusal.
    store("access_token", "old");
    store("refresh_token", "r-old");
    // A refresh would succeed if it were tried. A client that took the refused sign-in for an
    // expired token would therefore show up in the request counts and in the stored access token.
    backend.onJson("POST", "/api/v1/auth/refresh", 200, tokens("new", "r-new"));
    const struct
    {
        const char *name;
        QString path;
        QJsonObject body;
    } cases[] = {
            {"PIN", "/auth/login", {{"pin", "9999"}, {"tenantSlug", "nergiz"}}},
            {"password",
             "/auth/login",
             {{"brandSlug", "nergiz"}, {"email", "a@b.az"}, {"password", "wrong"}}},
            {"registration", "/auth/register", {{"email", "a@b.az"}, {"password", "wrong"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The first two cases use the same path, so without clearing, the second would count the
        // first one's request as well.
        backend.clearRequests();
        backend.onJson("POST", "/api/v1" + c.path, 401, QJsonObject{{"message", "refused"}});
        const ApiException failure = failureOf(client->post(c.path, c.body));
        EXPECT_EQ(failure.status(), 401);
        EXPECT_EQ(backend.countOf("POST", "/api/v1" + c.path), 1);
        EXPECT_EQ(backend.countOf("POST", "/api/v1/auth/refresh"), 0);
        EXPECT_EQ(stored("access_token"), "old");
    }
}

TEST_F(ApiClientTest, NothingIsSentInClearToAnotherMachine)
{
    store("access_token", "tok");
    store("refresh_token", "r-tok");
    store("tenant_id", "t-1");
    // Plain http with a host name that is not loopback, which is the combination the client must
    // refuse.
    const QString server = QStringLiteral("http://pos.example.test:%1").arg(backend.port());
    HttpRoute route(backend.port());
    {
        // The address does lead to the fake back end: a bare client's request arrives.
        QNetworkAccessManager bare;
        std::unique_ptr<QNetworkReply> reply(
                bare.get(QNetworkRequest(QUrl(server + "/api/v1/probe"))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // These are ASSERTs because the check for no requests further down proves something only
        // if this address really reaches the back end.
        ASSERT_TRUE(finished.wait(5000));
        ASSERT_EQ(backend.countOf("GET", "/api/v1/probe"), 1);
        // Drops the probe, so the recorded list is empty unless the client itself sends something.
        backend.clearRequests();
    }

    ApiClient insecure(server + QStringLiteral("/api/v1"), programSecureStorage());
    const ApiException pin = failureOf(insecure.post("/auth/login", QJsonObject{{"pin", "2468"}}));
    const ApiException password = failureOf(insecure.post("/auth/login",
                                                          QJsonObject{{"brandSlug", "deniz"},
                                                                      {"email", "owner@deniz.az"},
                                                                      {"password", "s3cret"}}));
    const ApiException refresh =
            failureOf(insecure.post("/auth/refresh", QJsonObject{{"refreshToken", "r-tok"}}));
    // Only this call is silent, to show that the option is carried into a failure raised before
    // anything is sent.
    const ApiException data =
            failureOf(insecure.get("/orders", {}, ApiRequestOptions{.silent = true}));
    EXPECT_TRUE(backend.requests().isEmpty()) << "a request reached the network";

    for (const ApiException *failure : {&pin, &password, &refresh, &data}) {
        EXPECT_EQ(failure->kind(), ApiErrorKind::insecureAddress);
        // No answer was received, so there is no status to report.
        EXPECT_FALSE(failure->status().has_value());
        EXPECT_TRUE(QString::fromUtf8(failure->what()).contains(server)) << failure->what();
        const QString friendly = failure->friendlyMessage().value_or(QString());
        EXPECT_TRUE(friendly.contains(server)) << friendly.toStdString();
        // The user is shown the server's address, without the API path that the client adds to its
        // requests.
        EXPECT_FALSE(friendly.contains("api/v1")) << friendly.toStdString();
    }
    EXPECT_TRUE(data.isSilent());

    // The diagnostics log says why.
    bool logged = false;
    // Searches all the entries, since the log is shared by the whole program and may hold others
    // besides the ones made here.
    for (const DiagEntry &entry : DiagnosticsLog::instance().entries())
        logged = logged
                || (entry.category == "network"
                    && entry.details.value_or(QString()).contains(server));
    EXPECT_TRUE(logged);
    // The stored tokens are left as they were.
    EXPECT_EQ(stored("access_token"), "tok");
    EXPECT_EQ(stored("refresh_token"), "r-tok");
}

TEST_F(ApiClientTest, PlainHttpToThisMachineStillWorks)
{
    store("access_token", "tok");
    backend.onJson("POST", "/api/v1/auth/login", 200, QJsonObject{{"ok", true}});
    backend.onJson("GET", "/api/v1/orders", 200, QJsonArray{});
    for (const QString &host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        // Both host names lead to the same back end. Clearing makes value(0) below the request of
        // this pass and not of the one before.
        backend.clearRequests();
        ApiClient local(QStringLiteral("http://%1:%2/api/v1").arg(host).arg(backend.port()),
                        programSecureStorage());
        EXPECT_EQ(QCoro::waitFor(local.post("/auth/login", QJsonObject{{"pin", "2468"}}))
                          .toObject()
                          .value("ok"),
                  true)
                << host.toStdString();
        QCoro::waitFor(local.get("/orders"));
        EXPECT_EQ(backend.requestsTo("/api/v1/auth/login").value(0).json().value("pin").toString(),
                  "2468");
        EXPECT_EQ(backend.requestsTo("/api/v1/orders").value(0).header("Authorization"),
                  "Bearer tok");
    }
}

// The program's trusted roots are prepared just before the first encrypted
// request, once, and never for a request in clear to this machine.
TEST_F(ApiClientTest, TheTlsPreparationRunsOnceBeforeTheFirstHttpsRequest)
{
    int prepared = 0;
    // The hook refers to a local counter, so it is replaced with an empty one before the test
    // ends.
    setTlsPreparation([&prepared] { ++prepared; });
    backend.onJson("GET", "/api/v1/orders", 200, QJsonArray{});
    QCoro::waitFor(client->get("/orders"));
    EXPECT_EQ(prepared, 0) << "prepared for a request in clear";

    // Nothing listens there: the request fails, after the preparation.
    QTcpServer closed;
    // Listening lets the system choose a free port; closing it again leaves a port number that
    // nobody answers on.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    ApiClient secure(QStringLiteral("https://127.0.0.1:%1/api/v1").arg(port),
                     programSecureStorage());
    // The first attempt raises the count to 1 and the second must leave it there, although both
    // fail to connect.
    for (int attempt = 0; attempt < 2; ++attempt) {
        failureOf(secure.get("/orders", {}, ApiRequestOptions{.silent = true}));
        EXPECT_EQ(prepared, 1) << "attempt " << attempt;
    }
    setTlsPreparation({});
}

TEST_F(ApiClientTest, FriendlyMessageIsInTheLanguageChosenWhenTheCallFailed)
{
    // These settings belong to the services shared by the whole test program, so a locale left
    // changed would carry over into later tests.
    SettingsService &settings = TerminalServices::current().settings();
    const QString localeBefore = settings.state().locale;
    const struct LocaleReset
    {
        SettingsService &settings;
        QString locale;
        // Restoring in a destructor also covers a test that is cut short by an exception.
        ~LocaleReset()
        {
            QCoro::waitFor(settings.update(settings.state().copyWith({.locale = locale})));
        }
    } localeReset{settings, localeBefore};

    // For a 503 the program's own text is shown and the server's "ignored" is not.
    backend.onJson("GET", "/api/v1/down", 503, QJsonObject{{"message", "ignored"}});
    backend.onJson("GET", "/api/v1/busy", 429, QJsonObject{});
    const struct
    {
        const char *locale;
        QString serverDown;
        QString tooMany;
    } cases[] = {
            {"az", "🔧 Server hazırda mövcud deyil. Bir neçə dəqiqə sonra yenidən cəhd edin.",
             "⏳ Çox tez-tez sorğu göndərirsiniz. Bir az gözləyin."},
            {"en", "🔧 The server is not available right now. Try again in a few minutes.",
             "⏳ Too many requests in a short time. Please wait a moment."},
            {"ru", "🔧 Сервер сейчас недоступен. Повторите через несколько минут.",
             "⏳ Слишком много запросов подряд. Подождите немного."},
            {"tr", "🔧 Sunucu şu anda kullanılamıyor. Birkaç dakika sonra tekrar deneyin.",
             "⏳ Çok sık istek gönderiyorsunuz. Biraz bekleyin."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        // The change of language is waited for before the calls, so each failure is made with the
        // new locale in force.
        QCoro::waitFor(settings.update(
                settings.state().copyWith({.locale = QString::fromLatin1(c.locale)})));
        EXPECT_EQ(failureOf(client->get("/down")).friendlyMessage(), c.serverDown);
        EXPECT_EQ(failureOf(client->get("/busy")).friendlyMessage(), c.tooMany);
    }
}

TEST_F(ApiClientTest, SendTimeoutEndsABodyThatStopsGoingOut)
{
    // A peer that accepts but never reads: the body backs up once the buffers
    // are full. Without its own send time-out only the connect time-out would
    // end the request.
    FakeRawPrinter peer(FakeRawPrinter::Options{.mode = FakeRawPrinterMode::stopReading,
                                                .receiveBufferBytes = 4096});
    ApiClient stalled(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(peer.port()),
                      programSecureStorage());
    // The other time-outs are far beyond the bound below, which leaves room for
    // building and writing the 16 MiB body on a loaded machine.
    stalled.setTimeouts(60000, 60000);
    // About 16.8 million one-byte characters, far more than the peer's 4096-byte receive buffer,
    // so the writing has to stall.
    const QJsonObject body{{"blob", QString(16 * 1024 * 1024, QLatin1Char('x'))}};
    QElapsedTimer elapsed;
    elapsed.start();
    const ApiException failure = failureOf(
            stalled.post("/big", body, ApiRequestOptions{.silent = true, .sendTimeoutMs = 300}));
    EXPECT_EQ(failure.kind(), ApiErrorKind::sendTimeout);
    // The bound is half of the other time-outs' 60000, so a request that ends within it was not
    // ended by one of those.
    EXPECT_LT(elapsed.elapsed(), 30000);
}

TEST_F(ApiClientTest, FailureKindsAndFriendlyMessage)
{
    // Refused connection: a port nobody listens on.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    ApiClient unreachable(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(closedPort),
                          programSecureStorage());
    // Nothing answers at all here, so the failure is a connection error, whose text tells the user
    // to check the network.
    const ApiException refused =
            failureOf(unreachable.get("/x", {}, ApiRequestOptions{.silent = true}));
    EXPECT_EQ(refused.kind(), ApiErrorKind::connectionError);
    EXPECT_TRUE(refused.isSilent());
    EXPECT_EQ(refused.friendlyMessage().value_or(QString()),
              "📡 İnternet bağlantısı yoxdur. Wi-Fi və ya kabeli yoxlayın.");

    // An answer slower than the receive time-out.
    client->setTimeouts(2000, 100);
    // The answer is held back for 1000, ten times the receive time-out of 100 set above, so the
    // time-out comes first.
    backend.onJson("GET", "/api/v1/slow", 200, QJsonObject{}, 1000);
    EXPECT_EQ(failureOf(client->get("/slow")).kind(), ApiErrorKind::receiveTimeout);

    // An error status with its decoded body; a text answer stays text.
    backend.onJson("POST", "/api/v1/orders", 409,
                   QJsonObject{{"error", QJsonObject{{"message", "taken"}}}});
    const ApiException conflict = failureOf(client->post("/orders", QJsonObject{{"a", 1}}));
    EXPECT_EQ(conflict.kind(), ApiErrorKind::badResponse);
    // The server's own message, nested under "error", becomes the friendly text for this status.
    EXPECT_EQ(conflict.friendlyMessage().value_or(QString()), "taken");
    FakeResponse text;
    text.body = "plain words";
    text.contentType = "text/plain";
    backend.on("GET", "/api/v1/text", text);
    EXPECT_EQ(QCoro::waitFor(client->get("/text")).toString(), "plain words");
}

} // namespace

TEST_F(ApiClientTest, PutSendsItsBodyWithTheCredentials)
{
    store("access_token", "tok");
    backend.onJson("PUT", "/api/v1/print-configs/mine", 200, QJsonObject{{"ok", true}});

    // A JSON value goes out as QJsonDocument writes it; a text exactly as given,
    // its members in the caller's order.
    const QJsonValue fromValue =
            QCoro::waitFor(client->put("/print-configs/mine", QJsonObject{{"b", 1}, {"a", "x"}}));
    // QJsonObject keeps its members sorted by key, so passing this through it would give
    // {"a":{"b":2,"y":1},"z":true}. The order z, a, y, b shows that the text was not parsed and
    // written again.
    const QByteArray ordered = R"({"z":true,"a":{"y":1,"b":2}})";
    const QJsonValue fromText = QCoro::waitFor(client->putJsonText("/print-configs/mine", ordered));

    EXPECT_EQ(fromValue.toObject().value("ok"), true);
    EXPECT_EQ(fromText.toObject().value("ok"), true);
    const auto requests = backend.requestsTo("/api/v1/print-configs/mine");
    ASSERT_EQ(requests.size(), 2);
    for (const RecordedRequest &request : requests) {
        EXPECT_EQ(request.method, "PUT");
        EXPECT_EQ(request.header("Authorization"), "Bearer tok");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
    }
    // The object was built with "b" first; the sorted keys put "a" in front.
    EXPECT_EQ(requests[0].body, R"({"a":"x","b":1})");
    EXPECT_EQ(requests[1].body, ordered);

    // A refusal reaches the caller like any other method's.
    backend.onJson("PUT", "/api/v1/print-configs/mine", 400, QJsonObject{{"message", "bad"}});
    const ApiException refused = failureOf(client->putJsonText("/print-configs/mine", ordered));
    EXPECT_EQ(refused.kind(), ApiErrorKind::badResponse);
    EXPECT_EQ(refused.status(), 400);
}

TEST_F(ApiClientTest, QueryValuesArriveAsGivenPlusSignsIncluded)
{
    // QUrlQuery leaves "+" unencoded and servers read it as a blank, so every
    // query value must arrive exactly as the caller gave it.
    backend.onJson("GET", "/api/v1/echo", 200, QJsonObject{});
    const QString values[] = {QStringLiteral("+994 50"),   QStringLiteral("a+b"),
                              QStringLiteral("x&y=z#w"),   QStringLiteral("100%_'\\"),
                              QStringLiteral("Məmməd 🍕"), QStringLiteral("%2B")};
    for (const QString &value : values) {
        SCOPED_TRACE(value.toStdString());
        backend.clearRequests();
        QUrlQuery query;
        // Encodes the value before QUrlQuery sees it, so that "a+b" travels as "a%2Bb".
        query.addQueryItem(QStringLiteral("search"), literalQueryValue(value));
        query.addQueryItem(QStringLiteral("limit"), QStringLiteral("50"));
        waitOrThrow(client->get(QStringLiteral("/echo"), query));
        // Ends the test when nothing arrived, because first() must not be called on an empty list.
        ASSERT_EQ(backend.requests().size(), 1);
        const QUrlQuery received = backend.requests().first().query;
        const QString sent = received.query(QUrl::FullyEncoded);
        EXPECT_FALSE(sent.contains(QLatin1Char('+'))) << sent.toStdString();
        // Decoded as a server decodes a form value ("+" as a blank).
        QString asServerReads =
                received.queryItemValue(QStringLiteral("search"), QUrl::FullyEncoded);
        // Blanks are put in before the percent-decoding. The other way round, "a%2Bb" would first
        // become "a+b" and then "a b", and a correct request would look wrong.
        asServerReads.replace(QLatin1Char('+'), QLatin1Char(' '));
        // Decoded exactly once: the value "%2B" has to travel as "%252B" to come out as "%2B" and
        // not as a plus sign.
        EXPECT_EQ(QUrl::fromPercentEncoding(asServerReads.toUtf8()), value);
        EXPECT_EQ(received.queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));
    }
}
