/*
 * Runs the kds API client against a fake HTTP backend and checks what goes over the wire and what
 * stays in the store afterwards. Each case fills the secure storage, scripts the backend's answers
 * by path, awaits the call, then reads the recorded requests. The access token links the pieces:
 * the client signs with it, renews it after a 401 and ends the session when renewal does not help.
 * Two further tests cover the realtime side, namely how its address is cut from the API base and
 * which origins get a socket.
 */
#include "fixtures/KdsServicesFixture.h"

#include "core/api/KdsApiAddress.h"
#include "core/auth/AuthService.h"
#include "core/realtime/RealtimeService.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmora::platform;

namespace {

TEST_F(KdsServicesTest, SignsEveryPathButTheSignInAndHealthOnes)
{
    struct Case
    {
        const char *path;
        bool signedRequest;
    };
    const Case cases[] = {
            {"/orders", true},           {"/menu/kitchens", true}, {"/auth/logout", true},
            {"/auth/login", false},      {"/auth/refresh", false}, {"/health", false},
            {"/orders/o1/status", true},
    };
    // Both values are stored before any case runs, so an unsigned request lacks its headers
    // because of its path and not because the store is empty.
    store("access_token", "tok");
    store("tenant_id", "t-1");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        backend.onJson("*", path(c.path), 200, QJsonObject{});
        // Dropping the earlier requests makes value(0) the request of this case.
        backend.clearRequests();
        waitOrThrow(api().post(QString::fromLatin1(c.path), QJsonObject{}));
        const RecordedRequest request = backend.requests().value(0);
        EXPECT_EQ(request.header("Authorization"), c.signedRequest ? "Bearer tok" : "");
        EXPECT_EQ(request.header("X-Tenant-Id"), c.signedRequest ? "t-1" : "");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
    }
}

TEST_F(KdsServicesTest, AMissingTokenOrTenantLeavesOnlyItsHeaderOut)
{
    backend.onJson("GET", path("/orders"), 200, QJsonObject{});
    store("tenant_id", "t-1");
    waitOrThrow(api().get("/orders"));
    // Absence is checked on the header map, because comparing the value with an empty text would
    // also accept a header sent empty.
    EXPECT_FALSE(backend.requests().value(0).headers.contains("authorization"));
    EXPECT_EQ(backend.requests().value(0).header("X-Tenant-Id"), "t-1");

    // The roles are now swapped: the tenant goes and the token comes. The recorded requests are
    // not cleared in between, so this second call is value(1).
    waitOrThrow(services->secureStorage().remove("tenant_id"));
    store("access_token", "tok");
    waitOrThrow(api().get("/orders"));
    EXPECT_EQ(backend.requests().value(1).header("Authorization"), "Bearer tok");
    EXPECT_FALSE(backend.requests().value(1).headers.contains("x-tenant-id"));
}

// How a 401 ends: renewed and repeated, or the session over (both tokens
// deleted, the hook called once, the first 401 to the caller). Other failures
// pass untouched.
TEST_F(KdsServicesTest, AnUnauthorisedAnswerIsRenewedOnceOrEndsTheSession)
{
    struct Case
    {
        const char *name;
        // The answer to a request carrying the old token; repeatStatus is the answer to one
        // carrying any other token.
        int firstStatus;
        bool refreshStored;
        FakeResponse refreshAnswer;
        int repeatStatus;
        bool succeeds;
        bool sessionEnds;
        int refreshes;
    };
    // In "the repeat fails otherwise" the first request gets 401, the refresh yields "new" and the
    // repeat gets 500. The caller still sees the 401 with the message "first", and the session is
    // over although the renewal itself worked.
    const Case cases[] = {
            {"renewed", 401, true, FakeResponse::json(200, tokens("new", "r-new")), 200, true,
             false, 1},
            {"the repeat is refused too", 401, true,
             FakeResponse::json(200, tokens("new", "r-new")), 401, false, true, 1},
            {"the repeat fails otherwise", 401, true,
             FakeResponse::json(200, tokens("new", "r-new")), 500, false, true, 1},
            {"refresh refused", 401, true, FakeResponse::json(401, QJsonObject{}), 200, false, true,
             1},
            {"refresh answer without a refresh token", 401, true,
             FakeResponse::json(200, QJsonObject{{"data", QJsonObject{{"accessToken", "a"}}}}), 200,
             false, true, 1},
            {"no refresh token stored", 401, false, FakeResponse::json(200, QJsonObject{}), 200,
             false, true, 0},
            {"forbidden", 403, true, FakeResponse::json(200, QJsonObject{}), 200, false, false, 0},
            {"server error", 500, true, FakeResponse::json(200, QJsonObject{}), 200, false, false,
             0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearRequests();
        // Stored again for each case, since the case before has either replaced the token or had
        // it deleted.
        store("access_token", "old");
        if (c.refreshStored)
            store("refresh_token", "r-old");
        else
            waitOrThrow(services->secureStorage().remove("refresh_token"));
        // The answer depends on the token and not on a call counter, so the second answer can only
        // be reached by a request that really carries a different token.
        backend.on("GET", path("/orders"), [&c](const RecordedRequest &r) {
            return r.header("Authorization") == "Bearer old"
                    ? FakeResponse::json(c.firstStatus, QJsonObject{{"message", "first"}})
                    : FakeResponse::json(c.repeatStatus, QJsonObject{{"repeat", true}});
        });
        backend.on("POST", path("/auth/refresh"), c.refreshAnswer);
        int hookCalls = 0;
        // The hook captures a counter that lives for one pass of the loop, so each pass has to set
        // its own.
        api().setSessionExpiredHook([&] { ++hookCalls; });

        if (c.succeeds) {
            // Only the second answer has "repeat" in its body, which proves the caller got the
            // repeated request's result.
            EXPECT_TRUE(waitOrThrow(api().get("/orders")).toObject().value("repeat").toBool());
            EXPECT_EQ(stored("access_token"), "new");
            EXPECT_EQ(stored("refresh_token"), "r-new");
        } else {
            const ApiException failure = failureOf(api().get("/orders"));
            EXPECT_EQ(failure.status(), c.firstStatus);
            EXPECT_EQ(failure.body().toObject().value("message").toString(), "first");
        }
        EXPECT_EQ(hookCalls, c.sessionEnds ? 1 : 0);
        if (c.sessionEnds) {
            EXPECT_FALSE(stored("access_token"));
            EXPECT_FALSE(stored("refresh_token"));
        }
        EXPECT_EQ(backend.countOf("POST", path("/auth/refresh")), c.refreshes);
        // The renewal must spend the token that was stored before it, not one from its own answer.
        if (c.refreshes)
            EXPECT_EQ(
                    backend.requestsTo(path("/auth/refresh")).value(0).json().value("refreshToken"),
                    "r-old");
    }
}

TEST_F(KdsServicesTest, ARefusedSignInIsARefusalNeverARenewal)
{
    // With a refresh token at hand a renewal would be possible, so the zero count below shows that
    // the sign-in path itself rules it out.
    store("refresh_token", "r");
    backend.onJson("POST", path("/auth/login"), 401, QJsonObject{{"message", "no"}});
    int hookCalls = 0;
    api().setSessionExpiredHook([&] { ++hookCalls; });
    EXPECT_EQ(failureOf(api().post("/auth/login", QJsonObject{})).status(), 401);
    EXPECT_EQ(backend.countOf("POST", path("/auth/refresh")), 0);
    EXPECT_EQ(hookCalls, 0);
    EXPECT_EQ(stored("refresh_token"), "r");
}

TEST_F(KdsServicesTest, RequestsMeetingA401TogetherSpendTheRefreshTokenOnce)
{
    store("access_token", "old");
    store("refresh_token", "r-old");
    // Echoing n back lets each caller be checked for its own answer after the shared renewal.
    backend.on("GET", path("/orders"), [](const RecordedRequest &r) {
        return r.header("Authorization") == "Bearer new"
                ? FakeResponse::json(200, QJsonObject{{"n", r.query.queryItemValue("n")}})
                : FakeResponse::json(401, QJsonObject{});
    });
    backend.on("POST", path("/auth/refresh"), FakeResponse::json(200, tokens("new", "r-new"), 100));
    // A QCoro task starts running when it is created, so all four calls are under way before the
    // first is awaited. Awaiting them one by one would let the first renew alone and prove nothing
    // about sharing.
    std::vector<QCoro::Task<QJsonValue>> calls;
    for (int n = 0; n < 4; ++n)
        calls.push_back(api().get("/orders", QUrlQuery{{"n", QString::number(n)}}));
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(waitOrThrow(std::move(calls[n])).toObject().value("n").toString(),
                  QString::number(n));
    EXPECT_EQ(backend.countOf("POST", path("/auth/refresh")), 1);
    // The auth service reports no error, so none of the four calls was taken for the end of the
    // session.
    EXPECT_EQ(services->auth().state().lastError, std::nullopt);
}

TEST_F(KdsServicesTest, ARequestSentWithAReplacedTokenIsRepeatedWithoutANewRenewal)
{
    store("access_token", "new");
    store("refresh_token", "r-new");
    int calls = 0;
    // The first request gets a 401 that the backend holds back until told to release it. Later
    // ones succeed only with the token "newer".
    backend.on("GET", path("/orders"), [&](const RecordedRequest &r) {
        if (calls++ == 0) {
            FakeResponse expired = FakeResponse::json(401, QJsonObject{});
            expired.held = true;
            return expired;
        }
        return FakeResponse::json(r.header("Authorization") == "Bearer newer" ? 200 : 401,
                                  QJsonObject{});
    });
    auto call = api().get("/orders");
    // The request must have reached the backend with "new" before the store changes; otherwise it
    // could pick up "newer" at once and never meet the 401.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.heldCount() == 1; }));
    // Another request renewed the session while this one was out.
    store("access_token", "newer");
    backend.releaseHeld();
    waitOrThrow(std::move(call));
    // The refused token was no longer the stored one, so the repeat uses the stored one and the
    // refresh token stays unspent.
    EXPECT_EQ(backend.countOf("POST", path("/auth/refresh")), 0);
    EXPECT_EQ(stored("refresh_token"), "r-new");
}

TEST(KdsRealtimeAddress, CutsOnlyTheTrailingApiVersion)
{
    // Only a final /api/v plus digits goes, with or without a closing slash. In the last case
    // /api/v2 is cut, while the /api/v before it stays because no digits follow it.
    const std::pair<const char *, const char *> cases[] = {
            {"https://api.velmora.az/api/v1", "https://api.velmora.az"},
            {"https://api.velmora.az/api/v12/", "https://api.velmora.az"},
            {"http://127.0.0.1:3000/api/v1", "http://127.0.0.1:3000"},
            {"https://api.velmora.az/api", "https://api.velmora.az/api"},
            {"https://api.velmora.az/api/v1/x", "https://api.velmora.az/api/v1/x"},
            {"https://h/api/v/api/v2", "https://h/api/v"},
    };
    for (const auto &[base, origin] : cases) {
        SCOPED_TRACE(base);
        EXPECT_EQ(velmora::kds::realtimeUrlOf(QString::fromLatin1(base)),
                  QString::fromLatin1(origin));
    }
}

} // namespace

namespace {

TEST_F(KdsServicesTest, TheTokenNeverGoesInClearToAnotherMachine)
{
    // A token is present in every case, so whether a socket opens depends on the origin alone.
    store("access_token", "tok");
    const std::pair<QString, bool> cases[] = {
            {"http://192.0.2.10:3000", false},
            {"ws://192.0.2.10", false},
            {"ws://127.0.0.1:" + QString::number(backend.port()), true},
            {backend.baseUrl().toString(), true},
    };
    for (const auto &[origin, opens] : cases) {
        SCOPED_TRACE(origin.toStdString());
        // The service borrows the storage by pointer, so it must not outlive the fixture's
        // services; here it ends with each pass.
        velmora::kds::RealtimeService realtime(
                {.origin = origin, .storage = &services->secureStorage(), .refresh = {}});
        waitOrThrow(realtime.buildSocket());
        EXPECT_EQ(realtime.hasSocket(), opens);
        realtime.releaseSocket();
    }
}

} // namespace
