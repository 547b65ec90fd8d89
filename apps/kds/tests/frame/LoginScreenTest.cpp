/*
 * Tests the login screen by itself, from typing a brand to the move to the board, against a fake
 * backend and a timer fired by hand. A test opens the screen, types into fields found by object
 * name, fires the wait and then polls the auth state or the screen until the answer has arrived.
 * What was sent is judged by the backend's record of requests. The step shown follows the auth
 * stage, so a test of the e-mail step calls atEmailStep() before open().
 */
#include "FrameFixture.h"

#include "ui/login/LoginParts.h"
#include "ui/login/LoginScreen.h"
#include "ui/widgets/FloatingMessage.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

using namespace velmora::platform;

namespace {

using velmora::kds::AuthStage;
using velmora::kds::LoginScreen;

class LoginScreenTest : public FrameTest
{
protected:
    void TearDown() override
    {
        // The screen uses the fixture's services and goes first. A floating message can outlive
        // it, so it is deleted as well, or the next test would read its text.
        screen.reset();
        delete velmora::kds::FloatingMessage::current();
        FrameTest::TearDown();
    }

    LoginScreen &open()
    {
        // No board exists here, so a move to it is only counted.
        screen = std::make_unique<LoginScreen>(
                velmora::kds::LoginScreenDeps{.auth = auth(),
                                              .storage = services->secureStorage(),
                                              .toBoard = [this] { ++movesToBoard; },
                                              .makeTimer = manualTimers()});
        screen->resize(velmora::kds::AppTheme::kReferenceWidth,
                       velmora::kds::AppTheme::kReferenceHeight);
        screen->show();
        return *screen;
    }

    template<typename T>
    T *child(const char *name)
    {
        // Finds hidden widgets too, so the fields of the step not shown can be reached; a missing
        // one fails the test under its name.
        T *found = screen->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QLineEdit *brand() { return child<QLineEdit>("brandField"); }
    QLineEdit *email() { return child<QLineEdit>("emailField"); }
    QLineEdit *password() { return child<QLineEdit>("passwordField"); }
    velmora::kds::ErrorBox *errorBox() { return child<velmora::kds::ErrorBox>("errorBox"); }
    velmora::kds::StepIndicator *indicator()
    {
        return child<velmora::kds::StepIndicator>("stepIndicator");
    }
    // Counts what has reached the backend since the test began, so a test that repeats an action
    // must compare with an earlier count.
    qsizetype checks() const { return backend.countOf("GET", path("/public/brands/check")); }
    qsizetype signIns() const { return backend.countOf("POST", path("/auth/login")); }
    // Empty when no message is shown, which lets a test compare without looking for null first.
    QString floating() const
    {
        return velmora::kds::FloatingMessage::current()
                ? velmora::kds::FloatingMessage::current()->text()
                : QString();
    }

    std::unique_ptr<LoginScreen> screen;
    int movesToBoard = 0;
};

TEST_F(LoginScreenTest, TenQuickKeysGiveOneCheckHalfASecondAfterTheLast)
{
    open();
    QTest::keyClicks(brand(), "velmora-de");
    EXPECT_EQ(brand()->text(), "velmora-de");
    EXPECT_EQ(checks(), 0) << "nothing is asked while typing";
    EXPECT_EQ(timers->lastDelay, LoginScreen::kBrandCheckDelay);
    EXPECT_EQ(LoginScreen::kBrandCheckDelay, std::chrono::milliseconds(500));
    // Each key started the wait again: one is pending, for the last text.
    EXPECT_GE(timers->starts, 10);
    // The counts match because the first key cancels too, although nothing is pending yet: ten
    // starts go with ten cancels.
    EXPECT_EQ(timers->cancels, timers->starts) << "each change cancels the one before";

    // Two more keys complete the slug. Firing runs the wait of the last key alone, so the one
    // request carries "velmora-demo" and not the shorter text.
    QTest::keyClicks(brand(), "mo");
    timers->fire();
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth().state().stage == AuthStage::email; }));
    ASSERT_EQ(checks(), 1);
    EXPECT_EQ(backend.requestsTo(path("/public/brands/check")).first().query.queryItemValue("slug"),
              "velmora-demo");
    EXPECT_TRUE(screen->verified());
    EXPECT_FALSE(timers->pending);
}

TEST_F(LoginScreenTest, ClearingTheFieldStartsNoCheck)
{
    open();
    QTest::keyClicks(brand(), "ab");
    // Makes sure that a wait exists, so its absence below comes from clearing the field.
    ASSERT_TRUE(timers->pending);
    // The first Backspace leaves "a", the second leaves nothing; an empty field must also drop the
    // wait that "a" or "ab" had started.
    QTest::keyClick(brand(), Qt::Key_Backspace);
    QTest::keyClick(brand(), Qt::Key_Backspace);
    EXPECT_EQ(brand()->text(), "");
    EXPECT_FALSE(timers->pending);
    // Gives a request sent by mistake time to arrive before the count.
    QTest::qWait(50);
    EXPECT_EQ(checks(), 0);
}

// A demo run's example is the demo restaurant's brand, as on the terminal:
// the made-up one would be refused there.
TEST_F(LoginScreenTest, TheBrandExampleIsTheDemoBrandWhenTheRunNamesOne)
{
    // No value means that the variable is not set. Spaces around the brand are trimmed, and a
    // brand of spaces only counts as none, so the first and last rows expect the same example.
    const struct
    {
        const char *name;
        std::optional<QByteArray> demoBrand;
        QString expected;
    } cases[] = {
            {"no demo run", std::nullopt, QStringLiteral("məs: harbour-demo")},
            {"a demo run", " velmora-demo ", QStringLiteral("məs. velmora-demo")},
            {"a blank brand", "  ", QStringLiteral("məs: harbour-demo")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the screen is built, as each row checks the example that a new screen shows.
        if (c.demoBrand)
            qputenv("VELMORA_DEMO_BRAND", *c.demoBrand);
        else
            qunsetenv("VELMORA_DEMO_BRAND");
        open();
        EXPECT_EQ(brand()->placeholderText(), c.expected);
        screen.reset();
    }
    // The environment belongs to the whole process, so the variable must not stay behind for later
    // tests.
    qunsetenv("VELMORA_DEMO_BRAND");
}

TEST_F(LoginScreenTest, TypedAndPastedBrandsKeepOnlyTheAllowedCharacters)
{
    struct Case
    {
        const char *given;
        bool paste;
        const char *kept;
    };
    // Characters that are not allowed are dropped, not replaced, and the rest keeps its case:
    // "Velmora Demo.az" loses the space and the dot, and "şirin-ət" loses two letters and becomes
    // "irin-t". One row is typed, as keys reach the field one by one and a paste arrives whole.
    const Case cases[] = {
            {"Velmora Demo.az", true, "VelmoraDemoaz"},
            {"velmora-demo_1", true, "velmora-demo_1"},
            {"şirin-ət", true, "irin-t"},
            {"ab c!.d", false, "abcd"},
            {"a/b\\c", true, "abc"},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        brand()->clear();
        if (c.paste) {
            // The paste takes the path a user's would, through the clipboard; setting the text
            // directly would not test it.
            QGuiApplication::clipboard()->setText(QString::fromUtf8(c.given));
            brand()->paste();
        } else {
            QTest::keyClicks(brand(), QString::fromUtf8(c.given));
        }
        EXPECT_EQ(brand()->text(), c.kept);
    }
    brand()->clear();
    brand()->setFocus();
    // Sixty keys run past the limit, and the field must stop at it instead of refusing the text.
    QTest::keyClicks(brand(), QString(60, 'x'));
    EXPECT_EQ(brand()->text().size(), velmora::kds::loginStyle::kBrandMaxLength);
}

TEST_F(LoginScreenTest, ABrandNotFoundShowsInTheBoxOnlyWithoutTheCheckMark)
{
    open();
    QTest::keyClicks(brand(), "nowhere");
    timers->fire();
    // Loading is also false before the request goes out, so the count shows that the check has
    // really been made.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !auth().state().loading && checks() == 1; }));
    // The screen keeps its own flag for a running check, and the widgets are read only after it
    // has cleared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->checking(); }));
    EXPECT_EQ(auth().state().stage, AuthStage::brand);
    EXPECT_TRUE(errorBox()->isVisible());
    EXPECT_EQ(errorBox()->text(), t(tr::kdsBrandNotFound));
    EXPECT_FALSE(child<QWidget>("brandVerified")->isVisible());
    EXPECT_FALSE(child<QPushButton>("continueButton")->isEnabled());
    EXPECT_EQ(floating(), "") << "brand failures show in the box only";
}

TEST_F(LoginScreenTest, ShortEmailsAndPasswordsAreRefusedBeforeAnyRequest)
{
    struct Case
    {
        const char *email;
        const char *password;
        const QString &error;
    };
    // The first three rows fail on the e-mail although the password is long enough; the last two
    // have a good e-mail and fail on the password. Three characters give the same message as none.
    const Case cases[] = {
            {"a@bc", "secret", t(tr::kdsLoginBadEmail)},         // four characters with "@"
            {"cook.demo.az", "secret", t(tr::kdsLoginBadEmail)}, // no "@"
            {"  a@b  ", "secret", t(tr::kdsLoginBadEmail)},      // trimmed first
            {"cook@demo.az", "abc", t(tr::kdsLoginNoPassword)},
            {"cook@demo.az", "", t(tr::kdsLoginNoPassword)},
    };
    atEmailStep();
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email + std::string(" / ") + c.password);
        email()->setText(QString::fromUtf8(c.email));
        password()->setText(QString::fromUtf8(c.password));
        QTest::mouseClick(child<QPushButton>("signInButton"), Qt::LeftButton);
        EXPECT_EQ(floating(), c.error);
    }
    // A refusal on the screen does not prove that nothing was sent, so a late request gets time to
    // show up.
    QTest::qWait(50);
    EXPECT_EQ(signIns(), 0);
}

TEST_F(LoginScreenTest, ARefusedSignInShowsWhyInTheBoxAndTheFloatingMessage)
{
    struct Case
    {
        const char *name;
        FakeResponse answer;
        QString shown;
    };
    // The server's message is shown as it came; an answer without one falls back to the display's
    // own text.
    const Case cases[] = {
            {"the server's words",
             FakeResponse::json(401, QJsonObject{{"message", "Şifrə səhvdir"}}),
             QStringLiteral("Şifrə səhvdir")},
            {"no words", FakeResponse::json(401, QJsonObject{}), t(tr::kdsWrongCredentials)},
    };
    atEmailStep();
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the message of the row before, so the wait below can end only on a new one.
        delete velmora::kds::FloatingMessage::current();
        backend.on("POST", path("/auth/login"), c.answer);
        // The requests add up over the rows, so each row checks that it added exactly one.
        const qsizetype before = signIns();
        QTest::keyClicks(email(), "cook@demo.az");
        QTest::keyClicks(password(), "secret1");
        QTest::keyClick(password(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return floating() == c.shown; }));
        EXPECT_EQ(signIns(), before + 1);
        EXPECT_TRUE(errorBox()->isVisible());
        EXPECT_EQ(errorBox()->text(), c.shown);
        EXPECT_EQ(auth().state().stage, AuthStage::email);
        email()->clear();
        password()->clear();
    }
}

TEST_F(LoginScreenTest, TheLastSignedInEmailIsFilledIn)
{
    // Stored before the screen opens, since the screen takes the address from the store. The field
    // is polled because it need not be filled when open() returns.
    store(SecureStoreKeys::kCachedEmail, "cook@demo.az");
    atEmailStep();
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return email()->text() == "cook@demo.az"; }));
}

TEST_F(LoginScreenTest, TheIndicatorFollowsTheStepAndASignInMovesToTheBoardWithoutAPress)
{
    open();
    EXPECT_EQ(indicator()->text(), "Addım 1 / 2");
    EXPECT_FALSE(indicator()->secondLit());
    EXPECT_TRUE(child<QWidget>("brandStep")->isVisible());
    EXPECT_FALSE(child<QWidget>("emailStep")->isVisible());

    // The whole slug is typed before the wait is fired, and the stage then changes without a press
    // on the continue button.
    QTest::keyClicks(brand(), "velmora-demo");
    timers->fire();
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth().state().stage == AuthStage::email; }));
    EXPECT_EQ(indicator()->text(), "Addım 2 / 2");
    EXPECT_TRUE(indicator()->secondLit());
    EXPECT_TRUE(child<QWidget>("emailStep")->isVisible());
    // This name comes from the brand check's answer; the login answer names the tenant "Demo
    // Bistro".
    EXPECT_EQ(child<QLabel>("tenantName")->text(), "Demo");
    EXPECT_TRUE(email()->hasFocus());

    // The e-mail's Enter moves on to the password, the password's signs in.
    QTest::keyClicks(email(), "kitchen@velmora-demo.test");
    QTest::keyClick(email(), Qt::Key_Return);
    EXPECT_TRUE(password()->hasFocus());
    QTest::keyClicks(password(), "kitchen1234");
    QTest::keyClick(password(), Qt::Key_Return);
    // Exactly one move is expected, so a screen that called for the board twice would fail here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return movesToBoard == 1; }));
    EXPECT_EQ(auth().state().stage, AuthStage::ready);
    const RecordedRequest sent = backend.requestsTo(path("/auth/login")).first();
    EXPECT_EQ(sent.json().value("email").toString(), "kitchen@velmora-demo.test");
    // The slug from the first step travels with the credentials, although the e-mail step never
    // asks for it again.
    EXPECT_EQ(sent.json().value("brandSlug").toString(), "velmora-demo");
}

TEST_F(LoginScreenTest, AnotherBrandBringsTheBrandStepBackWithTheVerifiedBrandStillAllowed)
{
    open();
    QTest::keyClicks(brand(), "velmora-demo");
    timers->fire();
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth().state().stage == AuthStage::email; }));
    QTest::mouseClick(child<QPushButton>("otherBrandButton"), Qt::LeftButton);
    // The step goes back through the auth stage, so the widgets are read only once that has
    // changed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth().state().stage == AuthStage::brand; }));
    EXPECT_EQ(brand()->text(), "velmora-demo");
    // The timer is not fired again, so the button is enabled by the earlier check and not by a new
    // one.
    EXPECT_TRUE(child<QPushButton>("continueButton")->isEnabled());
    EXPECT_EQ(indicator()->text(), "Addım 1 / 2");
}

} // namespace
