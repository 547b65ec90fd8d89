#include "TempHome.h"
#include "core/app/TerminalServices.h"
#include "features/app/VelmoraApp.h"
#include "core/app/FrameServices.h"
#include "fixtures/StandInFrame.h"
#include "core/lan/StandaloneLanSync.h"
#include "ui/startup/FatalErrorPage.h"
#include "features/app/ProgramStartupSteps.h"
#include "features/splash/SplashScreen.h"
#include "platform/storage/AppSecureStorage.h"
#include "theme/AppTheme.h"
#include "fixtures/ProgramServices.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::pos;
using namespace velmora::theme;

class ProgramStartup : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        qunsetenv("USERPROFILE");
        useInMemorySecureStore();
        QApplication::setWindowIcon(QIcon());
    }
};

// The tests' services owner's settings, made at their first use as the program's are.
SettingsService &ownerSettings()
{
    return TerminalServices::current().settings();
}

TEST_F(ProgramStartup, AnUnreadableDatabaseEndsOnTheFatalPageWithOneStartupLog)
{
    // A folder where the database file should be cannot be opened as one.
    ASSERT_TRUE(QDir().mkpath(documentsPath() + "/velmora.sqlite/x"));
    StandaloneLanSync lan;
    StandInFrame frame;
    ProgramStartupSteps steps(
            lan, frame.services(), TerminalServices::current().themeService(),
            TerminalServices::current().designScale(), TerminalServices::current().secureStorage(),
            TerminalServices::current().deviceConfigBackup(), TerminalServices::current().router(),
            ownerSettings, TerminalServices::current().diagnosticsLog(),
            TerminalServices::current().database());
    EXPECT_FALSE(QCoro::waitFor(runStartup(steps)));
    ASSERT_NE(steps.window(), nullptr);
    EXPECT_NE(qobject_cast<FatalErrorPage *>(steps.window()->centralWidget()), nullptr);
    EXPECT_EQ(steps.window()->windowTitle(), "Velmora — Xəta");
    // The icon follows the page's first frame.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::windowIcon().isNull(); }));

    const QStringList logs = QDir(documentsPath() + "/Velmora-Crashes").entryList({"crash-*.log"});
    ASSERT_EQ(logs.size(), 1);
    QFile file(documentsPath() + "/Velmora-Crashes/" + logs.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\nSource: Startup\n"));
}

TEST_F(ProgramStartup, ADamagedBackupFileDoesNotStopStartUpAndTheRootIsShown)
{
    QFile backup(documentsPath() + "/velmora_device_config.json");
    ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
    backup.write("{not json");
    backup.close();

    // The device id comes from the test's own sync service: writing device keys
    // through the in-memory store currently leaves a string with a wrong share
    // count that breaks the process at exit (under investigation).
    struct FixedSync : SyncServiceInterface
    {
        QCoro::Task<> start() override { co_return; }
        QCoro::Task<QString> getDeviceId() override { co_return QStringLiteral("pos-1"); }
        QCoro::Task<> syncNow() override { co_return; }
    } sync;
    StandaloneLanSync lan;
    StandInFrame frame;
    const FrameServices services{.session = frame.session,
                                 .sync = sync,
                                 .peripherals = frame.peripherals,
                                 .display = frame.display,
                                 .lowStock = frame.lowStock};
    ProgramStartupSteps steps(
            lan, services, TerminalServices::current().themeService(),
            TerminalServices::current().designScale(), TerminalServices::current().secureStorage(),
            TerminalServices::current().deviceConfigBackup(), TerminalServices::current().router(),
            ownerSettings, TerminalServices::current().diagnosticsLog(),
            TerminalServices::current().database());
    EXPECT_TRUE(QCoro::waitFor(runStartup(steps)));
    ASSERT_NE(steps.window(), nullptr);
    EXPECT_NE(qobject_cast<VelmoraApp *>(steps.window()->centralWidget()), nullptr);
    EXPECT_EQ(steps.window()->windowTitle(), "Velmora Terminal");
    // Maximised, the default window mode: it fills its screen's free area.
    EXPECT_TRUE(steps.window()->isMaximized());
    EXPECT_EQ(steps.window()->frameGeometry(), steps.window()->screen()->availableGeometry());
    EXPECT_FALSE(QDir(documentsPath() + "/Velmora-Crashes").exists());
    // The icon follows the root's first frame.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::windowIcon().isNull(); }));
}

// The window appears before the theme and the root exist; from its first frame
// it shows the splash's colour, not an unpainted grey.
TEST_F(ProgramStartup, TheWindowShowsTheSplashColourBeforeTheRootExists)
{
    StandaloneLanSync lan;
    StandInFrame frame;
    ProgramStartupSteps steps(
            lan, frame.services(), TerminalServices::current().themeService(),
            TerminalServices::current().designScale(), TerminalServices::current().secureStorage(),
            TerminalServices::current().deviceConfigBackup(), TerminalServices::current().router(),
            ownerSettings, TerminalServices::current().diagnosticsLog(),
            TerminalServices::current().database());
    steps.initWindow(QStringLiteral("Velmora Terminal"), 1280, 720);
    ASSERT_NE(steps.window(), nullptr);
    steps.window()->resize(1280, 720);
    const QImage shot = steps.window()->grab().toImage();
    for (const QPoint at : {QPoint(3, 3), QPoint(640, 360), QPoint(1276, 716)})
        EXPECT_EQ(shot.pixel(at) | 0xFF000000, AppTheme::color(Semantic::splashBackground).rgba())
                << at.x() << "," << at.y();
}
