/*
 * Drives the sign-in service of the kitchen display through its stages, from brand to email to
 * ready, against a fake backend and an in-memory secret store. A brand check leads to the email
 * step, a login to the ready stage, and logout, an expired session or a brand reset lead back.
 * After each step the tests compare the service's state with the store, because bootstrap rebuilds
 * the stage from the stored keys alone. Failures are provoked in the answers, in single reads and
 * writes, and by a slow store.
 */
#include "fixtures/KdsServicesFixture.h"

#include "core/auth/AuthService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

#include <QElapsedTimer>
#include <QJsonArray>

using namespace velmora::platform;

namespace {

using velmora::kds::AuthStage;
using velmora::kds::AuthState;

// The keys a signed-in display keeps.
const QStringList kSessionKeys{"access_token", "tenant_id", "tenant_name",  "brand_slug",
                               "user_id",      "user_name", "refresh_token"};

class KdsAuthTest : public KdsServicesTest
{
protected:
    velmora::kds::AuthService &auth() { return services->auth(); }

    // Builds a complete login answer in the server's envelope, with everything under "data".
    // Callers vary the user or take parts out to get the odd answers.
    QJsonObject loginAnswer(QJsonObject user = {{"id", "u1"}, {"fullName", "Aşpaz Rəşad"}})
    {
        return {{"data",
                 QJsonObject{{"tokens", QJsonObject{{"accessToken", "a1"}, {"refreshToken", "r1"}}},
                             {"user", user},
                             {"tenant", QJsonObject{{"id", "t1"}, {"name", "Demo"}}}}}};
    }
    // Brings the service to the email step by a real brand check, which also stores the brand that
    // login needs. A failed ASSERT here leaves only this helper, not the test that called it.
    void atEmailStep()
    {
        backend.onJson("GET", path("/public/brands/check"), 200,
                       QJsonObject{{"data", QJsonObject{{"name", "Demo"}}}});
        ASSERT_TRUE(waitOrThrow(auth().checkBrand("demo")));
    }
};

TEST_F(KdsAuthTest, BootstrapRestoresTheStageTheStoreAllows)
{
    struct Case
    {
        const char *name;
        QMap<QString, QString> store;
        AuthStage stage;
    };
    const QMap<QString, QString> session{{"access_token", "a"},   {"tenant_id", "t"},
                                         {"tenant_name", "Demo"}, {"brand_slug", "demo"},
                                         {"user_id", "u"},        {"user_name", "Rəşad"},
                                         {"refresh_token", "r"}};
    // The reduced stores are derived from the full one, so each differs from it by exactly the
    // removed keys.
    QMap<QString, QString> withoutTenant = session;
    withoutTenant.remove("tenant_id");
    QMap<QString, QString> withoutTenantOrBrand = withoutTenant;
    withoutTenantOrBrand.remove("brand_slug");
    // All cases run on the same service, starting with the full session. Each later one therefore
    // also shows that bootstrap clears what the previous stage left in the state, down to an
    // entirely default state for "empty".
    const Case cases[] = {
            {"whole session", session, AuthStage::ready},
            {"token without tenant, brand kept", withoutTenant, AuthStage::email},
            {"token without tenant or brand", withoutTenantOrBrand, AuthStage::brand},
            {"brand only", {{"brand_slug", "demo"}, {"tenant_name", "Demo"}}, AuthStage::email},
            {"empty", {}, AuthStage::brand},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        secrets->values = c.store;
        waitOrThrow(auth().bootstrap());
        const AuthState &state = auth().state();
        EXPECT_EQ(state.stage, c.stage);
        EXPECT_FALSE(state.lastError);
        EXPECT_FALSE(state.loading);
        if (c.stage == AuthStage::ready) {
            EXPECT_EQ(state.accessToken, "a");
            EXPECT_EQ(state.refreshToken, "r");
            EXPECT_EQ(state.tenantId, "t");
            EXPECT_EQ(state.userName, "Rəşad");
            EXPECT_EQ(state.brandSlug, "demo");
        } else if (c.stage == AuthStage::email) {
            EXPECT_EQ(state.brandSlug, "demo");
            EXPECT_EQ(state.tenantName, "Demo");
            // The store may still hold a token here, as in "token without tenant, brand kept", but
            // without a tenant it is not taken into the state.
            EXPECT_FALSE(state.accessToken);
        } else {
            EXPECT_EQ(state, AuthState{});
        }
    }
}

TEST_F(KdsAuthTest, AStoreThatAnswersAfterTheLimitStartsAtTheBrandStep)
{
    // The services are dropped and built again through SetUp so that they start with the shorter
    // limit.
    services.reset();
    bootstrapLimit = std::chrono::milliseconds(300);
    SetUp();
    secrets->values = {{"access_token", "a"}, {"tenant_id", "t"}, {"brand_slug", "demo"}};
    // One read takes 1500 ms against a limit of 300 ms. Finishing below 1200 ms is thus only
    // possible if bootstrap gave up without waiting for even the first read.
    secrets->readDelayMs = 1500;
    QElapsedTimer clock;
    clock.start();
    waitOrThrow(auth().bootstrap());
    EXPECT_LT(clock.elapsed(), 1200);
    // Nothing is restored after the limit, not even the brand, although the store holds a whole
    // session.
    EXPECT_EQ(auth().state(), AuthState{});
    // A store that answers within the limit restores the session. The store
    // is asked again once its slow answers are in: until then every read
    // waits behind them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return secrets->readsUnderWay == 0; }, 5000));
    secrets->readDelayMs = 10;
    waitOrThrow(auth().bootstrap());
    EXPECT_EQ(auth().state().stage, AuthStage::ready);
    // One key that cannot be read counts as absent.
    secrets->failingRead = "tenant_id";
    waitOrThrow(auth().bootstrap());
    // The token is read but the tenant is not, so the result is that of a store without a tenant:
    // the email step, because the brand is still there.
    EXPECT_EQ(auth().state().stage, AuthStage::email);
}

TEST_F(KdsAuthTest, TheBrandIsSentAndStoredNormalisedAndNamedByTheAnswer)
{
    struct Case
    {
        const char *name;
        FakeResponse answer;
        bool ok;
        QString shown; // the restaurant's name, or the error
    };
    // The name wins over the display name, and the normalised slug stands in when the answer has
    // neither. On failure a 404 has its own text whatever the server says, other errors show the
    // server's message, and a general text covers an answer without one or no answer at all.
    const Case cases[] = {
            {"name",
             FakeResponse::json(
                     200,
                     QJsonObject{{"data", QJsonObject{{"name", "Demo"}, {"displayName", "D"}}}}),
             true, "Demo"},
            {"display name",
             FakeResponse::json(200, QJsonObject{{"data", QJsonObject{{"displayName", "D"}}}}),
             true, "D"},
            {"neither", FakeResponse::json(200, QJsonObject{{"data", QJsonObject{}}}), true,
             "velmora-demo"},
            {"unknown brand", FakeResponse::json(404, QJsonObject{{"message", "x"}}), false,
             t(tr::kdsBrandNotFound)},
            {"server's message", FakeResponse::json(500, QJsonObject{{"message", "Bakım"}}), false,
             "Bakım"},
            {"no message", FakeResponse::json(502, QJsonArray{}), false,
             t(tr::kdsBrandCheckFailed)},
            {"no answer", FakeResponse{.hangUp = true}, false, t(tr::kdsBrandCheckFailed)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A session stored (another brand's) is not sent with the public check.
        secrets->values = {{"access_token", "a"}, {"tenant_id", "t"}};
        waitOrThrow(auth().bootstrap());
        // The service stays in the ready stage in memory while its store is emptied. A brand_slug
        // found below can then only come from this check and not from the case before.
        secrets->values.clear();
        backend.clearRequests();
        backend.on("GET", path("/public/brands/check"), c.answer);
        // Spaces around the slug are cut and its letters lowered, so "  Velmora-DEMO " is sent and
        // stored as "velmora-demo".
        EXPECT_EQ(waitOrThrow(auth().checkBrand("  Velmora-DEMO ")), c.ok);
        const RecordedRequest check = backend.requestsTo(path("/public/brands/check")).value(0);
        EXPECT_EQ(check.query.queryItemValue("slug"), "velmora-demo");
        EXPECT_FALSE(check.headers.contains("authorization"));
        EXPECT_FALSE(check.headers.contains("x-tenant-id"));
        EXPECT_FALSE(auth().state().loading);
        if (c.ok) {
            EXPECT_EQ(auth().state().stage, AuthStage::email);
            EXPECT_EQ(auth().state().tenantName, c.shown);
            EXPECT_EQ(stored("brand_slug"), "velmora-demo");
            EXPECT_EQ(stored("tenant_name"), c.shown);
            EXPECT_FALSE(auth().state().lastError);
        } else {
            EXPECT_EQ(auth().state().stage, AuthStage::ready) << "a failed check changes no stage";
            EXPECT_EQ(auth().state().lastError, c.shown);
            EXPECT_FALSE(stored("brand_slug"));
        }
    }
}

TEST_F(KdsAuthTest, ASignInStoresTheWholeSessionWithoutThePassword)
{
    atEmailStep();
    backend.on("POST", path("/auth/login"), FakeResponse::json(200, loginAnswer()));
    // The email is trimmed, the password is not: spaces may belong to it, so " pass " must arrive
    // with both of them.
    EXPECT_TRUE(waitOrThrow(auth().login("  cook@demo.az ", " pass ")));
    const QJsonObject sent = backend.requestsTo(path("/auth/login")).value(0).json();
    // The whole body is compared, so an extra field would fail as well. The brand comes from the
    // step before and not from the caller.
    EXPECT_EQ(sent,
              (QJsonObject{
                      {"brandSlug", "demo"}, {"email", "cook@demo.az"}, {"password", " pass "}}));
    const AuthState &state = auth().state();
    EXPECT_EQ(state.stage, AuthStage::ready);
    EXPECT_EQ(state.userName, "Aşpaz Rəşad");
    EXPECT_EQ(state.tenantId, "t1");
    EXPECT_EQ(state.accessToken, "a1");
    EXPECT_EQ(state.brandSlug, "demo");
    for (const QString &key : kSessionKeys)
        EXPECT_TRUE(stored(key)) << key.toStdString();
    EXPECT_EQ(stored("cached_email"), "cook@demo.az");
    // Every stored value is searched, whatever its key, so the password cannot slip in under a
    // name this test does not know.
    for (const QString &value : secrets->values)
        EXPECT_NE(value, " pass ");

    // A restart restores it.
    waitOrThrow(auth().bootstrap());
    EXPECT_EQ(auth().state().stage, AuthStage::ready);
    EXPECT_EQ(auth().state().userName, "Aşpaz Rəşad");
}

TEST_F(KdsAuthTest, AUserWithoutANameIsTheKitchen)
{
    // "name" is used when there is no "fullName". A fullName that is not a text, such as the
    // number 4, counts as absent and does not make the sign-in fail.
    const std::pair<QJsonObject, QString> cases[] = {
            {{{"id", "u"}, {"name", "Rəşad"}}, "Rəşad"},
            {{{"id", "u"}}, "Kitchen"},
            {{{"id", "u"}, {"fullName", 4}}, "Kitchen"},
    };
    atEmailStep();
    for (const auto &[user, shown] : cases) {
        backend.on("POST", path("/auth/login"), FakeResponse::json(200, loginAnswer(user)));
        EXPECT_TRUE(waitOrThrow(auth().login("cook@demo.az", "p")));
        EXPECT_EQ(auth().state().userName, shown);
        EXPECT_EQ(stored("user_name"), shown);
    }
}

TEST_F(KdsAuthTest, ARefusedSignInSaysWhyAndStoresNoSession)
{
    // Qt's JSON objects are returned by value, so the changed "data" has to be inserted again for
    // the removal of the tenant's id to take effect.
    QJsonObject noTenantId = loginAnswer();
    QJsonObject data = noTenantId.value("data").toObject();
    data.insert("tenant", QJsonObject{{"name", "Demo"}});
    noTenantId.insert("data", data);
    struct Case
    {
        const char *name;
        FakeResponse answer;
        QString error;
    };
    // The last two answers have status 200 but lack a part the session needs. They count as failed
    // sign-ins, and the error names the part after the common prefix.
    const Case cases[] = {
            {"server's message", FakeResponse::json(401, QJsonObject{{"message", "Şifrə səhv"}}),
             "Şifrə səhv"},
            {"refused without message", FakeResponse::json(401, QJsonObject{}),
             t(tr::kdsWrongCredentials)},
            {"server error without message", FakeResponse::json(503, QJsonObject{}),
             t(tr::kdsServerError)},
            {"no answer", FakeResponse{.hangUp = true}, t(tr::kdsNoServer)},
            {"answer without a tenant id", FakeResponse::json(200, noTenantId),
             t(tr::kdsErrorPrefix) + "tenant \"id\" is not a text"},
            {"answer without tokens", FakeResponse::json(200, QJsonObject{{"data", QJsonObject{}}}),
             t(tr::kdsErrorPrefix) + "the answer has no \"tokens\""},
    };
    // One brand check serves all cases, because a refused sign-in leaves the service at the email
    // step.
    atEmailStep();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.on("POST", path("/auth/login"), c.answer);
        EXPECT_FALSE(waitOrThrow(auth().login("cook@demo.az", "p")));
        EXPECT_EQ(auth().state().stage, AuthStage::email);
        EXPECT_EQ(auth().state().lastError, c.error);
        EXPECT_FALSE(auth().state().loading);
        for (const char *key : {"access_token", "refresh_token", "tenant_id", "user_id"})
            EXPECT_FALSE(stored(key)) << key;
    }
}

TEST_F(KdsAuthTest, AWriteThatFailsMidwayLeavesNoSessionBehind)
{
    atEmailStep();
    backend.on("POST", path("/auth/login"), FakeResponse::json(200, loginAnswer()));
    // Each pass lets the write of one key fail. Whichever it is, keys already written must be
    // removed again, and that holds for cached_email too, although it is no part of the session.
    for (const QString key :
         {"tenant_id", "user_name", "refresh_token", "cached_email", "access_token"}) {
        SCOPED_TRACE(key.toStdString());
        secrets->failingWrite = key;
        EXPECT_FALSE(waitOrThrow(auth().login("cook@demo.az", "p")));
        EXPECT_TRUE(auth().state().lastError->startsWith(t(tr::kdsErrorPrefix)));
        for (const char *session :
             {"access_token", "refresh_token", "tenant_id", "user_id", "user_name"})
            EXPECT_FALSE(stored(session)) << session;
        // Bootstrap reads the store afresh, so reaching the email step proves that no half session
        // is left there and that the brand survived.
        waitOrThrow(auth().bootstrap());
        EXPECT_EQ(auth().state().stage, AuthStage::email);
    }
}

TEST_F(KdsAuthTest, WithoutABrandTheSignInGoesBackToTheBrandStep)
{
    // No brand check has run, so there is no slug to send; login gives up before any request, as
    // the count below shows.
    EXPECT_FALSE(waitOrThrow(auth().login("cook@demo.az", "p")));
    EXPECT_EQ(auth().state().stage, AuthStage::brand);
    EXPECT_EQ(auth().state().lastError, t(tr::kdsNoBrand));
    EXPECT_EQ(backend.countOf("POST", path("/auth/login")), 0);
}

TEST_F(KdsAuthTest, LogoutKeepsTheRestaurantAndResetBrandForgetsIt)
{
    atEmailStep();
    backend.on("POST", path("/auth/login"), FakeResponse::json(200, loginAnswer()));
    ASSERT_TRUE(waitOrThrow(auth().login("cook@demo.az", "p")));
    // The server's refusal must not keep the display signed in: the local session ends even on a
    // 500.
    backend.onJson("POST", path("/auth/logout"), 500, QJsonObject{});
    waitOrThrow(auth().logout());
    // The logout request still carries the token, so the stored tokens may only be deleted after
    // it has been signed.
    EXPECT_EQ(backend.requestsTo(path("/auth/logout")).value(0).header("Authorization"),
              "Bearer a1");
    // Comparing whole states also catches a leftover user or token that a check of single fields
    // could overlook.
    AuthState expected;
    expected.stage = AuthStage::email;
    expected.brandSlug = "demo";
    expected.tenantName = "Demo";
    EXPECT_EQ(auth().state(), expected);
    for (const char *key : {"access_token", "refresh_token", "tenant_id", "user_id", "user_name"})
        EXPECT_FALSE(stored(key)) << key;
    EXPECT_EQ(stored("cached_email"), "cook@demo.az");
    waitOrThrow(auth().bootstrap());
    // The state after a restart equals the one after logout, so memory and store agree on what was
    // kept.
    EXPECT_EQ(auth().state(), expected);

    waitOrThrow(auth().resetBrand());
    EXPECT_EQ(auth().state(), AuthState{});
    for (const char *key : {"brand_slug", "tenant_name", "cached_email"})
        EXPECT_FALSE(stored(key)) << key;
}

TEST_F(KdsAuthTest, ASessionThatCannotBeRenewedGoesBackToTheEmailStep)
{
    atEmailStep();
    backend.on("POST", path("/auth/login"), FakeResponse::json(200, loginAnswer()));
    ASSERT_TRUE(waitOrThrow(auth().login("cook@demo.az", "p")));
    backend.onJson("GET", path("/orders"), 401, QJsonObject{});
    backend.onJson("POST", path("/auth/refresh"), 401, QJsonObject{});
    // The call is made for its side effect. The 401 leads to a renewal, that is refused too, and
    // the client then reports the expired session to the auth service.
    failureOf(api().get("/orders"));
    EXPECT_EQ(auth().state().stage, AuthStage::email);
    EXPECT_EQ(auth().state().brandSlug, "demo");
    EXPECT_EQ(auth().state().tenantName, "Demo");
    EXPECT_FALSE(auth().state().accessToken);
    EXPECT_EQ(auth().state().lastError, t(tr::kdsSessionExpired));
    EXPECT_FALSE(stored("access_token"));

    // Without a brand: the brand step, with the same message.
    waitOrThrow(auth().resetBrand());
    // Called directly, because after the reset there is no session left that a request could find
    // expired.
    auth().onSessionExpired();
    EXPECT_EQ(auth().state().stage, AuthStage::brand);
    EXPECT_EQ(auth().state().lastError, t(tr::kdsSessionExpired));
}

} // namespace
