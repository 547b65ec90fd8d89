/*
 * Runs the terminal's sign-in service against a fake HTTP back end and a key-value store, from a
 * new device through brand, e-mail and PIN sign-in to logout and session renewal. A test scripts
 * the server's answers and seeds stored keys first, then blocks on the service's coroutine and
 * compares the returned result, the in-memory state and the keys left in the store. The staff
 * cache can still be working after a sign-in returns, so it has to go idle before its contents or
 * requests are read. Tests further down build on the offline records that an earlier online
 * sign-in in the same test left behind.
 */
#include "AuthTestFixture.h"
#include "TaskWait.h"

#include "core/app/TerminalServices.h"
#include "core/auth/PinCredential.h"
#include "core/settings/SettingsService.h"

#include "HttpRoute.h"
#include "fixtures/ProgramServices.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Compared as a whole, so the emoji and the line break count. A refusal by the server and an
// offline PIN that matches nothing both have to give exactly this text, and it doubles as the "az"
// row of the language table.
const QString kPinNotRecognised = QStringLiteral(
        "🔐 PIN tanınmadı.\nƏgər ilk dəfə bu kompüterdə daxil olursunuzsa, internet lazımdır.");
// Expected when the PIN cut-off passes without an answer. A server that does answer, with 503, has
// a different text although both failures are of kind unreachable.
const QString kServerNotAnswering =
        QStringLiteral("Server cavab vermir. İnternet bağlantısını yoxlayın.");

} // namespace

// Adds blocking wrappers around the service's coroutines, so a test reads as a straight sequence
// of sign-ins and checks.
class AuthServiceTest : public AuthFixture
{
protected:
    // A device whose brand is confirmed and whose owner has signed in.
    void setUpDevice()
    {
        // Only the store is written. The service's state stays at its defaults until restore() or
        // a sign-in changes it, which is why a PIN sign-in right after this still reports the
        // brand stage.
        store("brand_slug", "nergiz");
        store("cached_tenant_name", "Nərgiz");
        store("device_setup_complete", "1");
    }

    // E-mail and PIN sign-in post to the same path, so this answer serves both. It stays in force
    // for repeated requests until another onJson() for the path replaces it.
    void answerPin(const QJsonObject &userObject)
    {
        backend.onJson("POST", apiPath("/auth/login"), 200, signInAnswer(userObject));
    }

    // A sign-in with the PIN pad's usual brand; pass std::nullopt to leave tenantSlug out of the
    // request altogether.
    Result<> pinLogin(const QString &pin, std::optional<QString> slug = QStringLiteral("nergiz"))
    {
        Result<> result = QCoro::waitFor(service->loginWithPin(pin, slug));
        // The result can be ready while the staff cache is still being updated. Without this wait,
        // a following cache->list() or request count could see a half-finished sign-in.
        settle([this] { return !cache->isBusy(); });
        return result;
    }

    Result<> offline(const QString &pin)
    {
        // Asks the offline path directly, with no online attempt before it, so the result depends
        // only on what the store and the staff cache hold.
        return QCoro::waitFor(service->loginOfflineWithPin(pin));
    }

    // Returns a reference, so a test that compares before and after has to copy the record into a
    // local first; a kept reference would show the new values on both sides.
    const AuthState &state() const { return service->state(); }
};

// The timer runs from construction, before anybody has signed in, and dispose() is what stops it.
TEST_F(AuthServiceTest, StartsAsTheDefaultRecordWithThePermissionTimer)
{
    EXPECT_EQ(state(), AuthState());
    EXPECT_TRUE(service->isPermissionTimerActive());
    service->dispose();
    EXPECT_FALSE(service->isPermissionTimerActive());
}

// Pins the rule by which restore() picks the stage: no slug gives brand, a slug alone gives email,
// and a slug with either the setup flag or a refresh token gives pin.
TEST_F(AuthServiceTest, RestoreChoosesTheSetupStageFromTheStore)
{
    struct Case
    {
        const char *name;
        QMap<QString, QString> keys;
        SetupStage stage;
        std::optional<QString> tenantName;
    };
    // The flag counts only as the exact text "1": with "true" and no token the device falls back
    // to email. The tenant name comes from cached_tenant_name, and from the session's tenant_name
    // when that key is missing.
    const Case cases[] = {
            {"new device", {}, SetupStage::brand, std::nullopt},
            {"brand only",
             {{"brand_slug", "b"}, {"cached_tenant_name", "N"}},
             SetupStage::email,
             "N"},
            {"setup complete, no token",
             {{"brand_slug", "b"}, {"device_setup_complete", "1"}},
             SetupStage::pin,
             std::nullopt},
            {"token, setup not marked",
             {{"brand_slug", "b"}, {"refresh_token", "r"}},
             SetupStage::pin,
             std::nullopt},
            {"setup flag other than 1",
             {{"brand_slug", "b"}, {"device_setup_complete", "true"}},
             SetupStage::email,
             std::nullopt},
            {"tenant name fallback",
             {{"brand_slug", "b"}, {"device_setup_complete", "1"}, {"tenant_name", "From session"}},
             SetupStage::pin,
             "From session"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rows must not inherit keys. The refresh token "r" of the fourth row, for example, would
        // turn the fifth row's expected email stage into pin.
        QCoro::waitFor(programSecureStorage().deleteAll());
        for (auto it = c.keys.begin(); it != c.keys.end(); ++it)
            store(it.key(), it.value());
        // The same service object goes through all the rows, so restore() must also clear what it
        // found before: the name "N" of the second row has to be gone in the third.
        QCoro::waitFor(service->restore());
        EXPECT_EQ(state().status, AuthStatus::loggedOut);
        EXPECT_EQ(state().setupStage, c.stage);
        EXPECT_EQ(state().cachedTenantName, c.tenantName);
        // The expected slug is derived from the row itself: present in the state exactly when the
        // row stored it.
        EXPECT_EQ(state().cachedBrandSlug,
                  c.keys.contains("brand_slug") ? std::optional<QString>("b") : std::nullopt);
        EXPECT_FALSE(state().isSignedIn());
    }
}

// The counterpart of the restore() table. With slug and flag "1", restore() would choose pin and
// take the session's tenant name; bootstrapAuthStage() ignores both keys and stays at email.
TEST_F(AuthServiceTest, BootstrapLooksOnlyAtBrandNameAndToken)
{
    store("brand_slug", "b");
    store("device_setup_complete", "1");
    store("tenant_name", "From session");
    QCoro::waitFor(service->bootstrapAuthStage());
    EXPECT_EQ(state().setupStage, SetupStage::email);
    EXPECT_FALSE(state().cachedTenantName.has_value());

    // The token is the only thing added, so it alone moves the stage from email to pin.
    store("refresh_token", "r");
    QCoro::waitFor(service->bootstrapAuthStage());
    EXPECT_EQ(state().setupStage, SetupStage::pin);
}

TEST_F(AuthServiceTest, CheckBrandStoresTheTrimmedLowerCaseSlugAndName)
{
    struct Case
    {
        QJsonObject data;
        QString expectedName;
    };
    // Order of preference for the name: name, then displayName, then the cleaned slug itself when
    // the answer has neither.
    const Case cases[] = {
            {QJsonObject{{"name", "Nərgiz"}, {"displayName", "Other"}}, "Nərgiz"},
            {QJsonObject{{"displayName", "Nərgiz Restoran"}}, "Nərgiz Restoran"},
            {QJsonObject{}, "nergiz"},
    };
    for (const Case &c : cases) {
        backend.onJson("GET", apiPath("/public/brands/check"), 200, QJsonObject{{"data", c.data}});
        // Empties only the request log; the answer scripted just above stays. The log then holds
        // this round's single request at index 0.
        backend.clearRequests();
        // The spaces and capitals are deliberate: "  NerGiz " has to become "nergiz" in the query,
        // in the store and in the state alike.
        const Result<> checked = QCoro::waitFor(service->checkBrand("  NerGiz "));
        EXPECT_TRUE(checked) << failureText(checked).toStdString();
        // An assertion that ends the test, because at(0) on an empty list would be invalid.
        ASSERT_EQ(backend.requests().size(), 1);
        EXPECT_EQ(backend.requests().at(0).query.queryItemValue("slug"), "nergiz");
        EXPECT_EQ(stored("brand_slug"), "nergiz");
        EXPECT_EQ(stored("cached_tenant_name"), c.expectedName);
        EXPECT_EQ(state().status, AuthStatus::loggedOut);
        EXPECT_EQ(state().setupStage, SetupStage::email);
        EXPECT_EQ(state().cachedBrandSlug, "nergiz");
        EXPECT_EQ(state().cachedTenantName, c.expectedName);
    }
}

TEST_F(AuthServiceTest, CheckBrandFailuresExplainThemselvesAndKeepTheStage)
{
    struct Case
    {
        const char *name;
        int status;
        QJsonValue body;
        FailureKind kind;
        QString expected;
    };
    // A 404 has its own fixed text and ignores the server's message. The other statuses here show
    // the message if there is one, and a general text if the body is empty or is not an object at
    // all.
    const Case cases[] = {
            {"unknown brand", 404, QJsonObject{{"message", "ignored"}}, FailureKind::refused,
             "Bu adda restoran tapılmadı"},
            {"server message", 500, QJsonObject{{"message", "Baza əlçatan deyil"}},
             FailureKind::unreachable, "Baza əlçatan deyil"},
            {"no message", 502, QJsonObject{}, FailureKind::unreachable, "Yoxlama xətası"},
            {"body not an object", 503, QJsonArray{}, FailureKind::unreachable, "Yoxlama xətası"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.onJson("GET", apiPath("/public/brands/check"), c.status, c.body);
        const Result<> checked = QCoro::waitFor(service->checkBrand("nowhere"));
        EXPECT_EQ(failureKind(checked), c.kind);
        EXPECT_EQ(failureText(checked), c.expected);
        // Even a failed check settles the status as loggedOut, while the stage stays at brand and
        // no slug is stored, so the brand has to be entered again.
        EXPECT_EQ(state().status, AuthStatus::loggedOut);
        EXPECT_EQ(state().setupStage, SetupStage::brand);
        EXPECT_FALSE(stored("brand_slug").has_value());
    }
    // A 200 whose body lacks the "data" wrapper is not accepted as a brand, even though it has a
    // name. Only the start of the text is compared, since details of the error follow it.
    backend.onJson("GET", apiPath("/public/brands/check"), 200, QJsonObject{{"name", "no data"}});
    const Result<> broken = QCoro::waitFor(service->checkBrand("x"));
    EXPECT_EQ(failureKind(broken), FailureKind::unexpected);
    EXPECT_TRUE(failureText(broken).startsWith("Naməlum xəta: "));
}

TEST_F(AuthServiceTest, EmailSignInStoresTheSessionButSignsNobodyIn)
{
    setUpDevice();
    // Overrides the "1" from setUpDevice(), so that the "1" expected at the end can only have been
    // written by the sign-in.
    store("device_setup_complete", "0");
    QJsonObject owner = user("owner-1", "Elvin Məmmədov", "OWNER");
    owner.insert("appAccess", QJsonObject{{"canFreeTable", true}});
    backend.onJson("POST", apiPath("/auth/login"), 200, signInAnswer(owner));

    QCoro::waitFor(service->restore());
    // The e-mail is trimmed before it is sent, but the password must go out with its spaces
    // intact, since they may be part of it. The request body below checks both.
    const Result<> signedIn =
            QCoro::waitFor(service->loginWithEmail("  owner@velmora.test ", " secret "));
    EXPECT_TRUE(signedIn) << failureText(signedIn).toStdString();
    // The staff refresh counted at the end of the test may still be running when the sign-in
    // returns.
    settle([this] { return !cache->isBusy(); });

    const QJsonObject body = backend.requestsTo(apiPath("/auth/login")).at(0).json();
    EXPECT_EQ(body,
              (QJsonObject{{"brandSlug", "nergiz"},
                           {"email", "owner@velmora.test"},
                           {"password", " secret "}}));

    // Grants are stored as the text "true", not as a flag like the "1" of device_setup_complete.
    // The tenant name from the answer also replaces the cached "Nərgiz".
    const QMap<QString, QString> expected{
            {"tenant_id", "t1"},
            {"tenant_name", "Nərgiz Restoran"},
            {"user_id", "owner-1"},
            {"user_name", "Elvin Məmmədov"},
            {"user_role", "OWNER"},
            {"user_can_free_table", "true"},
            {"user_can_accept_payment", "true"},
            {"access_token", "access-1"},
            {"refresh_token", "refresh-1"},
            {"cached_email", "owner@velmora.test"},
            {"cached_tenant_name", "Nərgiz Restoran"},
            {"device_setup_complete", "1"},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(stored(it.key()), it.value()) << it.key().toStdString();

    // Tokens are stored and the tenant is known, yet nobody is signed in: the owner's sign-in
    // prepares the device, and the next stage asks for a staff PIN.
    EXPECT_EQ(state().status, AuthStatus::loggedOut);
    EXPECT_EQ(state().setupStage, SetupStage::pin);
    EXPECT_EQ(state().tenantId, "t1");
    EXPECT_EQ(state().userName, "Elvin Məmmədov");
    EXPECT_FALSE(state().isSignedIn());
    // The owner's sign-in starts a refresh of the offline staff cache.
    EXPECT_EQ(backend.countOf("GET", apiPath("/sync/staff-credentials")), 1);
}

TEST_F(AuthServiceTest, EmailSignInFailures)
{
    // No slug has been stored yet, so the call must fail before anything is sent; the request log
    // stays empty.
    const Result<> noBrand = QCoro::waitFor(service->loginWithEmail("a@b.c", "x"));
    EXPECT_EQ(failureKind(noBrand), FailureKind::notSetUp);
    EXPECT_EQ(failureText(noBrand), "Brend tapılmadı, başdan başlayın");
    EXPECT_TRUE(backend.requests().isEmpty());

    setUpDevice();
    // The server's own "bad" must not reach the user; a 401 gets the fixed text about a wrong
    // e-mail or password.
    backend.onJson("POST", apiPath("/auth/login"), 401, QJsonObject{{"message", "bad"}});
    const Result<> refused = QCoro::waitFor(service->loginWithEmail("a@b.c", "x"));
    EXPECT_EQ(state().status, AuthStatus::loggedOut);
    EXPECT_EQ(failureKind(refused), FailureKind::refused);
    EXPECT_EQ(failureText(refused), "Email və ya şifrə yanlışdır");

    // An answer without its tokens is a failure and stores nothing.
    QJsonObject broken = signInAnswer(user("u1", "A", "OWNER"));
    // toObject() returns a copy, so the shortened object has to be put back for the removal to
    // take effect.
    QJsonObject data = broken["data"].toObject();
    data.remove("tokens");
    broken["data"] = data;
    backend.onJson("POST", apiPath("/auth/login"), 200, broken);
    const Result<> unanswered = QCoro::waitFor(service->loginWithEmail("a@b.c", "x"));
    EXPECT_EQ(failureKind(unanswered), FailureKind::unexpected);
    EXPECT_EQ(failureText(unanswered), "Giriş zamanı naməlum xəta baş verdi.");
    // The tenant part of the answer is intact, so an absent tenant_id shows that a sign-in without
    // tokens does not leave a partly written session behind.
    EXPECT_FALSE(stored("tenant_id").has_value());
}

TEST_F(AuthServiceTest, PinSignInOnlineAuthenticatesAndRemembersTheStaffMember)
{
    setUpDevice();
    // The two grants sit in different places: canAcceptPayment on the user, canFreeTable inside
    // appAccess. Both are set to the opposite of their defaults, so the checks below fail if
    // either is not read.
    QJsonObject waiter = user("w1", "Rauf", "WAITER");
    waiter.insert("canAcceptPayment", false);
    waiter.insert("appAccess", QJsonObject{{"canFreeTable", true}});
    answerPin(waiter);

    const Result<> result = pinLogin("4321");
    EXPECT_TRUE(result) << failureText(result).toStdString();
    EXPECT_EQ(backend.requestsTo(apiPath("/auth/login")).at(0).json(),
              (QJsonObject{{"pin", "4321"}, {"tenantSlug", "nergiz"}}));
    EXPECT_TRUE(state().isSignedIn());
    EXPECT_EQ(state().setupStage, SetupStage::brand); // the stage is kept as it was
    EXPECT_EQ(state().userId, "w1");
    EXPECT_EQ(state().role, "WAITER");
    EXPECT_TRUE(state().canFreeTableGrant);
    EXPECT_FALSE(state().canAcceptPaymentGrant);
    EXPECT_EQ(stored("access_token"), "access-1");
    EXPECT_EQ(stored("device_setup_complete"), "1");

    // This record is what a later offline sign-in is checked against. It must hold a credential
    // that the PIN matches, not the digits themselves.
    const QString last = stored("last_user_pin").value_or(QString());
    EXPECT_FALSE(last.contains("4321"));
    const auto credential = PinCredential::fromCombined(last);
    ASSERT_TRUE(credential.has_value());
    EXPECT_TRUE(credential->matches("4321"));

    // The second offline record: the staff cache gets the member with the grants from the answer,
    // apart from the last sign-in kept in the store.
    const QList<CachedStaff> cached = QCoro::waitFor(cache->list());
    ASSERT_EQ(cached.size(), 1);
    EXPECT_EQ(cached.at(0).id, "w1");
    EXPECT_EQ(cached.at(0).email, "w1@velmora.test");
    EXPECT_FALSE(cached.at(0).canAcceptPayment);
    EXPECT_TRUE(cached.at(0).canFreeTable);
}

TEST_F(AuthServiceTest, PinSignInDefaultsAndLenientGrants)
{
    // Only real JSON booleans count as grants. The text "no" is ignored and canAcceptPayment keeps
    // its default of true; the text "true" is ignored as well and canFreeTable stays false.
    QJsonObject bare{{"id", "u9"},
                     {"canAcceptPayment", "no"},
                     {"appAccess", QJsonObject{{"canFreeTable", "true"}}}};
    answerPin(bare);
    // Without a slug the body holds just the PIN; tenantSlug is left out, not sent empty. The name
    // and role missing from the answer become "User" and "CASHIER".
    EXPECT_TRUE(pinLogin("1111", std::nullopt));
    EXPECT_EQ(backend.requestsTo(apiPath("/auth/login")).at(0).json(),
              (QJsonObject{{"pin", "1111"}}));
    EXPECT_EQ(state().userName, "User");
    EXPECT_EQ(state().role, "CASHIER");
    EXPECT_TRUE(state().canAcceptPaymentGrant);
    EXPECT_FALSE(state().canFreeTableGrant);
    EXPECT_EQ(QCoro::waitFor(cache->list()).at(0).email, "");
}

TEST_F(AuthServiceTest, PinRefusedOnlineAllowsNoOfflineFallbackAndForgetsThatPin)
{
    setUpDevice();
    answerPin(user("w1", "Rauf", "WAITER"));
    // Seeds both offline records, the cache entry and last_user_pin, which the refusals below must
    // remove.
    ASSERT_TRUE(pinLogin("4321"));
    QCoro::waitFor(service->logout());

    // All four statuses count as a refusal with the same text, and the server's message is not
    // shown. The records are checked after the loop, once the device has been told repeatedly that
    // this PIN is no good.
    for (int status : {401, 403, 400, 404}) {
        SCOPED_TRACE(status);
        backend.onJson("POST", apiPath("/auth/login"), status,
                       QJsonObject{{"message", "PIN yanlışdır"}});
        const Result<> result = pinLogin("4321");
        EXPECT_EQ(failureKind(result), FailureKind::refused);
        EXPECT_EQ(failureText(result), kPinNotRecognised);
        EXPECT_EQ(state().status, AuthStatus::loggedOut);
    }
    // The server refused a PIN the device knew: it no longer works offline.
    EXPECT_TRUE(QCoro::waitFor(cache->list()).isEmpty());
    EXPECT_FALSE(stored("last_user_pin").has_value());
    // With both records gone the offline path has nothing left to match, so the PIN cannot come
    // back by going offline.
    EXPECT_FALSE(offline("4321"));
}

TEST_F(AuthServiceTest, RefusedPinOrPasswordIsSentOnceAndExplainedInTheChosenLanguage)
{
    // The owner's sign-in left tokens on the device. A refusal is not an expired
    // session: no refresh, no second attempt against the server's limit.
    setUpDevice();
    store("access_token", "owner-access");
    store("refresh_token", "owner-refresh");
    // The refresh would succeed if it were tried, and would leave "r2" in the store. The last
    // check of the test, that "owner-refresh" is still there, relies on this.
    backend.onJson(
            "POST", apiPath("/auth/refresh"), 200,
            QJsonObject{{"data", QJsonObject{{"accessToken", "a2"}, {"refreshToken", "r2"}}}});
    backend.onJson("POST", apiPath("/auth/login"), 401, QJsonObject{{"message", "Wrong PIN"}});

    // These settings belong to the running program's services, not to this test's own objects, so
    // a changed language would carry over into later tests.
    SettingsService &settings = TerminalServices::current().settings();
    const QString localeBefore = settings.state().locale;
    const struct LocaleReset
    {
        SettingsService &settings;
        QString locale;
        // Runs on every way out of the test, including the early return of a failed ASSERT in the
        // loop, and blocks until the old language is set again.
        ~LocaleReset()
        {
            QCoro::waitFor(settings.update(settings.state().copyWith({.locale = locale})));
        }
    } localeReset{settings, localeBefore};

    const struct
    {
        const char *locale;
        QString pinRefused;
        QString passwordRefused;
    } cases[] = {
            {"az", kPinNotRecognised, "Email və ya şifrə yanlışdır"},
            {"ru",
             "🔐 PIN-код не распознан.\nЕсли вы входите на этом компьютере впервые, нужен "
             "интернет.",
             "Неверный e-mail или пароль"},
            {"en",
             "🔐 PIN not recognised.\nIf you are signing in on this computer for the first time, "
             "internet is needed.",
             "Wrong e-mail or password"},
            {"tr",
             "🔐 PIN tanınmadı.\nBu bilgisayarda ilk kez giriş yapıyorsanız internet gereklidir.",
             "E-posta veya şifre yanlış"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        // The language must be in force before the sign-in, because the failure text is expected
        // in whichever language is chosen at that time.
        QCoro::waitFor(settings.update(
                settings.state().copyWith({.locale = QString::fromLatin1(c.locale)})));

        // The log is emptied before both attempts, so a size of 1 means exactly one request: a
        // repeat or a call to the refresh path would make it 2.
        backend.clearRequests();
        const Result<> pin = pinLogin("9999");
        EXPECT_EQ(failureKind(pin), FailureKind::refused);
        EXPECT_EQ(failureText(pin), c.pinRefused);
        ASSERT_EQ(backend.requests().size(), 1)
                << "the refused PIN went out again or started a refresh";
        EXPECT_EQ(backend.requests().at(0).json().value("pin").toString(), "9999");

        backend.clearRequests();
        const Result<> password =
                QCoro::waitFor(service->loginWithEmail("owner@velmora.test", "wrong"));
        EXPECT_EQ(failureKind(password), FailureKind::refused);
        EXPECT_EQ(failureText(password), c.passwordRefused);
        ASSERT_EQ(backend.requests().size(), 1)
                << "the refused password went out again or started a refresh";
        EXPECT_EQ(backend.requests().at(0).json().value("password").toString(), "wrong");
    }
    EXPECT_EQ(stored("refresh_token"), "owner-refresh");
}

TEST_F(AuthServiceTest, RefusalOfAnotherPinKeepsTheOfflineRecords)
{
    setUpDevice();
    answerPin(user("w1", "Rauf", "WAITER"));
    ASSERT_TRUE(pinLogin("4321"));
    // The refused PIN is 9999, while the device remembers 4321. A mistyped PIN from somebody else
    // must not cost the known member the offline sign-in.
    backend.onJson("POST", apiPath("/auth/login"), 401, QJsonObject{});
    EXPECT_EQ(failureKind(pinLogin("9999")), FailureKind::refused);
    EXPECT_EQ(QCoro::waitFor(cache->list()).size(), 1);
    EXPECT_TRUE(stored("last_user_pin").has_value());
}

TEST_F(AuthServiceTest, UnreachableServerAllowsTheOfflineSignIn)
{
    setUpDevice();
    answerPin(user("w1", "Rauf", "MANAGER"));
    ASSERT_TRUE(pinLogin("4321"));
    QCoro::waitFor(service->logout());

    // Unlike a refusal, a 503 says nothing about the PIN, so the kind is unreachable and the
    // offline records are kept.
    backend.onJson("POST", apiPath("/auth/login"), 503, QJsonObject{});
    const Result<> serverDown = pinLogin("4321");
    EXPECT_EQ(failureKind(serverDown), FailureKind::unreachable);
    EXPECT_EQ(failureText(serverDown),
              "🔧 Server hazırda mövcud deyil. Bir neçə dəqiqə sonra yenidən cəhd edin.");

    // No answer within the cut-off.
    service->setPinLoginTimeoutForTests(200);
    backend.onJson("POST", apiPath("/auth/login"), 200, signInAnswer(user("w1", "Rauf", "MANAGER")),
                   800);
    const Result<> late = pinLogin("4321");
    EXPECT_EQ(failureKind(late), FailureKind::unreachable);
    EXPECT_EQ(state().status, AuthStatus::loggedOut);
    EXPECT_EQ(failureText(late), kServerNotAnswering);
    // 900 ms more than cover the rest of the 800 ms delay, so the answer comes in while the test
    // is still watching.
    pump(900); // the late answer arrives and is dropped
    EXPECT_FALSE(state().isSignedIn());

    // Neither the 503 nor the timeout removed the records of the first sign-in, so the same PIN
    // still works, with the remembered role.
    EXPECT_TRUE(offline("4321"));
    EXPECT_TRUE(state().isSignedIn());
    EXPECT_EQ(state().role, "MANAGER");
}

TEST_F(AuthServiceTest, PinPadSignInGoesOfflineOnlyWhenTheServerCannotBeReached)
{
    setUpDevice();
    answerPin(user("w1", "Rauf", "MANAGER"));
    ASSERT_TRUE(pinLogin("4321"));
    QCoro::waitFor(service->logout());
    // Counts all sign-in requests since the start of the test. The checks below compare against a
    // count taken just before, so the online sign-in that seeded the device does not disturb them.
    const auto pinRequests = [this] { return backend.requestsTo(apiPath("/auth/login")).size(); };

    // Without a connection nothing is sent.
    qsizetype sent = pinRequests();
    // The second argument tells the service whether there is a connection; with false it goes
    // straight to the offline records.
    EXPECT_TRUE(QCoro::waitFor(service->signInWithPin("4321", false)));
    EXPECT_EQ(pinRequests(), sent);
    EXPECT_TRUE(state().isSignedIn());
    QCoro::waitFor(service->logout());

    // A server that cannot answer: one try, then this device's memory.
    backend.onJson("POST", apiPath("/auth/login"), 503, QJsonObject{});
    sent = pinRequests();
    EXPECT_TRUE(QCoro::waitFor(service->signInWithPin("4321", true)));
    EXPECT_EQ(pinRequests(), sent + 1);
    EXPECT_TRUE(state().isSignedIn());
    QCoro::waitFor(service->logout());

    // A refusal stands.
    backend.onJson("POST", apiPath("/auth/login"), 401, QJsonObject{{"message", "PIN yanlışdır"}});
    // The device still knows this PIN from the earlier sign-in, so a fallback would have
    // succeeded. That it fails shows a refusal is not answered from memory.
    const Result<> refused = QCoro::waitFor(service->signInWithPin("4321", true));
    EXPECT_EQ(failureKind(refused), FailureKind::refused);
    EXPECT_FALSE(state().isSignedIn());
}

TEST_F(AuthServiceTest, SignInToAPlainHttpServerElsewhereSendsNothingAndSaysWhy)
{
    setUpDevice();
    answerPin(user("w1", "Rauf", "MANAGER"));
    backend.onJson("GET", apiPath("/public/brands/check"), 200,
                   QJsonObject{{"data", QJsonObject{{"name", "N"}}}});
    // The host name is not this computer, which is what sets this address apart from the one the
    // other tests use.
    const QString server = QStringLiteral("http://pos.example.test:%1").arg(backend.port());
    // With the route in place a request would really arrive. The empty log at the end therefore
    // means that nothing was sent, not that the name could not be resolved.
    HttpRoute route(backend.port()); // the address leads to the fake back end
    // Taken down in reverse order of construction: the service was built on the client and the
    // cache, and the cache on the client. Replacing the client first would leave both referring to
    // a destroyed object.
    service.reset();
    cache.reset();
    api = std::make_unique<ApiClient>(server + QStringLiteral("/api/v1"), programSecureStorage());
    cache = std::make_unique<StaffCredentialsCache>(*api, programSecureStorage());
    service = std::make_unique<AuthService>(*api, programSecureStorage(), *cache);

    const Result<> pin = pinLogin("2468");
    // The server was never asked: the offline sign-in may still be tried.
    const Result<> email = QCoro::waitFor(service->loginWithEmail("owner@nergiz.az", "s3cret"));
    const Result<> brand = QCoro::waitFor(service->checkBrand("nergiz"));
    // All three entry points have to fail the same way and name the server's address, without the
    // /api/v1 path, so the user can see which setting is meant.
    for (const Result<> *failed : {&pin, &email, &brand}) {
        EXPECT_EQ(failureKind(*failed), FailureKind::unreachable);
        EXPECT_TRUE(failureText(*failed).contains(server)) << failureText(*failed).toStdString();
    }

    EXPECT_TRUE(backend.requests().isEmpty()) << "a request reached the network";
    EXPECT_FALSE(stored("access_token").has_value());
}

TEST_F(AuthServiceTest, OfflineSignInUsesTheCacheEntryBeforeTheLastSignIn)
{
    setUpDevice();
    store("tenant_id", "t1");
    store("tenant_name", "Nərgiz Restoran");
    // After the PIN come the two grants, accept payment and then free table. They are the reverse
    // of the defaults, so the state below must have taken them from this entry.
    QCoro::waitFor(
            cache->recordSuccessfulLogin("k1", "", "Kamran", "KITCHEN", "5555", false, true));
    settle([this] { return !cache->isBusy(); });
    // The last sign-in was somebody else with the same PIN.
    store("last_user_pin", PinCredential::create("5555").toCombined());
    store("user_id", "other");
    store("user_role", "OWNER");

    EXPECT_TRUE(offline("5555"));
    EXPECT_EQ(state().status, AuthStatus::authenticated);
    EXPECT_EQ(state().tenantId, "t1");
    EXPECT_EQ(state().tenantName, "Nərgiz Restoran");
    EXPECT_EQ(state().userId, "k1");
    EXPECT_EQ(state().role, "KITCHEN");
    EXPECT_FALSE(state().canAcceptPaymentGrant);
    EXPECT_TRUE(state().canFreeTableGrant);
    // The stored user must follow the member who signed in; otherwise "other" and OWNER would
    // remain and the next offline sign-in from these keys would be the wrong person.
    EXPECT_EQ(stored("user_id"), "k1");
    EXPECT_EQ(stored("user_name"), "Kamran");
    EXPECT_EQ(stored("user_role"), "KITCHEN");
    EXPECT_TRUE(PinCredential::fromCombined(stored("last_user_pin").value_or(""))->matches("5555"));
}

TEST_F(AuthServiceTest, OfflineSignInFromTheLastSignIn)
{
    setUpDevice();
    store("tenant_id", "t1");
    // The staff cache is empty here, so the sign-in has to be put together from last_user_pin and
    // the separate user and tenant keys. Name, role and the payment grant are left out on purpose
    // to show their defaults.
    store("last_user_pin", PinCredential::create("2468").toCombined());
    store("user_id", "c1");
    store("user_can_free_table", "true");

    EXPECT_TRUE(offline("2468"));
    EXPECT_EQ(state().userId, "c1");
    EXPECT_EQ(state().userName, "User");
    EXPECT_EQ(state().role, "CASHIER");
    EXPECT_EQ(state().tenantName, "Nərgiz"); // cached_tenant_name when tenant_name is missing
    EXPECT_TRUE(state().canFreeTableGrant);
    EXPECT_TRUE(state().canAcceptPaymentGrant); // absent key: granted
}

TEST_F(AuthServiceTest, OfflineSignInFailuresLeaveTheStateAlone)
{
    const Result<> firstUse = offline("1234");
    EXPECT_EQ(failureKind(firstUse), FailureKind::notSetUp);
    EXPECT_TRUE(failureText(firstUse).startsWith(
            "Bu cihaz ilk dəfə istifadə olunur — internet lazımdır."));
    // The failure must not even move the status from its initial unknown to loggedOut.
    EXPECT_EQ(state().status, AuthStatus::unknown);

    // With a tenant and a last sign-in stored, the device counts as set up, so a wrong PIN is now
    // refused where it was notSetUp before.
    store("tenant_id", "t1");
    store("last_user_pin", PinCredential::create("2468").toCombined());
    // Brings the state to a settled value first; the copy on the next line is then compared after
    // both failures.
    QCoro::waitFor(service->restore());
    const AuthState before = state();
    const Result<> unknownPin = offline("1357");
    EXPECT_EQ(failureKind(unknownPin), FailureKind::refused);
    EXPECT_EQ(failureText(unknownPin), kPinNotRecognised);
    EXPECT_EQ(state(), before);

    // The right PIN against an unreadable record counts as no match. It must end in the ordinary
    // refusal and not in a crash or a sign-in.
    store("last_user_pin", "damaged");
    const Result<> damaged = offline("2468");
    EXPECT_EQ(failureKind(damaged), FailureKind::refused);
    EXPECT_EQ(failureText(damaged), kPinNotRecognised);
    EXPECT_EQ(state(), before);
}

TEST_F(AuthServiceTest, PermissionRefreshReplacesOnlyChangedGrants)
{
    setUpDevice();
    // Starts with canFreeTable granted, so that both a wrong loss of the grant and the later
    // withdrawal can be seen.
    QJsonObject waiter = user("w1", "Rauf", "WAITER");
    waiter.insert("appAccess", QJsonObject{{"canFreeTable", true}});
    answerPin(waiter);
    ASSERT_TRUE(pinLogin("4321"));
    ASSERT_TRUE(state().canFreeTableGrant);

    // Unchanged answer: nothing is written.
    backend.onJson(
            "GET", apiPath("/auth/me"), 200,
            QJsonObject{{"data", QJsonObject{{"canAcceptPayment", true}, {"canFreeTable", true}}}});
    // The key is removed as a probe: the grants in memory still equal the answer, so if the
    // service wrote anyway, the key would be back.
    QCoro::waitFor(programSecureStorage().remove("user_can_free_table"));
    QCoro::waitFor(service->refreshPermissions());
    EXPECT_FALSE(stored("user_can_free_table").has_value());

    // Broken answers change nothing.
    for (const QJsonValue &bad :
         {QJsonValue(QJsonArray{}), QJsonValue(QJsonObject{{"canFreeTable", "false"}})}) {
        // A wrongly typed value differs from a missing one. The text "false" makes the whole
        // answer unusable and the grant stays, while an object without the field, tested further
        // down, withdraws it.
        backend.onJson("GET", apiPath("/auth/me"), 200, bad);
        QCoro::waitFor(service->refreshPermissions());
        EXPECT_TRUE(state().canFreeTableGrant);
    }
    backend.onJson("GET", apiPath("/auth/me"), 500, QJsonObject{});
    QCoro::waitFor(service->refreshPermissions());
    EXPECT_TRUE(state().canFreeTableGrant);

    // No "canFreeTable": back to false.
    backend.onJson("GET", apiPath("/auth/me"), 200, QJsonObject{{"canAcceptPayment", false}});
    // A copy, because the refresh changes the service's state; it proves that the grants change
    // while the user stays the same.
    const AuthState before = state();
    QCoro::waitFor(service->refreshPermissions());
    EXPECT_FALSE(state().canFreeTableGrant);
    EXPECT_FALSE(state().canAcceptPaymentGrant);
    EXPECT_EQ(state().userId, before.userId);
    EXPECT_EQ(stored("user_can_free_table"), "false");
    EXPECT_EQ(stored("user_can_accept_payment"), "false");
    // The request carries the session.
    EXPECT_EQ(backend.requestsTo(apiPath("/auth/me")).last().header("Authorization"),
              "Bearer access-1");
}

TEST_F(AuthServiceTest, PermissionRefreshNeedsASignedInTerminal)
{
    // The answer would grant canFreeTable, so an unguarded refresh would show up in the state as
    // well as in the request count.
    backend.onJson("GET", apiPath("/auth/me"), 200, QJsonObject{{"canFreeTable", true}});
    QCoro::waitFor(service->refreshPermissions());
    EXPECT_EQ(backend.countOf("GET", apiPath("/auth/me")), 0);
    EXPECT_EQ(state(), AuthState());
}

TEST_F(AuthServiceTest, PlainLogoutKeepsTheRestaurantAndOfflineRecords)
{
    setUpDevice();
    answerPin(user("w1", "Rauf", "WAITER"));
    ASSERT_TRUE(pinLogin("4321"));
    // Seeded by hand so that its survival can be checked along with the other kept keys.
    store("cached_email", "owner@velmora.test");
    backend.onJson("POST", apiPath("/auth/logout"), 204, QJsonValue());

    QCoro::waitFor(service->logout());
    EXPECT_EQ(backend.countOf("POST", apiPath("/auth/logout")), 1);
    // Only the tokens and the user's identity go. The tenant, the grants and both offline records
    // stay, as the next offline sign-in reads them.
    for (const char *gone : {"access_token", "refresh_token", "user_id", "user_name", "user_role"})
        EXPECT_FALSE(stored(gone).has_value()) << gone;
    for (const char *kept :
         {"tenant_id", "tenant_name", "user_can_free_table", "user_can_accept_payment",
          "last_user_pin", "cached_email", "device_setup_complete", "staff_credentials_cache"})
        EXPECT_TRUE(stored(kept).has_value()) << kept;

    // Built from a default record with four fields set, so the comparison also proves that user,
    // tenant and grants are cleared in memory although some of their keys stay in the store.
    AuthState expected;
    expected.status = AuthStatus::loggedOut;
    expected.setupStage = SetupStage::pin;
    expected.cachedBrandSlug = "nergiz";
    expected.cachedTenantName = "Nərgiz";
    EXPECT_EQ(state(), expected);

    // The next staff member can sign in offline on the same device.
    EXPECT_TRUE(offline("4321"));
}

TEST_F(AuthServiceTest, LogoutWithoutAServerStillSignsOut)
{
    setUpDevice();
    answerPin(user("w1", "Rauf", "WAITER"));
    ASSERT_TRUE(pinLogin("4321"));
    // Closed only after the PIN sign-in, which needs an answer. The logout request can then no
    // longer be delivered, and the local session must end all the same.
    for (QTcpServer *server : backend.servers())
        server->close(); // no server any more
    QCoro::waitFor(service->logout());
    EXPECT_EQ(state().status, AuthStatus::loggedOut);
    EXPECT_FALSE(stored("access_token").has_value());
}

TEST_F(AuthServiceTest, LogoutWithWipeKeepsOnlySettingsAndHardwareKeys)
{
    setUpDevice();
    answerPin(user("w1", "Rauf", "WAITER"));
    ASSERT_TRUE(pinLogin("4321"));
    // Two keys that must survive and two that must not: nfc.pin.04AB and device_id are wiped,
    // although they belong to neither the user nor the session.
    store("settings_name", "Nərgiz");
    store("hardware.printer.mode", "network");
    store("nfc.pin.04AB", "1234");
    store("device_id", "pos-1");

    QCoro::waitFor(service->logout(true));
    // Comparing the whole map, not single keys, means that any key that wrongly survives the wipe
    // fails the test.
    const QMap<QString, QString> all = QCoro::waitFor(programSecureStorage().readAll());
    EXPECT_EQ(all,
              (QMap<QString, QString>{{"settings_name", "Nərgiz"},
                                      {"hardware.printer.mode", "network"}}));

    // Apart from the status everything is at its default, including the brand stage and the empty
    // slug: the device starts over as a new one.
    AuthState expected;
    expected.status = AuthStatus::loggedOut;
    EXPECT_EQ(state(), expected);
    // The PIN that worked a moment ago gives notSetUp, not refused, because the tenant is gone
    // together with the offline records.
    const Result<> afterWipe = offline("4321");
    EXPECT_EQ(failureKind(afterWipe), FailureKind::notSetUp);
    EXPECT_TRUE(failureText(afterWipe).startsWith("Bu cihaz ilk dəfə"));
}

namespace {

// Adds a way to have the server reject the session while the terminal is in use.
class AuthSessionRefusedTest : public AuthServiceTest
{
protected:
    // Any request the server no longer takes: the refresh token is refused too.
    void refuseTheSession()
    {
        // Both paths have to refuse. With the refresh still working, the client could obtain new
        // tokens and the session would not count as expired.
        backend.onJson("GET", apiPath("/auth/me"), 401, QJsonObject{{"message", "revoked"}});
        backend.onJson("POST", apiPath("/auth/refresh"), 401, QJsonObject{{"message", "revoked"}});
        try {
            // Sent through the client and not through the service, so the service has to learn of
            // the refusal from the client. The exception is the expected outcome and is dropped;
            // the tests look at the state instead.
            waitOrThrow(api->get(QStringLiteral("/auth/me")));
        } catch (const ApiException &) {
        }
    }
};

TEST_F(AuthSessionRefusedTest, ARefusedSessionKeepsTheStaffSignedInUntilAPinRenewsIt)
{
    // Signed out, a refusal marks nothing.
    refuseTheSession();
    EXPECT_FALSE(state().sessionExpired);

    setUpDevice();
    answerPin(user("c1", "Leyla", "CASHIER"));
    ASSERT_TRUE(pinLogin("3333"));
    refuseTheSession();
    // An expired session is a separate mark and not a logout: the member can go on working while
    // the rejected access token is already removed from the store.
    EXPECT_TRUE(state().isSignedIn());
    EXPECT_TRUE(state().sessionExpired);
    EXPECT_FALSE(stored("access_token").has_value());

    // Failures leave the terminal as it was, whatever they were.
    const struct
    {
        const char *name;
        int status; // 0: no answer in time
        FailureKind kind;
    } failures[] = {{"unknown PIN", 401, FailureKind::refused},
                    {"server error", 500, FailureKind::unreachable},
                    {"no answer", 0, FailureKind::unreachable}};
    // The cut-off of 300 ms is far below the 2000 ms delay of the "no answer" row, so that row
    // ends by timeout although its answer would be a good sign-in.
    service->setPinLoginTimeoutForTests(300);
    for (const auto &f : failures) {
        SCOPED_TRACE(f.name);
        if (f.status == 0)
            backend.onJson("POST", apiPath("/auth/login"), 200,
                           signInAnswer(user("c1", "Leyla", "CASHIER")), 2000);
        else
            backend.onJson("POST", apiPath("/auth/login"), f.status,
                           QJsonObject{{"message", "no"}});
        const Result<> renewed = QCoro::waitFor(service->renewSession(QStringLiteral("9999")));
        EXPECT_EQ(failureKind(renewed), f.kind);
        // A failed renewal must not sign the member out or clear the mark, not even when the PIN
        // itself is refused, so another attempt remains possible.
        EXPECT_EQ(state().status, AuthStatus::authenticated);
        EXPECT_EQ(state().userId, "c1");
        EXPECT_TRUE(state().sessionExpired);
    }

    // Another member's PIN renews it as that member, for the stored brand.
    answerPin(user("m1", "Murad", "MANAGER"));
    // The number of sign-in requests so far is also the index of the next one: the earlier ones
    // fill 0 to before - 1.
    const int before = int(backend.requestsTo(apiPath("/auth/login")).size());
    ASSERT_TRUE(QCoro::waitFor(service->renewSession(QStringLiteral("2222"))));
    // renewSession() is called directly here, without the wait built into pinLogin(), so the cache
    // has to be given time to finish.
    settle([this] { return !cache->isBusy(); });
    EXPECT_EQ(backend.requestsTo(apiPath("/auth/login")).at(before).json(),
              (QJsonObject{{"pin", "2222"}, {"tenantSlug", "nergiz"}}));
    EXPECT_TRUE(state().isSignedIn());
    EXPECT_FALSE(state().sessionExpired);
    // The user changes from c1 to m1: renewal takes over the identity of whoever entered the PIN.
    EXPECT_EQ(state().userId, "m1");
    EXPECT_EQ(stored("access_token"), "access-1");
}

TEST_F(AuthSessionRefusedTest, WithoutABrandOnlyTheOwnersSignInHelps)
{
    setUpDevice();
    answerPin(user("c1", "Leyla", "CASHIER"));
    ASSERT_TRUE(pinLogin("3333"));
    refuseTheSession();
    // Removed only after the sign-in, so the terminal is signed in and expired but no longer knows
    // its brand. Renewal must then stop before sending, even with the right PIN.
    QCoro::waitFor(programSecureStorage().remove(QStringLiteral("brand_slug")));
    const int sent = int(backend.requestsTo(apiPath("/auth/login")).size());
    EXPECT_EQ(failureKind(QCoro::waitFor(service->renewSession(QStringLiteral("3333")))),
              FailureKind::notSetUp);
    EXPECT_EQ(backend.requestsTo(apiPath("/auth/login")).size(), sent);
    EXPECT_TRUE(state().isSignedIn());

    // Put back so that the check below can show the slug is kept through the sign-out.
    store("brand_slug", "nergiz");
    QCoro::waitFor(service->signOutToOwnerSignIn());
    EXPECT_EQ(state().status, AuthStatus::loggedOut);
    // The setup flag is still "1", for which restore() would choose pin. This sign-out goes to
    // email regardless, so that the owner can sign in again.
    EXPECT_EQ(state().setupStage, SetupStage::email);
    EXPECT_EQ(state().cachedBrandSlug, "nergiz");
    EXPECT_FALSE(state().sessionExpired);
}

} // namespace
