#include "core/app/DesignScale.h"
#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/settings/DisplayInterface.h"
#include "core/router/AppRouter.h"
#include "theme/AppTheme.h"
#include "features/app/ProgramStartupSteps.h"
#include "platform/i18n/keys/dashboard.h"
#include "ui/app/ScreenSizeAdapter.h"

#include "ChildTempFolder.h"
#include "DemoBackendProcess.h"
#include "TaskWait.h"
#include "fixtures/DemoTerminalRun.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;

// The owner gives the terminal the Espresso theme and text at 120 % from the
// settings hub; the pages follow at once, without a restart. A cashier she
// adds then signs in by PIN online and, the back end stopped, by PIN and by
// card: she works in the owner's look and has no way into the settings. The
// next start on the same home opens in that look again.
//
// The terminal's services learn the server address once per process, so the
// terminal runs in further runs of this program: the first pointed at the
// back end this test started (it asks this test to stop the back end through
// a file), the second started on the preferences the first one left.
namespace {

const char *const kLookSessionVariable = "VELMORA_LOOK_E2E_SESSION";
const char *const kStopVariable = "VELMORA_LOOK_E2E_STOP";
const char *const kStoppedVariable = "VELMORA_LOOK_E2E_STOPPED";
const char *const kPreferencesVariable = "VELMORA_LOOK_E2E_PREFERENCES";
constexpr double kOwnersTextScale = 1.2;

TEST(LookE2E, OwnersThemeAndTextSizeHoldForACashierOnlineOfflineAndAfterARestart)
{
    auto demo = std::make_unique<DemoBackendProcess>();
    ASSERT_TRUE(demo->isRunning()) << demo->output().toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString stopPath = dir.filePath("stop");
    const QString stoppedPath = dir.filePath("stopped");
    const QString preferencesPath = dir.filePath("preferences.conf");
    const ChildTempFolder temp;
    QProcessEnvironment env = temp.environment();
    env.insert(QStringLiteral("VELMORA_SERVER_URL"), demo->baseUrl());
    env.insert(QLatin1String(kLookSessionVariable), QStringLiteral("1"));
    env.insert(QLatin1String(kStopVariable), stopPath);
    env.insert(QLatin1String(kStoppedVariable), stoppedPath);
    env.insert(QLatin1String(kPreferencesVariable), preferencesPath);

    ASSERT_NO_FATAL_FAILURE(
            demorun::runTerminalWith(env, QStringLiteral("LookSession.OwnerSetsTheLook*"), 180000,
                                     demorun::stopBackendWhenAsked(demo, stopPath, stoppedPath)));
    EXPECT_FALSE(demo) << "the terminal never asked for the back end to stop";
    ASSERT_TRUE(QFile::exists(preferencesPath)) << "the first run left no preferences";

    ASSERT_NO_FATAL_FAILURE(
            demorun::runTerminalWith(env, QStringLiteral("LookSession.TheNextStart*"), 180000));
}

// --- the terminal's parts, run by the test above ------------------------------

// The text scale the frame hands its pages for `uiFontScale`, on this system.
double frameTextScaleFor(double uiFontScale)
{
    return textScaleFactor(systemTextScalePercent(), uiFontScale);
}

// Whether the window shows the pages in Espresso with text at the owner's size:
// the toolkit palette, the stored scale and the font the frame hands down.
void expectOwnersLook(const DisplayInterface &display, QWidget *root, const char *where)
{
    EXPECT_EQ(AppTheme::variant(), ThemeVariant::espresso) << where;
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              AppTheme::current().palette.color(QPalette::Window))
            << where;
    EXPECT_NEAR(display.uiFontScale(), kOwnersTextScale, 1e-9) << where;
    auto *adapter = root->findChild<ScreenSizeAdapter *>();
    ASSERT_NE(adapter, nullptr) << where;
    EXPECT_NEAR(adapter->textScale(), frameTextScaleFor(kOwnersTextScale), 1e-9) << where;
    // The font it hands the pages is at that scale (nothing put the former one back).
    const double widthRatio = adapter->width() / double(DesignScale::kDesignSize.width());
    EXPECT_NEAR(QFontInfo(adapter->font()).pixelSize(),
                AppTheme::current().font().pixelSize() * widthRatio
                        * frameTextScaleFor(kOwnersTextScale),
                1.0)
            << where;
}

// Espresso picked on the theme page: the page on screen is drawn again in it
// (a new page on the same route), no restart.
void pickEspresso()
{
    demorun::tapEnabled(demorun::settledWidget(QStringLiteral("settingsRow_theme_settings")));
    ASSERT_TRUE(demorun::landsOn(QStringLiteral("/settings/theme")));
    QPointer<QWidget> before = demorun::settledWidget(QStringLiteral("themeSettingsScreen"));
    ASSERT_TRUE(before);
    const QColor oldFill = before->palette().color(QPalette::Window);
    const QStringList stack = TerminalServices::current().router().stack();
    ASSERT_NE(AppTheme::variant(), ThemeVariant::espresso) << "nothing would change";
    demorun::tapEnabled(demorun::settledWidget(QStringLiteral("themeCard_espresso")));
    ASSERT_TRUE(QTest::qWaitFor([] { return AppTheme::variant() == ThemeVariant::espresso; },
                                demorun::kWaitMs));
    QWidget *after = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                after = demorun::settledWidget(QStringLiteral("themeSettingsScreen"));
                return after && after != before.data();
            },
            demorun::kWaitMs))
            << "the theme page was not drawn again";
    const QColor newFill = after->palette().color(QPalette::Window);
    EXPECT_EQ(newFill, AppTheme::current().palette.color(QPalette::Window));
    EXPECT_NE(newFill, oldFill);
    EXPECT_EQ(TerminalServices::current().router().stack(), stack) << "the page's place was lost";
    demorun::tapEnabled(demorun::settledWidget(QStringLiteral("themeSettingsBack")));
    ASSERT_TRUE(demorun::landsOn(QStringLiteral("/settings")));
}

// Text at 120 % on the display sizes page: the frame hands the page the
// larger font at once, while the page stays the same.
void pickLargerText(QWidget *root)
{
    demorun::tapEnabled(demorun::settledWidget(QStringLiteral("settingsRow_ui_scale_settings")));
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return TerminalServices::current().router().location().startsWith(
                        QStringLiteral("/settings/"));
            },
            demorun::kWaitMs));
    QPointer<QWidget> page = demorun::settledWidget(QStringLiteral("uiScaleSettingsScreen"));
    ASSERT_TRUE(page);
    auto *adapter = root->findChild<ScreenSizeAdapter *>();
    ASSERT_NE(adapter, nullptr);
    const double fontBefore = QFontInfo(adapter->font()).pixelSize();
    QWidget *card = demorun::settledWidget(QStringLiteral("uiFontScaleCard"));
    ASSERT_NE(card, nullptr);
    auto *percent = card->findChild<QLabel *>(QStringLiteral("scalePercent"));
    ASSERT_NE(percent, nullptr);
    ASSERT_EQ(percent->text(), QStringLiteral("100%"));
    auto *enlarge = card->findChild<QWidget *>(QStringLiteral("scaleEnlarge"));
    for (int tapped = 0; tapped < 4; ++tapped)
        demorun::tapEnabled(enlarge);
    ASSERT_TRUE(QTest::qWaitFor([&] { return percent->text() == QStringLiteral("120%"); },
                                demorun::kWaitMs));
    ASSERT_TRUE(page) << "the page was rebuilt for a text size";
    ASSERT_EQ(root->findChild<ScreenSizeAdapter *>(), adapter);
    EXPECT_NEAR(adapter->textScale(), frameTextScaleFor(kOwnersTextScale), 1e-9);
    // The font the frame hands its pages grows with it.
    EXPECT_NEAR(QFontInfo(adapter->font()).pixelSize() / fontBefore, kOwnersTextScale, 0.08);
    demorun::tapEnabled(demorun::settledWidget(QStringLiteral("uiScaleBack")));
    ASSERT_TRUE(demorun::landsOn(QStringLiteral("/settings")));
}

// The cashier is signed in: the owner's look, no settings on the launcher and
// "/settings" sends her to the selling screen.
void expectCashierWithoutSettings(const DisplayInterface &display, QWidget *root, const char *where)
{
    AppRouter &router = TerminalServices::current().router();
    router.go(QStringLiteral("/dashboard"));
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return demorun::launcherCard(t(tr::dashboardPosTitle)) != nullptr; },
            demorun::kWaitMs))
            << where;
    EXPECT_EQ(demorun::launcherCard(t(tr::dashboardSettingsTitle)), nullptr) << where;
    expectOwnersLook(display, root, where);
    router.go(QStringLiteral("/settings"));
    EXPECT_TRUE(demorun::landsOn(QStringLiteral("/pos"))) << where;
}

TEST(LookSession, OwnerSetsTheLookThenACashierWorksInIt)
{
    if (!qEnvironmentVariableIsSet(kLookSessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by LookE2E";

    TerminalServices &services = TerminalServices::current();
    AuthService &auth = services.authService();
    std::unique_ptr<demorun::DemoTerminal> terminal;
    ASSERT_NO_FATAL_FAILURE(demorun::openDemoTerminal(services, terminal));
    QWidget *root = terminal->root.get();

    // The owner opens the hub from the launcher.
    ASSERT_NO_FATAL_FAILURE(
            demorun::typePinOnKeypad(auth, demorun::kOwnerPin, QStringLiteral("OWNER")));
    ASSERT_NO_FATAL_FAILURE(
            demorun::openFromLauncher(t(tr::dashboardSettingsTitle), QStringLiteral("/settings")));

    QString cashierId;
    ASSERT_NO_FATAL_FAILURE(
            demorun::addCashierWithCard(root,
                                        {.name = QString::fromUtf8("Səbinə Quliyeva"),
                                         .email = QStringLiteral("sabina@velmora-demo.test"),
                                         .password = QStringLiteral("sabina-1357"),
                                         .pin = QStringLiteral("5937"),
                                         .cardUid = QStringLiteral("C0FFEE42")},
                                        cashierId));
    ASSERT_NO_FATAL_FAILURE(pickEspresso());
    ASSERT_NO_FATAL_FAILURE(pickLargerText(root));
    ASSERT_NO_FATAL_FAILURE(
            expectOwnersLook(terminal->assembly.display(), root, "the owner's hub"));
    demorun::tapEnabled(demorun::settledWidget(QStringLiteral("settingsRow_logout")));
    ASSERT_TRUE(demorun::landsOn(QStringLiteral("/login")));

    // Online by PIN.
    demorun::tapPinDigits(QStringLiteral("5937"));
    ASSERT_TRUE(demorun::signedInAs(QStringLiteral("CASHIER")));
    EXPECT_EQ(auth.state().userId, cashierId);
    ASSERT_NO_FATAL_FAILURE(
            expectCashierWithoutSettings(terminal->assembly.display(), root, "online by PIN"));
    ASSERT_NO_FATAL_FAILURE(demorun::signOutToKeypad());

    // The back end goes; she signs in from this terminal's records.
    {
        QFile stop(qEnvironmentVariable(kStopVariable));
        ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(
            QTest::qWaitFor([] { return QFile::exists(qEnvironmentVariable(kStoppedVariable)); },
                            demorun::kWaitMs));
    demorun::tapPinDigits(QStringLiteral("5937"));
    ASSERT_TRUE(demorun::signedInAs(QStringLiteral("CASHIER"))) << "no offline sign-in by PIN";
    EXPECT_EQ(auth.state().userId, cashierId);
    ASSERT_NO_FATAL_FAILURE(
            expectCashierWithoutSettings(terminal->assembly.display(), root, "offline by PIN"));
    ASSERT_NO_FATAL_FAILURE(demorun::signOutToKeypad());

    cardswipe::swipeCard(root, QStringLiteral("C0FFEE42"));
    ASSERT_TRUE(demorun::signedInAs(QStringLiteral("CASHIER"))) << "no offline sign-in by card";
    EXPECT_EQ(auth.state().userId, cashierId);
    ASSERT_NO_FATAL_FAILURE(
            expectCashierWithoutSettings(terminal->assembly.display(), root, "offline by card"));
    QCoro::waitFor(auth.logout(false));

    // What this home's preference store holds, for the next start.
    QSettings settings;
    settings.sync();
    ASSERT_EQ(settings.status(), QSettings::NoError);
    ASSERT_TRUE(QFile::copy(settings.fileName(), qEnvironmentVariable(kPreferencesVariable)));
}

TEST(LookSession, TheNextStartOpensInTheStoredLook)
{
    if (!qEnvironmentVariableIsSet(kLookSessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by LookE2E";

    // This run's home gets the preferences the first one left, before the
    // start reads them; until then it has the defaults.
    // The program's assembly, then the start's own steps for the look over it,
    // then the frame.
    TerminalServices &services = TerminalServices::current();
    std::unique_ptr<demorun::DemoTerminal> terminal =
            std::make_unique<demorun::DemoTerminal>(services);
    ASSERT_NE(AppTheme::variant(), ThemeVariant::espresso);
    ASSERT_NEAR(terminal->assembly.display().uiFontScale(), 1.0, 1e-9);
    const QString stored = QSettings().fileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(stored).absolutePath()));
    QFile::remove(stored);
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable(kPreferencesVariable), stored));

    ProgramStartupSteps steps(
            services.lanSync(), terminal->assembly.frame(), services.themeService(),
            services.designScale(), services.secureStorage(), services.deviceConfigBackup(),
            services.router(), [&services]() -> SettingsService & { return services.settings(); },
            services.diagnosticsLog(), services.database());
    QCoro::waitFor(steps.initTheme());
    QCoro::waitFor(steps.initUiScale());
    TerminalServices::current().router().go(QStringLiteral("/login"));
    terminal->root = std::make_unique<VelmoraApp>(TerminalServices::current().router(),
                                                  services.designScale(), services.settings(),
                                                  terminal->assembly.frame());
    terminal->root->resize(1366, 768);
    terminal->root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(terminal->root.get()));
    ASSERT_TRUE(demorun::settledWidget(QStringLiteral("numpad")));
    expectOwnersLook(terminal->assembly.display(), terminal->root.get(), "the next start");
}

} // namespace
