#include "core/app/DesignScale.h"
#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/hardware/nfc/UsbCardReaderService.h"
#include "core/i18n/TranslationsProvider.h"
#include "core/placeholders/NeighbourServices.h"
#include "core/router/AppRouter.h"
#include "core/theme/AppTheme.h"
#include "features/app/ProgramStartupSteps.h"
#include "features/dashboard/ModuleCard.h"
#include "i18n/keys/dashboard.h"
#include "ui/app/ScreenSizeAdapter.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/DataLabel.h"

#include "ChildTempFolder.h"
#include "DemoBackendProcess.h"
#include "TaskWait.h"
#include "fixtures/DemoTerminalRun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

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

const char *const kSessionVariable = "VELMORA_LOOK_E2E_SESSION";
const char *const kStopVariable = "VELMORA_LOOK_E2E_STOP";
const char *const kStoppedVariable = "VELMORA_LOOK_E2E_STOPPED";
const char *const kPreferencesVariable = "VELMORA_LOOK_E2E_PREFERENCES";
constexpr int kLookWaitMs = 30000;
constexpr double kOwnersTextScale = 1.2;

// Runs this program again with `filter` and `env`; calls `onTick` while it
// runs; fails unless it passed its one test.
void runLookPart(const QString &filter, const QProcessEnvironment &env,
                 const std::function<void()> &onTick)
{
    QProcess terminal;
    terminal.setProcessEnvironment(env);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(terminal.waitForStarted(10000)) << terminal.errorString().toStdString();
    QDeadlineTimer deadline(180000);
    while (!terminal.waitForFinished(100)) {
        onTick();
        if (deadline.hasExpired()) {
            terminal.kill();
            terminal.waitForFinished(5000);
            FAIL() << "the terminal's run did not finish:\n" << terminal.readAll().toStdString();
        }
    }
    const QByteArray output = terminal.readAll();
    ASSERT_EQ(terminal.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(terminal.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test") && !output.contains("[  SKIPPED ]"))
            << output.toStdString();
}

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
    env.insert(QLatin1String(kSessionVariable), QStringLiteral("1"));
    env.insert(QLatin1String(kStopVariable), stopPath);
    env.insert(QLatin1String(kStoppedVariable), stoppedPath);
    env.insert(QLatin1String(kPreferencesVariable), preferencesPath);

    ASSERT_NO_FATAL_FAILURE(runLookPart(QStringLiteral("LookSession.OwnerSetsTheLook*"), env, [&] {
        if (demo && QFile::exists(stopPath)) {
            demo.reset();
            QFile stopped(stoppedPath);
            ASSERT_TRUE(stopped.open(QIODevice::WriteOnly));
        }
    }));
    EXPECT_FALSE(demo) << "the terminal never asked for the back end to stop";
    ASSERT_TRUE(QFile::exists(preferencesPath)) << "the first run left no preferences";

    ASSERT_NO_FATAL_FAILURE(runLookPart(QStringLiteral("LookSession.TheNextStart*"), env, [] {}));
}

// --- the terminal's parts, run by the test above ------------------------------

void press(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The visible widget of that name, once it is shown and no dialog is moving.
template<class W = QWidget>
W *onScreen(const QString &name)
{
    W *found = nullptr;
    (void)QTest::qWaitFor(
            [&] {
                for (QWidget *w : QApplication::allWidgets()) {
                    if (auto *d = qobject_cast<AppDialog *>(w)) {
                        auto *fade = d->findChild<QVariantAnimation *>();
                        if (d->isVisible() && fade && fade->state() == QAbstractAnimation::Running)
                            return false;
                    }
                }
                for (QWidget *w : QApplication::allWidgets())
                    if (w->objectName() == name && w->isVisible())
                        if ((found = qobject_cast<W *>(w)))
                            return true;
                return false;
            },
            kLookWaitMs);
    return found;
}

void fillIn(const QString &field, const QString &text)
{
    auto *edit = onScreen<QLineEdit>(field);
    ASSERT_NE(edit, nullptr) << field.toStdString();
    edit->clear();
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);
}

void pressPin(const QString &pin)
{
    for (QChar digit : pin)
        press(onScreen(QStringLiteral("digit") + digit));
}

// What a USB reader does: the number typed fast and Enter, at the window.
void swipeCard(QWidget *window, const QString &uid)
{
    QWindow *target = window->windowHandle();
    qint64 now = 0;
    UsbCardReaderService::instance().setClockForTests([&now] { return now += 2000; });
    const auto key = [target](int code, const QString &text) {
        QKeyEvent down(QEvent::KeyPress, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &up);
    };
    for (QChar c : uid)
        key(c.toUpper().unicode(), QString(c));
    key(Qt::Key_Return, QStringLiteral("\r"));
    UsbCardReaderService::instance().setClockForTests({});
}

ModuleCard *cardOnLauncher(const QString &title)
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *card = qobject_cast<ModuleCard *>(w); card && card->isVisible())
            if (card->module().title == title)
                return card;
    return nullptr;
}

bool signedInWithRole(const QString &role)
{
    return QTest::qWaitFor(
            [&] {
                const AuthState &state = AuthService::instance().state();
                return state.isSignedIn() && state.normalizedRole() == role;
            },
            kLookWaitMs);
}

bool arrivesAt(const QString &location)
{
    return QTest::qWaitFor([&] { return AppRouter::instance().location() == location; },
                           kLookWaitMs);
}

// The text scale the frame hands its pages for `uiFontScale`, on this system.
double frameTextScaleFor(double uiFontScale)
{
    return textScaleFactor(systemTextScalePercent(), uiFontScale);
}

// Whether the window shows the pages in Espresso with text at the owner's size:
// the toolkit palette, the stored scale and the font the frame hands down.
void expectOwnersLook(QWidget *root, const char *where)
{
    EXPECT_EQ(AppTheme::variant(), ThemeVariant::espresso) << where;
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              AppTheme::current().palette.color(QPalette::Window))
            << where;
    EXPECT_NEAR(Neighbours::display().uiFontScale(), kOwnersTextScale, 1e-9) << where;
    auto *adapter = root->findChild<ScreenSizeAdapter *>();
    ASSERT_NE(adapter, nullptr) << where;
    EXPECT_NEAR(adapter->textScale(), frameTextScaleFor(kOwnersTextScale), 1e-9) << where;
}

void leaveToSignIn()
{
    QCoro::waitFor(AuthService::instance().logout(false));
    AppRouter::instance().go(QStringLiteral("/login"));
    ASSERT_TRUE(onScreen(QStringLiteral("numpad")));
}

// A cashier with a PIN and a linked card, added from the staff page the hub
// shows; back on the hub afterwards. Her id goes to `cashierId`.
void addCashierWithCard(QWidget *root, QString &cashierId)
{
    press(onScreen(QStringLiteral("settingsRow_staff_settings")));
    ASSERT_TRUE(arrivesAt(QStringLiteral("/settings/staff")));
    ASSERT_TRUE(onScreen(QStringLiteral("staffRows")));
    press(onScreen(QStringLiteral("staffFab")));
    fillIn(QStringLiteral("staffName"), QString::fromUtf8("Səbinə Quliyeva"));
    fillIn(QStringLiteral("staffEmail"), QStringLiteral("sabina@velmora-demo.test"));
    fillIn(QStringLiteral("staffPassword"), QStringLiteral("sabina-1357"));
    fillIn(QStringLiteral("staffPin"), QStringLiteral("5937"));
    press(onScreen(QStringLiteral("staffEditSave")));
    QWidget *row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget *w : QApplication::allWidgets())
                    if (w->objectName().startsWith(QStringLiteral("staffRow_")) && w->isVisible())
                        if (auto *name = w->findChild<DataLabel *>(QStringLiteral("staffRowName"));
                            name && name->text() == QString::fromUtf8("Səbinə Quliyeva"))
                            return (row = w) != nullptr;
                return false;
            },
            kLookWaitMs))
            << "the new cashier is not in the list";
    cashierId = row->objectName().mid(9);

    press(row);
    fillIn(QStringLiteral("staffPin"), QStringLiteral("5937"));
    press(onScreen(QStringLiteral("staffCardLink")));
    ASSERT_TRUE(onScreen(QStringLiteral("cardScanModal")));
    swipeCard(root, QStringLiteral("C0FFEE42"));
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                auto *info = onScreen<DataLabel>(QStringLiteral("staffEditInfoText"));
                return info && info->text().contains(QStringLiteral("C0FFEE42"));
            },
            kLookWaitMs));
    press(onScreen(QStringLiteral("staffEditSave")));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget *w : QApplication::allWidgets())
                    if (w->objectName() == QStringLiteral("staffRow_") + cashierId && w->isVisible()
                        && w->findChild<QWidget *>("staffCardBadge"))
                        return true;
                return false;
            },
            kLookWaitMs))
            << "the list does not show her card";
    press(onScreen(QStringLiteral("staffBack")));
    ASSERT_TRUE(arrivesAt(QStringLiteral("/settings")));
}

// Espresso picked on the theme page: the page on screen is drawn again in it
// (a new page on the same route), no restart.
void pickEspresso()
{
    press(onScreen(QStringLiteral("settingsRow_theme_settings")));
    ASSERT_TRUE(arrivesAt(QStringLiteral("/settings/theme")));
    QPointer<QWidget> before = onScreen(QStringLiteral("themeSettingsScreen"));
    ASSERT_TRUE(before);
    const QColor oldFill = before->palette().color(QPalette::Window);
    const QStringList stack = AppRouter::instance().stack();
    ASSERT_NE(AppTheme::variant(), ThemeVariant::espresso) << "nothing would change";
    press(onScreen(QStringLiteral("themeCard_espresso")));
    ASSERT_TRUE(QTest::qWaitFor([] { return AppTheme::variant() == ThemeVariant::espresso; },
                                kLookWaitMs));
    QWidget *after = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                after = onScreen(QStringLiteral("themeSettingsScreen"));
                return after && after != before.data();
            },
            kLookWaitMs))
            << "the theme page was not drawn again";
    const QColor newFill = after->palette().color(QPalette::Window);
    EXPECT_EQ(newFill, AppTheme::current().palette.color(QPalette::Window));
    EXPECT_NE(newFill, oldFill);
    EXPECT_EQ(AppRouter::instance().stack(), stack) << "the page's place was lost";
    press(onScreen(QStringLiteral("themeSettingsBack")));
    ASSERT_TRUE(arrivesAt(QStringLiteral("/settings")));
}

// Text at 120 % on the display sizes page: the frame hands the page the
// larger font at once, while the page stays the same.
void pickLargerText(QWidget *root)
{
    press(onScreen(QStringLiteral("settingsRow_ui_scale_settings")));
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return AppRouter::instance().location().startsWith(QStringLiteral("/settings/"));
            },
            kLookWaitMs));
    QPointer<QWidget> page = onScreen(QStringLiteral("uiScaleSettingsScreen"));
    ASSERT_TRUE(page);
    auto *adapter = root->findChild<ScreenSizeAdapter *>();
    ASSERT_NE(adapter, nullptr);
    const double fontBefore = QFontInfo(adapter->font()).pixelSize();
    QWidget *card = onScreen(QStringLiteral("uiFontScaleCard"));
    ASSERT_NE(card, nullptr);
    auto *percent = card->findChild<QLabel *>(QStringLiteral("scalePercent"));
    ASSERT_NE(percent, nullptr);
    ASSERT_EQ(percent->text(), QStringLiteral("100%"));
    auto *enlarge = card->findChild<QWidget *>(QStringLiteral("scaleEnlarge"));
    for (int tapped = 0; tapped < 4; ++tapped)
        press(enlarge);
    ASSERT_TRUE(QTest::qWaitFor([&] { return percent->text() == QStringLiteral("120%"); },
                                kLookWaitMs));
    ASSERT_TRUE(page) << "the page was rebuilt for a text size";
    ASSERT_EQ(root->findChild<ScreenSizeAdapter *>(), adapter);
    EXPECT_NEAR(adapter->textScale(), frameTextScaleFor(kOwnersTextScale), 1e-9);
    // The font the frame hands its pages grows with it.
    EXPECT_NEAR(QFontInfo(adapter->font()).pixelSize() / fontBefore, kOwnersTextScale, 0.08);
    press(onScreen(QStringLiteral("uiScaleBack")));
    ASSERT_TRUE(arrivesAt(QStringLiteral("/settings")));
}

// The cashier is signed in: the owner's look, no settings on the launcher and
// "/settings" sends her to the selling screen.
void expectCashierWithoutSettings(QWidget *root, const char *where)
{
    AppRouter &router = AppRouter::instance();
    router.go(QStringLiteral("/dashboard"));
    ASSERT_TRUE(QTest::qWaitFor([] { return cardOnLauncher(t(tr::dashboardPosTitle)) != nullptr; },
                                kLookWaitMs))
            << where;
    EXPECT_EQ(cardOnLauncher(t(tr::dashboardSettingsTitle)), nullptr) << where;
    expectOwnersLook(root, where);
    router.go(QStringLiteral("/settings"));
    EXPECT_TRUE(arrivesAt(QStringLiteral("/pos"))) << where;
}

TEST(LookSession, OwnerSetsTheLookThenACashierWorksInIt)
{
    if (!qEnvironmentVariableIsSet(kSessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by LookE2E";

    TerminalServices &services = TerminalServices::current();
    AuthService &auth = services.authService();
    std::unique_ptr<demorun::DemoTerminal> terminal;
    ASSERT_NO_FATAL_FAILURE(demorun::openDemoTerminal(services, terminal));
    QWidget *root = terminal->root.get();
    AppRouter &router = AppRouter::instance();

    // The owner opens the hub from the launcher.
    ASSERT_NO_FATAL_FAILURE(
            demorun::typePinOnKeypad(auth, demorun::kOwnerPin, QStringLiteral("OWNER")));
    router.go(QStringLiteral("/dashboard"));
    ModuleCard *settingsCard = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (settingsCard = cardOnLauncher(t(tr::dashboardSettingsTitle))); },
            kLookWaitMs));
    press(settingsCard);
    ASSERT_TRUE(arrivesAt(QStringLiteral("/settings")));

    QString cashierId;
    ASSERT_NO_FATAL_FAILURE(addCashierWithCard(root, cashierId));
    ASSERT_NO_FATAL_FAILURE(pickEspresso());
    ASSERT_NO_FATAL_FAILURE(pickLargerText(root));
    ASSERT_NO_FATAL_FAILURE(expectOwnersLook(root, "the owner's hub"));
    press(onScreen(QStringLiteral("settingsRow_logout")));
    ASSERT_TRUE(arrivesAt(QStringLiteral("/login")));

    // Online by PIN.
    pressPin(QStringLiteral("5937"));
    ASSERT_TRUE(signedInWithRole(QStringLiteral("CASHIER")));
    EXPECT_EQ(auth.state().userId, cashierId);
    ASSERT_NO_FATAL_FAILURE(expectCashierWithoutSettings(root, "online by PIN"));
    ASSERT_NO_FATAL_FAILURE(leaveToSignIn());

    // The back end goes; she signs in from this terminal's records.
    {
        QFile stop(qEnvironmentVariable(kStopVariable));
        ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return QFile::exists(qEnvironmentVariable(kStoppedVariable)); }, kLookWaitMs));
    pressPin(QStringLiteral("5937"));
    ASSERT_TRUE(signedInWithRole(QStringLiteral("CASHIER"))) << "no offline sign-in by PIN";
    EXPECT_EQ(auth.state().userId, cashierId);
    ASSERT_NO_FATAL_FAILURE(expectCashierWithoutSettings(root, "offline by PIN"));
    ASSERT_NO_FATAL_FAILURE(leaveToSignIn());

    swipeCard(root, QStringLiteral("C0FFEE42"));
    ASSERT_TRUE(signedInWithRole(QStringLiteral("CASHIER"))) << "no offline sign-in by card";
    EXPECT_EQ(auth.state().userId, cashierId);
    ASSERT_NO_FATAL_FAILURE(expectCashierWithoutSettings(root, "offline by card"));
    QCoro::waitFor(auth.logout(false));

    // What this home's preference store holds, for the next start.
    QSettings settings;
    settings.sync();
    ASSERT_EQ(settings.status(), QSettings::NoError);
    ASSERT_TRUE(QFile::copy(settings.fileName(), qEnvironmentVariable(kPreferencesVariable)));
}

TEST(LookSession, TheNextStartOpensInTheStoredLook)
{
    if (!qEnvironmentVariableIsSet(kSessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by LookE2E";

    // This run's home gets the preferences the first one left, before the
    // start reads them; until then it has the defaults.
    ASSERT_NE(AppTheme::variant(), ThemeVariant::espresso);
    ASSERT_NEAR(Neighbours::display().uiFontScale(), 1.0, 1e-9);
    const QString stored = QSettings().fileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(stored).absolutePath()));
    QFile::remove(stored);
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable(kPreferencesVariable), stored));

    // The start's own steps for the look, then the program's frame.
    TerminalServices &services = TerminalServices::current();
    ProgramStartupSteps steps(services.lanSync());
    QCoro::waitFor(steps.initTheme());
    QCoro::waitFor(steps.initUiScale());
    std::unique_ptr<demorun::DemoTerminal> terminal =
            std::make_unique<demorun::DemoTerminal>(services);
    AppRouter::instance().go(QStringLiteral("/login"));
    terminal->root = std::make_unique<VelmoraApp>(AppRouter::instance());
    terminal->root->resize(1366, 768);
    terminal->root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(terminal->root.get()));
    ASSERT_TRUE(onScreen(QStringLiteral("numpad")));
    expectOwnersLook(terminal->root.get(), "the next start");
}

} // namespace
