// A staff card signs in only the member it is linked to: a card whose stored
// PIN belongs to someone else signs nobody in, online or offline.
#include "AuthTestFixture.h"
#include "TaskWait.h"

#include "core/hardware/nfc/CardSignIn.h"
#include "core/auth/PinCredential.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/storage/SecureStoreKeys.h"
#include "platform/i18n/keys/flow.h"
#include "fixtures/ProgramServices.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Starts each test with a stored brand and tenant, and gives it a card store beside the fixture's
// service and staff cache. Tests link a card to a member and a PIN, present it, then look at the
// result, the session state, the stored keys and the requests the fake back end received.
class CardSignInTest : public AuthFixture
{
protected:
    void SetUp() override
    {
        AuthFixture::SetUp();
        store(SecureStoreKeys::kBrandSlug, "nergiz");
        store(SecureStoreKeys::kTenantId, "t1");
        store(SecureStoreKeys::kTenantName, "Nərgiz Restoran");
        // The flag latches: once any state change reports authenticated it stays true, so a wrong
        // member who is signed in and at once logged out again is still caught. Looking at the
        // final state alone would miss that.
        QObject::connect(service.get(), &AuthService::changed, [this](const AuthState &state) {
            everAuthenticated = everAuthenticated || state.status == AuthStatus::authenticated;
        });
    }

    void linkCard(const QString &uid, const QString &staffId, const QString &pin)
    {
        waitOrThrow(cards.linkStaff(uid, staffId, pin));
    }

    // The device remembers a member who once signed in here online.
    void remember(const QString &id, const QString &pin)
    {
        // The id doubles as the full name, and the last two arguments are the payment and
        // free-table grants.
        waitOrThrow(cache->recordSuccessfulLogin(id, id + "@velmora.test", id, "WAITER", pin, true,
                                                 false));
        // Recording can leave the cache busy in the background, so the helper waits before the
        // next step touches the same store.
        settle([this] { return !cache->isBusy(); });
    }

    Result<> presentCard(const QString &uid, bool online)
    {
        Result<> result = waitOrThrow(signInWithCard(*service, cards, uid, online));
        settle([this] { return !cache->isBusy(); });
        return result;
    }

    // An unknown card, a card without a PIN and a card whose PIN belongs to someone else all give
    // this same text.
    static QString notLinked() { return t(tr::flowLoginCardNotLinked); }

    NfcEnrollmentStore cards{programSecureStorage()};
    bool everAuthenticated = false;
};

TEST_F(CardSignInTest, OnlineTheCardsOwnMemberIsSignedInAndAnotherMemberNever)
{
    // Linked in lower case and presented below as AA01, so the lookup must not depend on letter
    // case. The card belongs to u-7, but the server answers its PIN with u-8.
    linkCard("aa01", "u-7", "1111");
    backend.onJson("POST", apiPath("/auth/login"), 200,
                   signInAnswer(user("u-8", "Orxan", "MANAGER")));
    backend.onJson("POST", apiPath("/auth/logout"), 200, QJsonObject{});

    const Result<> refused = presentCard("AA01", true);

    EXPECT_EQ(failureKind(refused), FailureKind::refused);
    EXPECT_EQ(failureText(refused), notLinked());
    EXPECT_FALSE(everAuthenticated);
    EXPECT_EQ(service->state().status, AuthStatus::loggedOut);
    // The session the server opened for the other member is closed again.
    ASSERT_EQ(backend.requestsTo(apiPath("/auth/logout")).size(), 1);
    // access-1 is the token from the refused answer. The logout has to carry it to close that
    // session, although the token must be gone from the store afterwards.
    EXPECT_EQ(backend.requestsTo(apiPath("/auth/logout")).at(0).header("authorization"),
              "Bearer access-1");
    EXPECT_FALSE(stored(SecureStoreKeys::kAccessToken).has_value());
    EXPECT_FALSE(stored(SecureStoreKeys::kUserId).has_value());
    // The refused member must not enter the offline staff list either, or a later offline sign-in
    // could find them there.
    EXPECT_TRUE(waitOrThrow(cache->list()).isEmpty());

    backend.onJson("POST", apiPath("/auth/login"), 200,
                   signInAnswer(user("u-7", "Leyla", "CASHIER")));
    const Result<> own = presentCard("AA01", true);
    EXPECT_TRUE(own) << failureText(own).toStdString();
    EXPECT_EQ(service->state().userId, "u-7");
    // Index 1 is the second login, since the refused attempt was index 0. The PIN sent is the one
    // stored with the card.
    EXPECT_EQ(backend.requestsTo(apiPath("/auth/login")).at(1).json().value("pin"), "1111");
}

TEST_F(CardSignInTest, OfflineTheCardsPinSignsInOnlyItsOwnMember)
{
    struct Case
    {
        const char *name;
        QStringList remembered; // "id:pin", in stored order (the first is newest)
        const char *lastUser;   // the last sign-in's user, PIN 1111; "" for none
        const char *signedIn;   // "" when refused
    };
    // In each row the card is linked to u-7 with PIN 1111. A matching PIN is not enough: u-8 is
    // refused both from the staff list and from the last sign-in. In the third row both members
    // match and u-8 is listed first, so stopping at the first match would wrongly refuse u-7.
    const QList<Case> cases = {
            {"another member's PIN", {"u-8:1111"}, "", ""},
            {"another member's PIN from the last sign-in", {}, "u-8", ""},
            {"a PIN the owner shares with a member listed first",
             {"u-8:1111", "u-7:1111"},
             "",
             "u-7"},
            {"the owner's own record", {"u-7:1111"}, "", "u-7"},
            {"the owner's last sign-in", {}, "u-7", "u-7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one store, so what an earlier row left there must go first or it could
        // supply a match.
        QCoro::waitFor(programSecureStorage().remove(SecureStoreKeys::kStaffCredentialsCache));
        QCoro::waitFor(programSecureStorage().remove(SecureStoreKeys::kLastUserPin));
        QCoro::waitFor(programSecureStorage().remove(SecureStoreKeys::kUserId));
        // Stored newest first: remember the last one first.
        for (qsizetype i = c.remembered.size() - 1; i >= 0; --i) {
            const QStringList parts = c.remembered.at(i).split(':');
            remember(parts.at(0), parts.at(1));
        }
        if (QString::fromLatin1(c.lastUser) != QString()) {
            // The last sign-in is kept as two entries, the PIN credential and the user id; the id
            // tells whose PIN matched.
            store(SecureStoreKeys::kLastUserPin, PinCredential::create("1111").toCombined());
            store(SecureStoreKeys::kUserId, QString::fromLatin1(c.lastUser));
        }
        linkCard("AA01", "u-7", "1111");
        everAuthenticated = false;

        const Result<> result = presentCard("AA01", false);

        const QString expected = QString::fromLatin1(c.signedIn);
        if (expected.isEmpty()) {
            EXPECT_EQ(failureText(result), notLinked());
            EXPECT_FALSE(everAuthenticated);
        } else {
            EXPECT_TRUE(result) << failureText(result).toStdString();
            EXPECT_EQ(service->state().userId, expected);
        }
        // Ends the session so that the next row does not start with this row's user.
        QCoro::waitFor(service->logout());
    }
    // Holds over all rows, the refused ones included: with online false, no login request goes
    // out.
    EXPECT_EQ(backend.countOf("POST", apiPath("/auth/login")), 0);
}

TEST_F(CardSignInTest, ACardWithoutLinkOrPinAsksNobody)
{
    // BB02 is linked but has no PIN, while CC03 has no link at all. Both are presented as online,
    // so the missing request comes from the card and not from the connection.
    linkCard("BB02", "u-7", "");

    for (const char *uid : {"BB02", "CC03"}) {
        SCOPED_TRACE(uid);
        const Result<> result = presentCard(uid, true);
        EXPECT_EQ(failureText(result), notLinked());
    }
    EXPECT_EQ(backend.countOf("POST", apiPath("/auth/login")), 0);
    EXPECT_FALSE(everAuthenticated);
}

} // namespace
