#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/hardware/nfc/UsbCardReaderService.h"
#include "core/i18n/TranslationsProvider.h"
#include "core/router/AppRouter.h"
#include "features/dashboard/ModuleCard.h"
#include "features/module/FeatureRegistry.h"
#include "i18n/keys/dashboard.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/DataLabel.h"

#include "ChildTempFolder.h"
#include "DemoBackendProcess.h"
#include "TaskWait.h"
#include "fixtures/DemoTerminalRun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>

// The owner adds a cashier on the terminal's screens against the demo back
// end, links a staff card to her and saves; she then signs in by PIN online,
// and, the back end stopped, by PIN and by card from this terminal's offline
// records. As a cashier she has no way into the settings.
//
// The terminal's services learn the server address once per process, so the
// terminal runs in a second run of this program pointed at the back end this
// test started; it asks this test to stop the back end through a file and
// goes on once this test says it has.
namespace {

const char *const kSessionVariable = "VELMORA_STAFF_E2E_SESSION";
const char *const kStopVariable = "VELMORA_STAFF_E2E_STOP";
const char *const kStoppedVariable = "VELMORA_STAFF_E2E_STOPPED";
constexpr int kWaitMs = 30000;

TEST(StaffE2E, OwnerAddsACashierWhoSignsInOnlineThenOfflineByPinAndCard)
{
    auto demo = std::make_unique<DemoBackendProcess>();
    ASSERT_TRUE(demo->isRunning()) << demo->output().toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString stopPath = dir.filePath("stop");
    const QString stoppedPath = dir.filePath("stopped");
    const ChildTempFolder temp;
    QProcess terminal;
    QProcessEnvironment env = temp.environment();
    env.insert(QStringLiteral("VELMORA_SERVER_URL"), demo->baseUrl());
    env.insert(QLatin1String(kSessionVariable), QStringLiteral("1"));
    env.insert(QLatin1String(kStopVariable), stopPath);
    env.insert(QLatin1String(kStoppedVariable), stoppedPath);
    terminal.setProcessEnvironment(env);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=StaffSession.*")});
    ASSERT_TRUE(terminal.waitForStarted(10000)) << terminal.errorString().toStdString();
    QDeadlineTimer deadline(150000);
    while (!terminal.waitForFinished(100)) {
        if (demo && QFile::exists(stopPath)) {
            demo.reset();
            QFile stopped(stoppedPath);
            ASSERT_TRUE(stopped.open(QIODevice::WriteOnly));
        }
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
    EXPECT_FALSE(demo) << "the terminal never asked for the back end to stop";
}

// --- the terminal's part, run by the test above -------------------------------

void tap(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The visible widget of that name, once it is shown and no dialog is moving.
template<class W = QWidget>
W *shown(const QString &name)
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
            kWaitMs);
    return found;
}

void typeInto(const QString &field, const QString &text)
{
    auto *edit = shown<QLineEdit>(field);
    ASSERT_NE(edit, nullptr) << field.toStdString();
    edit->clear();
    // Qt Test types ASCII keys only; other letters arrive as an input method commits them.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);
}

void tapPin(const QString &pin)
{
    for (QChar digit : pin)
        tap(shown(QStringLiteral("digit") + digit));
}

// What a USB reader does: the number typed fast and Enter, at the window.
void readCard(QWidget *window, const QString &uid)
{
    QWindow *target = window->windowHandle();
    qint64 now = 0;
    UsbCardReaderService::instance().setClockForTests([&now] { return now += 2000; });
    const auto press = [target](int key, const QString &text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &up);
    };
    for (QChar c : uid)
        press(c.toUpper().unicode(), QString(c));
    press(Qt::Key_Return, QStringLiteral("\r"));
    UsbCardReaderService::instance().setClockForTests({});
}

ModuleCard *launcherCard(const QString &title)
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *card = qobject_cast<ModuleCard *>(w); card && card->isVisible())
            if (card->module().title == title)
                return card;
    return nullptr;
}

bool signedInAs(const QString &role)
{
    return QTest::qWaitFor(
            [&] {
                const AuthState &state = AuthService::instance().state();
                return state.isSignedIn() && state.normalizedRole() == role;
            },
            kWaitMs);
}

bool landsOn(const QString &location)
{
    return QTest::qWaitFor([&] { return AppRouter::instance().location() == location; }, kWaitMs);
}

void signOut()
{
    QCoro::waitFor(AuthService::instance().logout(false));
    AppRouter::instance().go(QStringLiteral("/login"));
    ASSERT_TRUE(shown(QStringLiteral("numpad")));
}

TEST(StaffSession, OwnerAddsACashierThroughTheScreens)
{
    if (!qEnvironmentVariableIsSet(kSessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by StaffE2E";

    // The device is set up for the demo restaurant, as its owner does once.
    TerminalServices &services = TerminalServices::current();
    AuthService &auth = services.authService();
    std::unique_ptr<demorun::DemoTerminal> terminal;
    ASSERT_NO_FATAL_FAILURE(demorun::openDemoTerminal(services, terminal));
    AppRouter &router = AppRouter::instance();

    // The owner signs in and opens the settings from the launcher.
    ASSERT_NO_FATAL_FAILURE(
            demorun::typePinOnKeypad(auth, demorun::kOwnerPin, QStringLiteral("OWNER")));
    router.go(QStringLiteral("/dashboard"));
    ModuleCard *settingsCard = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (settingsCard = launcherCard(t(tr::dashboardSettingsTitle))); }, kWaitMs));
    tap(settingsCard);
    ASSERT_TRUE(landsOn(QStringLiteral("/settings")));
    tap(shown(QStringLiteral("settingsRow_staff_settings")));
    ASSERT_TRUE(landsOn(QStringLiteral("/settings/staff")));

    // A new cashier with a PIN.
    ASSERT_TRUE(shown(QStringLiteral("staffRows")));
    tap(shown(QStringLiteral("staffFab")));
    typeInto(QStringLiteral("staffName"), QStringLiteral("Günel Əliyeva"));
    typeInto(QStringLiteral("staffEmail"), QStringLiteral("gunel@velmora-demo.test"));
    typeInto(QStringLiteral("staffPassword"), QStringLiteral("gunel-2468"));
    typeInto(QStringLiteral("staffPin"), QStringLiteral("4826"));
    tap(shown(QStringLiteral("staffEditSave")));
    QWidget *row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget *w : QApplication::allWidgets())
                    if (w->objectName().startsWith(QStringLiteral("staffRow_")) && w->isVisible())
                        if (auto *name = w->findChild<DataLabel *>(QStringLiteral("staffRowName"));
                            name && name->text() == QString::fromUtf8("Günel Əliyeva"))
                            return (row = w) != nullptr;
                return false;
            },
            kWaitMs))
            << "the new cashier is not in the list";
    const QString cashierId = row->objectName().mid(9);

    // Reopened, a card is linked with her PIN, and saved.
    tap(row);
    typeInto(QStringLiteral("staffPin"), QStringLiteral("4826"));
    tap(shown(QStringLiteral("staffCardLink")));
    ASSERT_TRUE(shown(QStringLiteral("cardScanModal")));
    readCard(terminal->root.get(), QStringLiteral("5E17C0DE"));
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                auto *info = shown<DataLabel>(QStringLiteral("staffEditInfoText"));
                return info && info->text().contains(QStringLiteral("5E17C0DE"));
            },
            kWaitMs));
    tap(shown(QStringLiteral("staffEditSave")));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget *w : QApplication::allWidgets())
                    if (w->objectName() == QStringLiteral("staffRow_") + cashierId && w->isVisible()
                        && w->findChild<QWidget *>("staffCardBadge"))
                        return true;
                return false;
            },
            kWaitMs))
            << "the list does not show her card";

    // Back to the hub, and signed out from there.
    tap(shown(QStringLiteral("staffBack")));
    ASSERT_TRUE(landsOn(QStringLiteral("/settings")));
    tap(shown(QStringLiteral("settingsRow_logout")));
    ASSERT_TRUE(landsOn(QStringLiteral("/login")));

    // She signs in by PIN online, and finds no way into the settings.
    tapPin(QStringLiteral("4826"));
    ASSERT_TRUE(signedInAs(QStringLiteral("CASHIER")));
    EXPECT_EQ(auth.state().userId, cashierId);
    router.go(QStringLiteral("/dashboard"));
    ASSERT_TRUE(QTest::qWaitFor([] { return launcherCard(t(tr::dashboardPosTitle)) != nullptr; },
                                kWaitMs));
    EXPECT_EQ(launcherCard(t(tr::dashboardSettingsTitle)), nullptr);
    router.go(QStringLiteral("/settings"));
    EXPECT_TRUE(landsOn(QStringLiteral("/pos")));
    signOut();

    // The back end goes; she signs in from this terminal's records.
    {
        QFile stop(qEnvironmentVariable(kStopVariable));
        ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return QFile::exists(qEnvironmentVariable(kStoppedVariable)); }, kWaitMs));
    tapPin(QStringLiteral("4826"));
    ASSERT_TRUE(signedInAs(QStringLiteral("CASHIER"))) << "no offline sign-in by PIN";
    EXPECT_EQ(auth.state().userId, cashierId);
    signOut();

    readCard(terminal->root.get(), QStringLiteral("5E17C0DE"));
    ASSERT_TRUE(signedInAs(QStringLiteral("CASHIER"))) << "no offline sign-in by card";
    EXPECT_EQ(auth.state().userId, cashierId);
    router.go(QStringLiteral("/settings"));
    EXPECT_TRUE(landsOn(QStringLiteral("/pos")));
    QCoro::waitFor(auth.logout(false));
}

} // namespace
