/*
 * Drives the brand set-up, owner e-mail, PIN sign-in and splash screens through their own fields
 * and buttons and checks what they show, send and store. The fixture builds a sign-in service over
 * a scripted back end and an in-memory secure store, and a screen's wish to go elsewhere ends up
 * in a string instead of a router. Nearly everything is asynchronous, so tests run the event loop
 * until a condition holds, or for a fixed time when something must not happen. Settings, theme,
 * page factories and environment variables outlive a single test, so they are set afresh or put
 * back.
 */
#include "core/update/TerminalVersion.h"
#include "EventWait.h"
#include "FakeBackend.h"
#include "TempHome.h"
#include "core/app/TerminalServices.h"
#include "fixtures/RecordingSecureStore.h"
#include "fixtures/StandInFrame.h"

#include "platform/api/ApiClient.h"
#include "platform/async/AsyncGate.h"
#include "core/auth/AuthService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/flow.h"
#include "core/auth/StaffCredentialsCache.h"
#include "platform/connectivity/Connectivity.h"
#include "core/device/DeviceName.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "printing/ThermalPrinterService.h"
#include "core/auth/SessionInterface.h"
#include "core/auth/AuthSession.h"
#include "ui/router/AppPages.h"
#include "core/router/AppRouter.h"
#include "ui/router/RouterView.h"
#include "platform/storage/AppSecureStorage.h"
#include "theme/AppTheme.h"
#include "uikit/ThemeApplication.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"
#include "features/auth/AuthFields.h"
#include "features/auth/AuthParts.h"
#include "features/auth/BrandSetupScreen.h"
#include "features/auth/EmailSetupScreen.h"
#include "features/auth/LoginParts.h"
#include "features/auth/LoginScreen.h"
#include "core/settings/SettingsService.h"
#include "features/pos/PosScreen.h"
#include "features/pos/topbar/TopNavBar.h"
#include "features/settings/login_templates/LoginTemplate.h"
#include "features/splash/SplashScreen.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <QCoroTask>
#include <QCoroTimer>

#include <gtest/gtest.h>

#include <memory>
#include "TestPaths.h"
#include "fixtures/ProgramServices.h"

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// The sign-in screens' backgrounds of the test program's services owner.
BackgroundPictures &ownerBackgrounds()
{
    return TerminalServices::current().backgroundPictures();
}

// The language and background settings of the test program's services owner.
SettingsService &ownerSettings()
{
    return TerminalServices::current().settings();
}

// How long a test waits at most for what must happen: only a broken screen
// takes that long, a loaded machine only makes the wait longer.
constexpr int kPatienceMs = 30000;

// Lets events run between checks until the predicate holds or the time is up. The predicate is
// asked once more after the loop, so a condition met in the last slice still counts; it may
// therefore run many times and must bear being repeated.
template<typename Predicate>
bool settle(Predicate done, int ms = kPatienceMs)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        processOrAwaitEvents(10);
    return done();
}

// The predicate never holds, so settle uses up the whole time. This serves checks that something
// did not happen, and layouts that need a few rounds of events before positions are read.
void pump(int ms)
{
    settle([] { return false; }, ms);
}

// Joins the texts of the toast's labels with nothing between them, and gives an empty string when
// no toast is up. An exact comparison therefore also shows that no other label of the toast holds
// text.
QString toastText()
{
    QWidget *toast = TopToast::current();
    if (!toast)
        return {};
    QString text;
    for (QLabel *label : toast->findChildren<QLabel *>())
        text += label->text();
    return text;
}

// Stands for the machine's network connections. A test that changes them sets kinds first and then
// emits kindsChanged, so that the signal's argument and a later activeKinds() agree.
class FakeMonitor : public NetworkMonitor
{
public:
    QStringList kinds{QStringLiteral("ethernet")};
    QCoro::Task<QStringList> activeKinds() override { co_return QStringList(kinds); }
};

// Keeps the callbacks the sign-in screen registers, so a test presents a card by calling one of
// them with a card number. The pins map is keyed by the exact number: "04A7" is found, "04a7" is
// not, so the number has to be in upper case by the time it gets here.
class FakeCards : public LoginCardReaders
{
public:
    bool available = true;
    std::function<void(const QString &)> nfcCallback;
    std::function<void(const QString &)> usbCallback;
    QMap<QString, QString> pins;
    // Counted, not flagged, because the screen may stop the reader more than once; the test asks
    // for at least one stop.
    int stops = 0;
    bool usbRemoved = false;

    QCoro::Task<bool> nfcAvailable() override { co_return available; }
    void startNfc(QObject *, std::function<void(const QString &)> onCard) override
    {
        nfcCallback = onCard;
    }
    void stopNfc() override { ++stops; }
    quint64 addUsbListener(std::function<void(const QString &)> listener) override
    {
        usbCallback = listener;
        // Any number would do as the handle: a single listener is kept and removeUsbListener does
        // not look at what it is given.
        return 7;
    }
    void removeUsbListener(quint64) override { usbRemoved = true; }
    // The card's PIN signs in as a typed one would; whose card it is, is the
    // sign-in service's own test.
    QCoro::Task<Result<>> signInWithCard(AuthService &auth, QString uid, bool online) override
    {
        // An unlinked card is refused right here without asking the sign-in service, so it causes
        // no request to the back end.
        if (!pins.contains(uid))
            co_return Failure{FailureKind::refused, t(tr::flowLoginCardNotLinked)};
        co_return co_await auth.signInWithPin(pins.value(uid), online);
    }
};

// Separates what is known now (offer, returned by state()) from what the next check will find
// (std_next). A test can so set up a check that brings news, one that fails with nothing known,
// and one that fails although an earlier answer is still there.
class FakeUpdates : public LoginUpdateSource
{
public:
    std::optional<LoginUpdateOffer> offer;
    std::optional<LoginUpdateOffer> std_next;
    int checks = 0;
    std::optional<LoginUpdateOffer> state() const override { return offer; }
    // Without a next answer the check fails and the state stays as it was.
    QCoro::Task<bool> check() override
    {
        // Counted on entry, before the wait, so a second check started while the first is asleep
        // would show up as 2.
        ++checks;
        // Answers a moment later, like a real check, so a second press can
        // arrive while this one runs.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        if (!std_next)
            co_return false;
        // The offer is in place before the signal goes out, so a listener that calls state() from
        // changed() reads the new one.
        offer = std_next;
        emit changed();
        co_return true;
    }
};

// A session whose restore waits until the test lets it end.
class HeldSession : public SessionInterface
{
public:
    AsyncGate restored;
    int restores = 0;
    QCoro::Task<> restore() override
    {
        // Counted before the wait: a test can see that the restore has begun and is still held,
        // then delete the screen and open the gate afterwards.
        ++restores;
        co_await restored.wait();
    }
    RouterSession current() const override { return {}; }
};

// Gives each test a back end, a network monitor and a sign-in service of its own. The settings,
// the background pictures and the secure store are reached through the program-wide accessors
// instead, which is why SetUp brings the store and the language to a known state.
class AuthScreensTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // The in-memory store goes in before programSecureStorage() is handed to the services
        // below, so that what they read and write stays within the test.
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        // The expected texts below are the English ones.
        SettingsService &settings = TerminalServices::current().settings();
        // The settings outlive a test, and one test here ends with the language set to "tr".
        // Waiting for the update makes sure the first screen is already built in English.
        QCoro::waitFor(
                settings.update(settings.state().copyWith({.locale = QStringLiteral("en")})));
        // Built in the order of need: the cache is given the client, and the sign-in service is
        // given both. TearDown lets them go the other way round.
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        cache = std::make_unique<StaffCredentialsCache>(*api, programSecureStorage());
        auth = std::make_unique<AuthService>(*api, programSecureStorage(), *cache);
        connectivity = std::make_unique<ConnectivityWatcher>(monitor);
        // The connection is known before any screen reads it.
        ASSERT_TRUE(settle([this] { return connectivity->value().has_value(); }));
    }
    void TearDown() override
    {
        // A sign-in can leave the credentials cache with work under way after the test body has
        // ended. Teardown waits until it is idle, because the client and the store it was given
        // must not go from under it; then the services go in reverse order of construction.
        settle([this] { return !cache->isBusy(); });
        auth.reset();
        cache.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Writes straight to the secure store, past the sign-in service, and returns when the write is
    // done. Tests that need the value in the service's state as well call auth->restore()
    // afterwards.
    static void store(const QString &key, const QString &value)
    {
        QCoro::waitFor(programSecureStorage().write(key, value));
    }

    // A successful sign-in answer as the back end sends it, with everything under "data". The
    // tenant id "t1" matters beyond the sign-in: the offline test expects to find it again without
    // a server. The role is the one part a test may choose.
    static QJsonObject signInAnswer(const QString &role = QStringLiteral("CASHIER"))
    {
        return QJsonObject{
                {"data",
                 QJsonObject{
                         {"tenant", QJsonObject{{"id", "t1"}, {"name", "Nərgiz Restoran"}}},
                         {"user", QJsonObject{{"id", "u1"}, {"fullName", "Aysel"}, {"role", role}}},
                         {"tokens", QJsonObject{{"accessToken", "a1"}, {"refreshToken", "r1"}}}}}};
    }

    // Fills in the connectivity when the test gave none, and shortens the pause before a PIN
    // attempt to 20 ms in every case. The dependencies are plain pointers that the screen does not
    // own, so a fake must be declared before the screen in the test and outlive it. The last place
    // the screen asked for stays in navigated.
    std::unique_ptr<LoginScreen> makeLogin(LoginScreenDeps deps = {})
    {
        if (!deps.connectivity)
            deps.connectivity = connectivity.get();
        deps.attemptDelayMs = 20;
        auto screen =
                std::make_unique<LoginScreen>(*auth, ownerBackgrounds(), ownerSettings(), deps,
                                              [this](const QString &l) { navigated = l; });
        screen->resize(1366, 768);
        screen->show();
        return screen;
    }

    // Clicks the keys on the screen, so digits take the same path as a finger's. The text must
    // hold digits alone, since digitValue() is -1 for any other character.
    void typePin(LoginScreen &screen, const QString &pin)
    {
        for (QChar c : pin)
            screen.digitKey(c.digitValue())->click();
    }

    // The order of these members carries meaning, as C++ destroys them from the last to the first.
    // The watcher is not reset in TearDown; declared after the monitor it was given, it goes
    // before it. The back end, declared first, outlasts its clients.
    FakeBackend backend;
    FakeMonitor monitor;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<StaffCredentialsCache> cache;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<ConnectivityWatcher> connectivity;
    QString navigated;
};

TEST_F(AuthScreensTest, BrandIsCheckedAfterPauseAndContinueNeedsConfirmation)
{
    backend.onJson("GET", "/api/v1/public/brands/check", 200,
                   QJsonObject{{"data", QJsonObject{{"name", "Harbour"}}}});
    BrandSetupScreen screen(*auth, ownerBackgrounds(), ownerSettings(),
                            [this](const QString &l) { navigated = l; });
    // Long enough for the check below that no request has gone out yet, short enough not to slow
    // the test.
    screen.setCheckDelayMs(50);
    screen.show();
    QLineEdit *edit = screen.slugField()->edit();
    EXPECT_FALSE(screen.continueButton()->isEnabled());

    // What may not stand in a brand address is dropped while typing, but capitals stay in the
    // field and are lowered for the request: "Harbour Demo." shows as "HarbourDemo" and is asked
    // for as "harbourdemo".
    QTest::keyClicks(edit, QStringLiteral("Harbour Demo."));
    edit->insert(QStringLiteral("ə")); // pasted: dropped
    EXPECT_EQ(edit->text(), QStringLiteral("HarbourDemo"));
    EXPECT_EQ(backend.countOf("GET", "/api/v1/public/brands/check"), 0); // only after the pause
    ASSERT_TRUE(settle([&] { return screen.isConfirmed(); }));
    // Thirteen key presses led to one request, since the check waits for a pause in the typing
    // instead of following each key.
    EXPECT_EQ(backend.countOf("GET", "/api/v1/public/brands/check"), 1);
    EXPECT_EQ(backend.requests().last().query.queryItemValue("slug"),
              QStringLiteral("harbourdemo"));
    EXPECT_TRUE(screen.continueButton()->isEnabled());
    EXPECT_EQ(screen.hero()->title(), QStringLiteral("Harbour"));

    // A change clears the confirmation at once.
    QTest::keyClick(edit, Qt::Key_X);
    EXPECT_FALSE(screen.continueButton()->isEnabled());
    // Return must obey the same rule as the button: while the address is unconfirmed it leads
    // nowhere.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(navigated.isEmpty());
    // The text is the confirmed one again, yet the confirmation was lost with the change and has
    // to come back before Continue works.
    QTest::keyClick(edit, Qt::Key_Backspace);
    ASSERT_TRUE(settle([&] { return screen.isConfirmed(); }));
    screen.continueButton()->click();
    EXPECT_EQ(navigated, QStringLiteral("/setup/email"));

    // 48 characters at most.
    edit->clear();
    // Sixty characters are typed and the last twelve must have no effect.
    QTest::keyClicks(edit, QString(60, QLatin1Char('a')));
    EXPECT_EQ(edit->text().size(), 48);
}

TEST_F(AuthScreensTest, UnknownBrandShowsErrorAndKeepsContinueDisabled)
{
    backend.onJson("GET", "/api/v1/public/brands/check", 404,
                   QJsonObject{{"message", "not found"}});
    BrandSetupScreen screen(*auth, ownerBackgrounds(), ownerSettings(),
                            [this](const QString &l) { navigated = l; });
    screen.setCheckDelayMs(10);
    screen.show();
    QTest::keyClicks(screen.slugField()->edit(), QStringLiteral("nowhere"));
    // The test has to stop here when no error turns up, because the comparison below reads the
    // optional's value.
    ASSERT_TRUE(settle([&] { return screen.errorText().has_value(); }));
    EXPECT_EQ(screen.slugField()->status(), AuthField::Status::failed);
    // The field must show the very words the screen reports, so the two cannot drift apart.
    EXPECT_EQ(screen.slugField()->error(), *screen.errorText());
    EXPECT_FALSE(screen.continueButton()->isEnabled());
}

// A demo run names its restaurant's brand; the field's example is then that
// brand, in the language shown, instead of a made-up one.
// The set-up screens show the sign-in screen's default picture beside their
// forms while no custom picture is stored (its badge sits at the top left, so
// the lower half is compared).
TEST_F(AuthScreensTest, TheSetupScreensHeroShowsTheDefaultSignInPicture)
{
    const auto navigate = [this](const QString &l) { navigated = l; };
    struct Case
    {
        const char *name;
        // Builds the screen inside the loop, so one exists at a time. Both screens are held as
        // their common base, which is where the hero picture is reached.
        std::function<std::unique_ptr<SetupScreenFrame>()> open;
    };
    const Case cases[] = {
            {"brand setup",
             [&] {
                 return std::make_unique<BrandSetupScreen>(*auth, ownerBackgrounds(),
                                                           ownerSettings(), navigate);
             }},
            {"e-mail setup",
             [&] {
                 return std::make_unique<EmailSetupScreen>(*auth, ownerBackgrounds(),
                                                           ownerSettings(), navigate);
             }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<SetupScreenFrame> screen = c.open();
        screen->resize(1366, 768);
        screen->show();
        QCoreApplication::processEvents();
        HeroPicture *hero = screen->hero();
        EXPECT_FALSE(hero->hasPicture()) << "no custom picture is stored";
        // Guards the comparison below: with a hero that has no height yet, the sampling loop would
        // visit no pixel and the test would pass without having compared anything.
        ASSERT_GT(hero->height(), 100);
        const QImage shown = hero->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The expected picture takes its size and pixel format from the grabbed one, so the same
        // coordinates mean the same spot in both and pixel() gives comparable values.
        QImage expected(shown.size(), QImage::Format_RGB32);
        expected.fill(Qt::black);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            LoginTemplate::teal().build(painter, QRectF(QPointF(0, 0), QSizeF(shown.size())));
        }
        // Rounding and smoothing may differ slightly between the two drawings, so each colour
        // channel may be off by up to 3: (100, 100, 100) matches (103, 97, 100) but not (104, 100,
        // 100).
        const auto near = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3
                    && std::abs(qBlue(a) - qBlue(b)) <= 3;
        };
        int differing = 0;
        // Samples every sixteenth pixel both ways, from the middle row down. In a picture 768
        // pixels high these are the rows 384, 400 and so on up to 752, which is plenty to notice a
        // different picture without reading each pixel.
        for (int y = shown.height() / 2; y < shown.height(); y += 16)
            for (int x = 0; x < shown.width(); x += 16)
                differing += near(shown.pixel(x, y), expected.pixel(x, y)) ? 0 : 1;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(AuthScreensTest, TheBrandExampleIsTheDemoBrandWhenTheRunNamesOne)
{
    struct Case
    {
        const char *name;
        // An empty optional means the variable is not set at all, which differs from a variable
        // that is set to blanks; both cases are in the table.
        std::optional<QByteArray> demoBrand;
        QString locale;
        QString expected;
    };
    // The language decides the words before the brand and the variable decides the brand. Blanks
    // around the name are cut, so " velmora-demo " shows as "velmora-demo", and a name of nothing
    // but blanks counts as none and gives "harbour-demo".
    const QList<Case> cases = {
            {"no demo run", std::nullopt, "en", "e.g. harbour-demo"},
            {"a demo run", "velmora-demo", "en", "e.g. velmora-demo"},
            {"a demo run in Azerbaijani", "velmora-demo", "az",
             QStringLiteral("məs. velmora-demo")},
            {"a demo run in Russian", " velmora-demo ", "ru", QStringLiteral("напр. velmora-demo")},
            {"a blank brand", "  ", "tr", QStringLiteral("örn. harbour-demo")},
    };
    SettingsService &settings = TerminalServices::current().settings();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.demoBrand)
            qputenv("VELMORA_DEMO_BRAND", *c.demoBrand);
        else
            qunsetenv("VELMORA_DEMO_BRAND");
        QCoro::waitFor(settings.update(settings.state().copyWith({.locale = c.locale})));
        // A new screen for each case, built after the variable and the language are set, because
        // the example is read from it straight after construction.
        BrandSetupScreen screen(*auth, ownerBackgrounds(), ownerSettings(), {});
        EXPECT_EQ(screen.slugField()->edit()->placeholderText(), c.expected);
    }
    // The environment belongs to the whole process; left set, the variable would change the
    // example in tests that run later.
    qunsetenv("VELMORA_DEMO_BRAND");
}

// Nothing on a sign-in form moves when an error line or the spinner appears.
TEST_F(AuthScreensTest, FormsKeepTheirPlaceWhenAnErrorOrTheSpinnerAppears)
{
    backend.onJson("GET", "/api/v1/public/brands/check", 404,
                   QJsonObject{{"message", "not found"}});
    BrandSetupScreen brand(*auth, ownerBackgrounds(), ownerSettings(), {});
    brand.setCheckDelayMs(10);
    brand.resize(1366, 768);
    brand.show();
    pump(50);
    // Positions are taken relative to the whole screen, after a short run of events has let the
    // layout finish. Measured against its direct parent, a field could seem to stand still while
    // the parent moved.
    const QPoint fieldAt = brand.slugField()->mapTo(&brand, QPoint());
    const QPoint continueAt = brand.continueButton()->mapTo(&brand, QPoint());
    QTest::keyClicks(brand.slugField()->edit(), QStringLiteral("nowhere"));
    ASSERT_TRUE(settle([&] { return brand.errorText().has_value(); }));
    // Gives a layout change caused by the error line time to happen, so that a shift would be seen
    // by the comparisons below.
    pump(50);
    EXPECT_FALSE(brand.slugField()->error().isEmpty());
    EXPECT_EQ(brand.slugField()->mapTo(&brand, QPoint()), fieldAt);
    EXPECT_EQ(brand.continueButton()->mapTo(&brand, QPoint()), continueAt);

    store("brand_slug", "harbour");
    // The answer waits until the spinner has been looked at.
    FakeResponse signedIn = FakeResponse::json(200, signInAnswer());
    // A held answer keeps the sign-in in its loading state for as long as the test needs; a quick
    // one could end the spinner before the key's position is compared.
    signedIn.held = true;
    backend.on("POST", "/api/v1/auth/login", signedIn);
    backend.onJson("GET", "/api/v1/sync/staff-credentials", 200,
                   QJsonObject{{"users", QJsonArray{}}});
    auto login = makeLogin();
    pump(50);
    const QPoint keyAt = login->digitKey(1)->mapTo(login.get(), QPoint());
    typePin(*login, "1234");
    // One held answer means that the request has reached the back end and the screen is now
    // waiting for it.
    ASSERT_TRUE(settle([&] { return backend.heldCount() == 1; }));
    ASSERT_EQ(auth->state().status, AuthStatus::loading);
    pump(30);
    EXPECT_EQ(login->digitKey(1)->mapTo(login.get(), QPoint()), keyAt);
    // The released answer must still complete the sign-in, which also leaves no request hanging
    // when the test ends.
    backend.releaseHeld();
    EXPECT_TRUE(settle([&] { return navigated == QStringLiteral("/pos"); }));
}

// A field's leading icon sits on the text line, ahead of the text.
TEST_F(AuthScreensTest, FieldIconsSitOnTheTextLine)
{
    BrandSetupScreen brand(*auth, ownerBackgrounds(), ownerSettings(), {});
    EmailSetupScreen email(*auth, ownerBackgrounds(), ownerSettings(), {});
    for (QWidget *screen : {static_cast<QWidget *>(&brand), static_cast<QWidget *>(&email)}) {
        applyThemeTo(AppTheme::current(), screen);
        screen->resize(1366, 768);
        screen->show();
    }
    pump(50);
    // One field is given text while the other two stay empty, so the icon's place is checked both
    // with and without content.
    email.emailField()->edit()->setText(QStringLiteral("owner@harbour.az"));
    for (AuthField *field : {brand.slugField(), email.emailField(), email.passwordField()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        QLineEdit *edit = field->edit();
        auto *icon = edit->findChild<QWidget *>(QStringLiteral("leadingIcon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->isVisible());
        // With the cursor at position 0 its rectangle marks where the text begins. That rectangle
        // is in the line edit's coordinates, and the icon's geometry is in its parent's, so the
        // comparison relies on the icon being a direct child of the edit.
        edit->setCursorPosition(0);
        const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // One pixel of leeway, as the centres of an even and an odd height cannot meet exactly.
        EXPECT_NEAR(icon->geometry().center().y(), cursor.center().y(), 1);
        EXPECT_LT(icon->geometry().right(), cursor.left());
    }
}

// The bottom bar shortens the venue name only when the whole text has no room.
TEST_F(AuthScreensTest, TheVenueNameIsShortenedOnlyWhenTheBarHasNoRoom)
{
    struct Case
    {
        QString venue;
        bool whole;
    };
    // Two names of ordinary length have to fit; sixty of the letter W, a wide one, cannot fit into
    // the bar of a window 1366 pixels wide.
    const QList<Case> cases = {
            {QStringLiteral("Nərgiz"), true},
            {QStringLiteral("Nərgiz Restoran Bakı"), true},
            {QString(60, QLatin1Char('W')), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.venue.toStdString());
        store("brand_slug", "harbour");
        store("cached_tenant_name", c.venue);
        // Brings the name just stored into the sign-in state, from which the new screen takes it.
        QCoro::waitFor(auth->restore());
        LoginScreenDeps deps;
        auto login = makeLogin(deps);
        pump(50);
        auto *venue = login->findChild<QLabel *>(QStringLiteral("venueLabel"));
        ASSERT_NE(venue, nullptr);
        // The label's text keeps the full name even when it does not fit, so the shortening may
        // happen in the drawing but not in the text.
        EXPECT_TRUE(venue->text().endsWith(c.venue));
        // A label that got at least the width it asks for shows its text whole, and a narrower one
        // has to cut it. For the sixty letters the comparison must therefore come out false.
        EXPECT_EQ(venue->width() >= venue->sizeHint().width(), c.whole)
                << venue->width() << " of " << venue->sizeHint().width();
        EXPECT_EQ(login->hero()->title(), c.venue);
    }
}

// The footer names the terminal as the hardware settings call it, the device
// while they name none, and follows a saved name at once.
TEST_F(AuthScreensTest, ThePinPadFooterShowsTheSavedTerminalName)
{
    // These services are built for this test over the test's store. Each is declared before the
    // one that is given it, and the screen comes last, so the screen is gone before the hardware
    // settings it listens to.
    PrintLayoutHolder printLayout;
    ThermalPrinterService printer{printLayout};
    CashDrawerService drawer;
    HardwareConfigService hardware(programSecureStorage(), printer, printLayout, drawer);
    // Waits for the first load, so that the saves below do not meet one that is still under way.
    QCoro::waitFor(hardware.ready());
    LoginScreenDeps deps;
    deps.hardware = &hardware;
    deps.deviceName = QStringLiteral("kassa-pc");
    auto login = makeLogin(deps);
    pump(50);
    auto *terminal = login->findChild<QLabel *>(QStringLiteral("terminalLabel"));
    ASSERT_NE(terminal, nullptr);
    const QString prefix = t(tr::flowLoginTerminalPrefix) + QLatin1Char(' ');

    // The pairs are saved name and shown name. Blanks at the ends are cut, and an empty name
    // brings back the device's own: after "Bar" is cleared the footer reads "kassa-pc".
    const QList<std::pair<QString, QString>> saves = {
            {QStringLiteral("Kassa A"), QStringLiteral("Kassa A")},
            {QStringLiteral("  Bar  "), QStringLiteral("Bar")},
            {QString(), QStringLiteral("kassa-pc")},
    };
    for (const auto &[saved, shown] : saves) {
        SCOPED_TRACE(saved.toStdString());
        // Starts from the current settings and changes the name alone, because update() takes a
        // whole configuration.
        HardwareConfig config = hardware.state();
        config.terminalName = saved;
        ASSERT_TRUE(QCoro::waitFor(hardware.update(config)));
        // Checked before events are pumped again: the footer has to follow by the time the save
        // has finished.
        EXPECT_EQ(terminal->text(), prefix + shown);
        pump(50);
        // The bar has room for the whole name: it is not shortened.
        EXPECT_GE(terminal->width(), terminal->sizeHint().width());
        // One picture is enough for a person to look at; the test itself checks just that it could
        // be written.
        if (saved == QStringLiteral("Kassa A")) {
            const QString dir = testOutputPath(QStringLiteral("pos_auth_screens"));
            QDir().mkpath(dir);
            EXPECT_TRUE(login->grab().save(dir + "/login-terminal-name.png"));
        }
    }
}

TEST_F(AuthScreensTest, EmailFormValidatesBeforeSigningIn)
{
    store("brand_slug", "harbour");
    store("cached_email", "owner@harbour.az");
    backend.onJson("POST", "/api/v1/auth/login", 200, signInAnswer());
    backend.onJson("GET", "/api/v1/sync/staff-credentials", 200,
                   QJsonObject{{"users", QJsonArray{}}});
    EmailSetupScreen screen(*auth, ownerBackgrounds(), ownerSettings(),
                            [this](const QString &l) { navigated = l; });
    screen.show();
    // The remembered e-mail comes from the store a moment after the screen opens. Typing before
    // that could race with it, so the test first waits until it is there.
    ASSERT_TRUE(settle([&] { return !screen.emailField()->edit()->text().isEmpty(); }));
    EXPECT_EQ(screen.emailField()->edit()->text(), QStringLiteral("owner@harbour.az"));

    struct Case
    {
        QString email, password, toast;
    };
    // The cases lie right at the borders. "a@bc" has four characters and is refused, while "a@bcd"
    // with five passes and the complaint moves on to the three-character password. "abcde" is long
    // enough but has no @ sign. The e-mail is judged before the password.
    const QList<Case> cases = {
            {"a@bc", "secret", "Invalid email"},
            {"abcde", "secret", "Invalid email"},
            {"a@bcd", "abc", "Enter the password"},
    };
    for (const Case &c : cases) {
        screen.emailField()->edit()->setText(c.email);
        screen.passwordField()->edit()->setText(c.password);
        screen.submit();
        EXPECT_TRUE(toastText().contains(c.toast))
                << c.email.toStdString() << " " << toastText().toStdString();
    }
    // Counted after all three refusals: a form that fails its own check must not reach the server.
    EXPECT_EQ(backend.countOf("POST", "/api/v1/auth/login"), 0);

    screen.emailField()->edit()->clear();
    screen.emailField()->edit()->insert(QStringLiteral(" a@b c.az "));
    EXPECT_EQ(screen.emailField()->edit()->text(), QStringLiteral("a@bc.az"));
    // Four blanks are accepted as a password. It is taken as typed and not trimmed, since blanks
    // may be part of it.
    screen.passwordField()->edit()->setText(QStringLiteral("    "));
    screen.submit();
    // Checked without running events in between: the form has to lock itself within submit(),
    // before a second press could arrive.
    EXPECT_TRUE(screen.isSubmitting());
    EXPECT_FALSE(screen.submitButton()->isEnabled());
    ASSERT_TRUE(settle([&] { return navigated == QStringLiteral("/login"); }));
    EXPECT_EQ(backend.requests().last().path.isEmpty(), false);
}

TEST_F(AuthScreensTest, ChoosingAnotherBrandForgetsOnlyTheBrand)
{
    store("brand_slug", "harbour");
    store("cached_tenant_name", "Harbour");
    store("refresh_token", "r1");
    // The screen gets the stored values but no restore, so what follows comes from the choice
    // alone.
    EmailSetupScreen screen(*auth, ownerBackgrounds(), ownerSettings(),
                            [this](const QString &l) { navigated = l; });
    screen.chooseOtherBrand();
    ASSERT_TRUE(settle([&] { return !navigated.isEmpty(); }));
    EXPECT_EQ(navigated, QStringLiteral("/setup/brand"));
    EXPECT_EQ(auth->state().setupStage, SetupStage::brand);
    EXPECT_FALSE(QCoro::waitFor(programSecureStorage().read("brand_slug")).has_value());
    // The tokens outlive a change of mind about the brand. Wiping the device is a separate act
    // behind a confirmation, tested further down.
    EXPECT_TRUE(QCoro::waitFor(programSecureStorage().read("refresh_token")).has_value());
}

TEST_F(AuthScreensTest, FourDigitsSignInOnline)
{
    store("brand_slug", "harbour");
    backend.onJson("POST", "/api/v1/auth/login", 200, signInAnswer());
    backend.onJson("GET", "/api/v1/sync/staff-credentials", 200,
                   QJsonObject{{"users", QJsonArray{}}});
    auto screen = makeLogin();
    // The fourth digit starts the 20 ms pause and the fifth comes within it. It must neither be
    // added nor replace a digit, nor spoil the attempt already waiting.
    typePin(*screen, "12345");
    EXPECT_EQ(screen->typedPin(), QStringLiteral("1234")); // a fifth digit is ignored
    ASSERT_TRUE(settle([&] { return navigated == QStringLiteral("/pos"); }));
    // The sign-in has to be the first request of all. Its brand comes from the store, as nothing
    // in this test passed it on.
    const QJsonObject body = backend.requests().constFirst().json();
    EXPECT_EQ(body.value("pin").toString(), QStringLiteral("1234"));
    EXPECT_EQ(body.value("tenantSlug").toString(), QStringLiteral("harbour"));
}

TEST_F(AuthScreensTest, BackspaceWithinTheDelayCancelsTheAttempt)
{
    auto screen = makeLogin();
    typePin(*screen, "1234");
    screen->backspace();
    // Five times the pause of the attempt: if the backspace had not stopped it, the request would
    // have gone out by now.
    pump(100);
    EXPECT_EQ(screen->typedPin(), QStringLiteral("123"));
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(AuthScreensTest, OfflineSignsInWithTheLastPinWithoutCallingTheServer)
{
    // First sign in online, then sign out and come back offline.
    store("brand_slug", "harbour");
    backend.onJson("POST", "/api/v1/auth/login", 200, signInAnswer());
    backend.onJson("GET", "/api/v1/sync/staff-credentials", 200,
                   QJsonObject{{"users", QJsonArray{}}});
    // Signs in through the service without a screen; what this leaves on the device is what the
    // offline sign-in below depends on.
    ASSERT_TRUE(QCoro::waitFor(auth->loginWithPin("4321", QStringLiteral("harbour"))));
    // With false the logout does not wipe the device, so the same PIN can be recognised later
    // without the server.
    QCoro::waitFor(auth->logout(false));
    // The online sign-in has already made a request, so the later check compares with this count
    // and not with zero.
    const qsizetype before = backend.countOf("POST", "/api/v1/auth/login");

    // The list changes before the signal, so a watcher that uses the signal's argument and one
    // that asks the monitor again both learn that the connection is gone.
    monitor.kinds = {QStringLiteral("none")};
    emit monitor.kindsChanged(monitor.kinds);
    ASSERT_TRUE(settle([&] { return !connectivity->isOnline(); }));
    auto screen = makeLogin();
    typePin(*screen, "4321");
    // Reaching the selling screen would be no proof in itself; the unchanged request count below
    // shows that the PIN was checked on the device.
    ASSERT_TRUE(settle([&] { return navigated == QStringLiteral("/pos"); }));
    EXPECT_EQ(backend.countOf("POST", "/api/v1/auth/login"), before);
    // Signing out forgot who it was ("user_id"); the restaurant stays.
    EXPECT_TRUE(auth->state().isSignedIn());
    EXPECT_EQ(auth->state().tenantId, QStringLiteral("t1"));
}

TEST_F(AuthScreensTest, WrongPinClearsTheDotsAndShowsTheError)
{
    // A device set up by its owner holds tokens: the refusal must still read as
    // a wrong PIN, not as an expired session, and go out once.
    store("brand_slug", "harbour");
    store("access_token", "owner-access");
    store("refresh_token", "owner-refresh");
    // The refresh is scripted to succeed on purpose. A client that took the 401 for an expired
    // token would refresh and send the PIN again, and the single request expected below would
    // become several.
    backend.onJson(
            "POST", "/api/v1/auth/refresh", 200,
            QJsonObject{{"data", QJsonObject{{"accessToken", "a2"}, {"refreshToken", "r2"}}}});
    backend.onJson("POST", "/api/v1/auth/login", 401, QJsonObject{{"message", "bad pin"}});
    auto screen = makeLogin();
    typePin(*screen, "9999");
    ASSERT_TRUE(settle([&] { return !toastText().isEmpty(); }));
    EXPECT_TRUE(toastText().contains(QStringLiteral("PIN not recognised")))
            << toastText().toStdString();
    EXPECT_EQ(backend.requests().size(), 1);
    // The digits are cleared so the next attempt can start from an empty pad, and the screen stays
    // where it is.
    EXPECT_TRUE(screen->typedPin().isEmpty());
    EXPECT_TRUE(navigated.isEmpty());
}

TEST_F(AuthScreensTest, TheFirstFieldTakesTheFocusWhenItsScreenOpens)
{
    store("brand_slug", "harbour");
    // As the router shows them: one page after the other in a stack.
    QStackedWidget pages;
    pages.resize(1366, 768);
    // The stack takes ownership of its pages when they are added, so the bare new needs no delete.
    auto *brand = new BrandSetupScreen(*auth, ownerBackgrounds(), ownerSettings(), {});
    pages.addWidget(brand);
    pages.show();
    pages.activateWindow();
    // A widget gets the keyboard focus only in the active window, so the focus is not looked at
    // before the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pages));
    EXPECT_TRUE(settle([&] { return brand->slugField()->edit()->hasFocus(); }));

    auto *email = new EmailSetupScreen(*auth, ownerBackgrounds(), ownerSettings(), {});
    pages.addWidget(email);
    // The second page is added while the stack is already on view, so the focus has to move
    // because of the page change and not because a window opens.
    pages.setCurrentWidget(email);
    EXPECT_TRUE(settle([&] { return email->emailField()->edit()->hasFocus(); }))
            << "focus on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "none");
}

TEST_F(AuthScreensTest, ScreensShowTheBuildsVersionAndAFailedCheckIsRed)
{
    // Looks for a label whose whole text is the one given. The set-up screens thus show the bare
    // version, while the sign-in screen's bottom bar puts a "v" before it.
    const auto hasLabel = [](QWidget *screen, const QString &text) {
        for (QLabel *label : screen->findChildren<QLabel *>())
            if (label->text() == text)
                return true;
        return false;
    };
    BrandSetupScreen brand(*auth, ownerBackgrounds(), ownerSettings(), {});
    EXPECT_TRUE(hasLabel(&brand, terminalVersion()));
    EmailSetupScreen email(*auth, ownerBackgrounds(), ownerSettings(), {});
    EXPECT_TRUE(hasLabel(&email, terminalVersion()));

    FakeUpdates updates; // its check finds nothing: the check failed
    LoginScreenDeps deps;
    deps.updates = &updates;
    auto login = makeLogin(deps);
    EXPECT_EQ(login->bottomInfo()->versionLabel()->text(), QStringLiteral("v") + terminalVersion());
    login->bottomInfo()->manualCheck();
    // The check answers after a short sleep; the toast is looked at once the bar says that the
    // check is over.
    ASSERT_TRUE(settle([&] { return !login->bottomInfo()->isChecking(); }));
    QWidget *toast = TopToast::current();
    ASSERT_NE(toast, nullptr);
    auto *card = toast->findChild<RoundedPanel *>(QStringLiteral("TopToastCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->fill(), authErrorRed());
}

// A check that fails after an earlier one had answered says it failed: the
// earlier answer is no news of this check, neither "up to date" nor "found".
TEST_F(AuthScreensTest, AFailedCheckAfterAnEarlierAnswerIsStillAFailure)
{
    struct Case
    {
        const char *name;
        QString earlier;
    };
    for (const Case &c : {Case{"the running version", terminalVersion()},
                          Case{"a newer version", QStringLiteral("99.0.0")}}) {
        SCOPED_TRACE(c.name);
        FakeUpdates updates;
        // With offer set and std_next empty, check() returns false while state() still has a
        // value. A screen that judged by state() would report the old answer as this check's
        // result.
        updates.offer = LoginUpdateOffer{c.earlier, "https://example.test/a.exe"};
        LoginScreenDeps deps;
        deps.updates = &updates;
        auto login = makeLogin(deps);
        login->bottomInfo()->manualCheck();
        ASSERT_TRUE(settle([&] { return !login->bottomInfo()->isChecking(); }));
        EXPECT_EQ(updates.checks, 1);
        // Compared in full, so no version or "up to date" may stand beside the failure.
        EXPECT_EQ(toastText(), t(tr::flowLoginCheckFailed));
        QWidget *toast = TopToast::current();
        ASSERT_NE(toast, nullptr);
        auto *card = toast->findChild<RoundedPanel *>(QStringLiteral("TopToastCard"));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->fill(), authErrorRed());
    }
}

// Walks the whole way with the real router and pages: PIN pad, selling screen, launcher, selling
// screen again, logout, PIN pad. The sign-in state is what ties them together, as the router reads
// it through its session source.
TEST_F(AuthScreensTest, FromTheSellingScreenTheProfileMenuOpensTheLauncherAndSignsOutToThePinPad)
{
    store("brand_slug", "harbour");
    backend.onJson("POST", "/api/v1/auth/login", 200, signInAnswer(QStringLiteral("MANAGER")));
    backend.onJson("POST", "/api/v1/auth/logout", 200, QJsonObject{});
    backend.onJson("GET", "/api/v1/sync/staff-credentials", 200,
                   QJsonObject{{"users", QJsonArray{}}});
    // Loads the stored brand into the sign-in state before the router first asks for it.
    QCoro::waitFor(auth->restore());

    // The program's router and pages, over this test's sign-in service.
    StandInFrame frame;
    AppRouter router;
    // A function and not a fixed value, so the router can see the state as it is after a sign-in
    // or a logout.
    router.setSessionSource([this] { return AuthSession::toRouterSession(auth->state()); });
    const auto go = [&router](const QString &location) { router.go(location); };
    // The factories are registered for the whole program and capture this test's locals by
    // reference, so they must not stay behind when the test ends.
    AppPages::setFactory(QStringLiteral("login"), [&](const RouteMatch &) -> QWidget * {
        LoginScreenDeps deps;
        deps.connectivity = connectivity.get();
        deps.attemptDelayMs = 20;
        return new LoginScreen(*auth, ownerBackgrounds(), ownerSettings(), deps, go);
    });
    AppPages::setFactory(QStringLiteral("pos"), [&](const RouteMatch &) -> QWidget * {
        // Pushing a page is treated like going to it, and the work after the first frame is left
        // empty.
        return new PosScreen(*auth, frame.pos(),
                             PosScreenDeps{.go = go, .push = go, .afterFirstFrame = [] {}});
    });
    // A bare widget with a name is enough for the launcher, since the test checks just that its
    // page was opened.
    AppPages::setFactory(QStringLiteral("dashboard"), [](const RouteMatch &) -> QWidget * {
        auto *launcher = new QWidget;
        launcher->setObjectName(QStringLiteral("launcher"));
        return launcher;
    });
    // Clears the factories when the test leaves, also when an ASSERT returns early. Declared
    // before the view, it runs after the view and its pages are gone, and still ahead of the
    // router and the frame that the factories refer to.
    const struct PagesReset
    {
        ~PagesReset()
        {
            for (const char *name : {"login", "pos", "dashboard"})
                AppPages::setFactory(QString::fromLatin1(name), {});
        }
    } pagesReset;
    RouterView view(router);
    view.resize(1366, 768);
    view.show();

    router.go(QStringLiteral("/login"));
    // The view has to have changed its page by the time go() returns, as no events run in between.
    auto *pinPad = qobject_cast<LoginScreen *>(view.currentWidget());
    ASSERT_NE(pinPad, nullptr);
    typePin(*pinPad, "1234");
    ASSERT_TRUE(settle([&] { return router.location() == QStringLiteral("/pos"); }));
    auto *pos = qobject_cast<PosScreen *>(view.currentWidget());
    ASSERT_NE(pos, nullptr);
    // Opens the profile menu as a user does and then finds the entry by its object name, not by
    // its text, which depends on the language. A missing button or menu gives a null pointer,
    // which the callers assert on.
    const auto menuEntry = [](PosScreen *screen, const char *key) -> QAction * {
        auto *chip =
                screen->topBar()->findChild<QAbstractButton *>(QStringLiteral("topBarProfile"));
        if (!chip)
            return nullptr;
        chip->click();
        QMenu *menu = screen->topBar()->profileMenu();
        return menu ? menu->findChild<QAction *>(QString::fromLatin1(key)) : nullptr;
    };
    QAction *launcher = menuEntry(pos, "nav.dashboard");
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(launcher->text(), QStringLiteral("Dashboard"));
    launcher->trigger();
    ASSERT_TRUE(settle([&] { return router.location() == QStringLiteral("/dashboard"); }));
    EXPECT_EQ(view.currentWidget()->objectName(), QStringLiteral("launcher"));

    router.go(QStringLiteral("/pos"));
    // The pointer is fetched again because the earlier page may have been destroyed when the
    // launcher took its place.
    pos = qobject_cast<PosScreen *>(view.currentWidget());
    ASSERT_NE(pos, nullptr);
    QAction *logout = menuEntry(pos, "auth.logout");
    ASSERT_NE(logout, nullptr);
    EXPECT_EQ(logout->text(), QStringLiteral("Logout"));
    logout->trigger();
    // The menu entry gives no target here; the router has to arrive at the PIN pad once the
    // session has ended.
    ASSERT_TRUE(settle([&] { return router.location() == QStringLiteral("/login"); }));
    EXPECT_FALSE(auth->state().isSignedIn());
    // An ordinary logout keeps the brand, so the device stays at the PIN stage and does not fall
    // back to set-up.
    EXPECT_EQ(auth->state().setupStage, SetupStage::pin);
    EXPECT_NE(qobject_cast<LoginScreen *>(view.currentWidget()), nullptr);
    EXPECT_EQ(backend.countOf("POST", "/api/v1/auth/logout"), 1);
}

TEST_F(AuthScreensTest, CardsSignInThroughTheirLinkedPin)
{
    store("brand_slug", "harbour");
    backend.onJson("POST", "/api/v1/auth/login", 200, signInAnswer());
    backend.onJson("GET", "/api/v1/sync/staff-credentials", 200,
                   QJsonObject{{"users", QJsonArray{}}});
    FakeCards cards;
    cards.pins.insert("04A7", "5555");
    LoginScreenDeps deps;
    deps.cards = &cards;
    {
        auto screen = makeLogin(deps);
        // Whether there is a reader is learned asynchronously, and its callback is set afterwards.
        // Both are awaited, since calling an empty callback would throw.
        ASSERT_TRUE(settle([&] { return screen->nfcAvailable() && cards.nfcCallback; }));
        EXPECT_TRUE(screen->bottomInfo()->nfcChip()->isVisibleTo(screen.get()));

        // An unlinked card: toast, typed digits stay.
        typePin(*screen, "12");
        // The refused card must not touch the two digits already typed, so the person can go on
        // with the PIN.
        cards.usbCallback("FFFF");
        ASSERT_TRUE(settle([&] { return toastText().contains("not linked"); }));
        EXPECT_EQ(screen->typedPin(), QStringLiteral("12"));

        // The reader gives the number in lower case while the linked one is "04A7", so this passes
        // only if the screen evens out the case first.
        cards.usbCallback("04a7");
        ASSERT_TRUE(settle([&] { return navigated == QStringLiteral("/pos"); }));
        // The first request carries the linked PIN, which also shows that the unlinked card before
        // it sent nothing.
        EXPECT_EQ(backend.requests().constFirst().json().value("pin").toString(),
                  QStringLiteral("5555"));

        // Without this the old "/pos" would satisfy the wait below before the second card had done
        // anything.
        navigated.clear();
        QCoro::waitFor(auth->logout(false));
        cards.nfcCallback("04A7");
        ASSERT_TRUE(settle([&] { return navigated == QStringLiteral("/pos"); }));
    }
    // Looked at after the block has destroyed the screen: a reader that kept its callbacks would
    // call into a screen that is gone.
    EXPECT_GE(cards.stops, 1);
    EXPECT_TRUE(cards.usbRemoved);
}

TEST_F(AuthScreensTest, RestaurantChangeWipesAfterConfirmation)
{
    store("brand_slug", "harbour");
    store("tenant_id", "t1");
    auto screen = makeLogin();
    screen->confirmChangeBrand();
    QPushButton *remove = nullptr;
    // The confirmation is looked for in each top-level window by its button's name, over and over
    // until one is visible, as it appears while events run. The predicate also keeps the button it
    // found.
    ASSERT_TRUE(settle([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = w->findChild<QPushButton *>("deleteBrandButton"); b && b->isVisible())
                remove = b;
        return remove != nullptr;
    }));
    // Nothing is wiped before this press; the stored brand is checked after it.
    remove->click();
    ASSERT_TRUE(settle([&] { return !navigated.isEmpty(); }));
    EXPECT_EQ(navigated, QStringLiteral("/setup/brand"));
    EXPECT_FALSE(QCoro::waitFor(programSecureStorage().read("brand_slug")).has_value());
    EXPECT_EQ(auth->state().setupStage, SetupStage::brand);
}

TEST_F(AuthScreensTest, UpdateBannerAndManualCheck)
{
    FakeUpdates updates;
    // An offer is known from the start but gives no banner, so having an offer is not enough by
    // itself to show one.
    updates.offer = LoginUpdateOffer{"2.8.0", "https://example.test/a.exe"};
    LoginScreenDeps deps;
    deps.updates = &updates;
    QList<QUrl> opened;
    // Records the addresses instead of starting a browser, and returns true as if each had been
    // opened.
    deps.openUrl = [&](const QUrl &url) {
        opened.append(url);
        return true;
    };
    auto screen = makeLogin(deps);
    EXPECT_FALSE(screen->updateBanner()->isVisibleTo(screen.get()));
    updates.std_next = LoginUpdateOffer{"2.9.1", "http://example.test/a.exe"};
    screen->bottomInfo()->manualCheck();
    screen->bottomInfo()->manualCheck(); // a second press while checking does nothing
    ASSERT_TRUE(settle([&] { return !screen->bottomInfo()->isChecking(); }));
    EXPECT_EQ(updates.checks, 1);
    EXPECT_TRUE(toastText().contains("v2.9.1"));
    // The banner comes up for the newer version even though its address will not be opened; the
    // address is judged when the button is pressed.
    EXPECT_TRUE(screen->updateBanner()->isVisibleTo(screen.get()));
    screen->findChild<QPushButton *>("updateButton")->click();
    EXPECT_TRUE(opened.isEmpty()); // plain http is never opened
    // The offer changes here without a changed() signal. The button must therefore ask for the
    // current offer at the press and not use one it kept from before.
    updates.offer = LoginUpdateOffer{"2.9.1", "https://example.test/a.exe"};
    screen->findChild<QPushButton *>("updateButton")->click();
    ASSERT_EQ(opened.size(), 1);
}

TEST_F(AuthScreensTest, AScreenDeletedWhileItsWorkIsPendingIsLeftAlone)
{
    // A theme change rebuilds every page, so a screen can go while a store read,
    // a server call or the session restore it started is still under way. The
    // work ends without it; nothing of the screen may run then (the sanitizer
    // build catches any touch of the freed screen).
    RecordingSecureStore &slow = RecordingSecureStore::install();
    store("brand_slug", "harbour");
    store("cached_email", "owner@harbour.az");
    store("login_background_url", "qrc:/assets/backgrounds/teal.jpg");
    backend.onJson("GET", "/api/v1/public/brands/check", 200,
                   QJsonObject{{"data", QJsonObject{{"name", "Harbour"}}}},
                   /*delayMs=*/200);
    backend.onJson("POST", "/api/v1/auth/login", 200, signInAnswer(), /*delayMs=*/200);
    backend.onJson("GET", "/api/v1/sync/staff-credentials", 200,
                   QJsonObject{{"users", QJsonArray{}}});
    HeldSession session;
    AppRouter router;
    int routeChanges = 0;
    QObject::connect(&router, &AppRouter::stackChanged, [&routeChanges] { ++routeChanges; });
    const auto navigate = [this](const QString &l) { navigated = l; };

    // Each case starts a different kind of work, and the loop below then does the same with all of
    // them: wait until the work is under way, delete the screen, let the answers come.
    struct Case
    {
        const char *name;
        std::function<QWidget *()> open;  // makes the screen and starts its work
        std::function<bool()> pending;    // the work is under way
        std::function<void()> afterwards; // what the work still did on its own
    };
    const QList<Case> cases = {
            {"brand setup: background read and brand check",
             [&]() -> QWidget * {
                 auto *screen =
                         new BrandSetupScreen(*auth, ownerBackgrounds(), ownerSettings(), navigate);
                 screen->setCheckDelayMs(1);
                 screen->show();
                 QTest::keyClicks(screen->slugField()->edit(), QStringLiteral("harbour"));
                 return screen;
             },
             [&] { return slow.heldCalls >= 2; }, // background, the check's credentials
             [&] {
                 EXPECT_TRUE(settle([&] {
                     // The brand check belongs to the sign-in service, so its result still arrives
                     // in the state although the screen that asked is gone.
                     return auth->state().cachedTenantName == QStringLiteral("Harbour");
                 })) << auth->state().cachedTenantName.value_or(QString()).toStdString();
             }},
            {"e-mail setup: the stored e-mail and the owner's sign-in",
             [&]() -> QWidget * {
                 auto *screen =
                         new EmailSetupScreen(*auth, ownerBackgrounds(), ownerSettings(), navigate);
                 screen->show();
                 screen->emailField()->edit()->setText(QStringLiteral("owner@harbour.az"));
                 screen->passwordField()->edit()->setText(QStringLiteral("secret"));
                 screen->submit();
                 return screen;
             },
             [&] {
                 return backend.countOf("POST", "/api/v1/auth/login") > 0;
             }, // its answer comes late
             [&] { EXPECT_EQ(backend.countOf("POST", "/api/v1/auth/login"), 1); }},
            {"e-mail setup: choosing another restaurant",
             [&]() -> QWidget * {
                 auto *screen =
                         new EmailSetupScreen(*auth, ownerBackgrounds(), ownerSettings(), navigate);
                 screen->chooseOtherBrand();
                 return screen;
             },
             [&] { return slow.heldCalls >= 3; }, // background, e-mail, the first removal
             [&] {
                 EXPECT_FALSE(QCoro::waitFor(programSecureStorage().read("cached_tenant_name"))
                                      .has_value());
                 EXPECT_EQ(auth->state().setupStage, SetupStage::brand);
             }},
            {"staff sign-in: the attempt reading the restaurant",
             [&]() -> QWidget * {
                 // The case before this one removed the brand, so it has to be stored again for
                 // the attempt to find it.
                 store("brand_slug", "harbour");
                 auto screen = makeLogin();
                 typePin(*screen, "1234");
                 // Gives up the ownership, because the loop deletes the screen itself.
                 return screen.release();
             },
             [&] { return slow.heldCalls >= 2; }, // background, the attempt's brand
             [&] { EXPECT_TRUE(settle([&] { return auth->state().isSignedIn(); })); }},
            {"splash: the session restore",
             [&]() -> QWidget * {
                 auto *screen = new SplashScreen(router, session,
                                                 TerminalServices::current().designScale());
                 screen->show();
                 return screen;
             },
             [&] { return session.restores > 0; },
             [&] {
                 // The gate opens after the splash is gone. The restore then ends, but no route
                 // may change, as that was the splash's task.
                 session.restored.open();
                 pump(200);
                 EXPECT_EQ(routeChanges, 0);
             }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Held anew for each case, since the case before released its answers.
        slow.holdAnswers();
        navigated.clear();
        TopToast::showSnack(nullptr, SnackBar{}); // clears the one on screen
        QWidget *screen = c.open();
        // Without this a screen could be deleted before it had started anything, and the case
        // would pass without having tested its subject.
        ASSERT_TRUE(settle(c.pending));
        // Deleted on the spot and not with deleteLater(), so that no answer can slip in before the
        // screen is gone.
        delete screen;
        // Released after the deletion, so the held answers reach work whose screen no longer
        // exists.
        slow.releaseHeld();
        pump(400); // past the server's delay
        c.afterwards();
        // Neither a change of place nor a toast may follow. Both would come from code that still
        // acts for the deleted screen.
        EXPECT_TRUE(navigated.isEmpty()) << navigated.toStdString();
        EXPECT_TRUE(toastText().isEmpty()) << toastText().toStdString();
    }
}

TEST(LoginBackgroundTest, ChoicesResolve)
{
    struct Case
    {
        QString setting;
        std::optional<QString> legacy;
        LoginBackground::Kind kind;
        QString templateId;
    };
    // The old stored address counts only when the setting is empty, and only with https. Unknown
    // templates, other address schemes and unknown words fall back to the "teal" template. A file
    // is accepted as a choice even though it does not exist, and a network or file choice also
    // carries "teal" as its template.
    const QList<Case> cases = {
            {"", std::nullopt, LoginBackground::Kind::templateImage, "teal"},
            {"", QStringLiteral("https://cdn.test/bg.jpg"), LoginBackground::Kind::network, "teal"},
            {"", QStringLiteral("http://cdn.test/bg.jpg"), LoginBackground::Kind::templateImage,
             "teal"},
            {"template:velvet", std::nullopt, LoginBackground::Kind::templateImage, "velvet"},
            {"template:nope", std::nullopt, LoginBackground::Kind::templateImage, "teal"},
            {"url:ftp://x", std::nullopt, LoginBackground::Kind::templateImage, "teal"},
            {"file:/no/such.png", std::nullopt, LoginBackground::Kind::file, "teal"},
            {"whatever", std::nullopt, LoginBackground::Kind::templateImage, "teal"},
    };
    for (const Case &c : cases) {
        const LoginBackground bg =
                resolveLoginBackground(loginBackgroundChoice(c.setting, c.legacy));
        EXPECT_EQ(bg.kind, c.kind) << c.setting.toStdString();
        EXPECT_EQ(bg.tmpl.id, c.templateId) << c.setting.toStdString();
    }
    // An exact count: adding or removing a template means changing this number too.
    EXPECT_EQ(LoginTemplate::catalogue().size(), 20);
}

TEST_F(AuthScreensTest, ScreensRenderInDefaultAndDarkTheme)
{
    store("cached_tenant_name", "Nərgiz Restoran");
    QCoro::waitFor(auth->restore());
    const QString dir = testOutputPath(QStringLiteral("pos_auth_screens"));
    QDir().mkpath(dir);
    // The theme holds for the whole program, so the one in force is remembered and put back after
    // the loop.
    const ThemeVariant original = AppTheme::variant();
    for (ThemeVariant variant : {original, ThemeVariant::obsidian}) {
        AppTheme::setVariant(variant);
        const QString suffix =
                variant == original ? QStringLiteral("default") : QStringLiteral("dark");
        // Applies the theme, gives the events 150 ms to finish the layout and the loading of
        // pictures, and saves what shows. The pictures are for people to look at; the test fails
        // only when one cannot be written.
        auto render = [&](QWidget *screen, const QString &name) {
            applyThemeTo(AppTheme::current(), screen);
            screen->resize(1366, 768);
            screen->show();
            pump(150);
            EXPECT_TRUE(screen->grab().save(dir + "/" + name + "-" + suffix + ".png"));
        };
        {
            BrandSetupScreen s(*auth, ownerBackgrounds(), ownerSettings(), {});
            render(&s, "brand");
        }
        {
            EmailSetupScreen s(*auth, ownerBackgrounds(), ownerSettings(), {});
            render(&s, "email");
        }
        FakeUpdates updates;
        updates.offer = LoginUpdateOffer{"2.9.0", "https://example.test"};
        FakeCards cards;
        LoginScreenDeps deps;
        deps.updates = &updates;
        deps.cards = &cards;
        auto login = makeLogin(deps);
        // Waits for the card reader to be known, so that the picture can show its sign; the result
        // is not checked, as the picture does not depend on it.
        settle([&] { return login->nfcAvailable(); });
        // Two digits leave the row of dots partly filled in the picture, and are too few to start
        // an attempt.
        typePin(*login, "12");
        render(login.get(), "login");
        // Closes the sign-in screen before the hero is drawn by itself, with a template of its own
        // choice.
        login.reset();
        HeroPicture hero(ownerBackgrounds(), {}, /*glow=*/true);
        showLoginBackground(hero, resolveLoginBackground("template:velvet"));
        hero.setTitle("Nərgiz Restoran");
        render(&hero, "hero");
    }
    AppTheme::setVariant(original);
}

} // namespace
